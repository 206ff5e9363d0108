// Open documents, their tabs and the source editor.
'use strict';

window.Documents = (function () {
  const { $, el, icon, status, toast, modal } = window.Ui;
  const api = window.LocalApi;

  const events = new EventTarget();
  const documents = [];
  let active = null;
  let documentCounter = 0;

  const textarea = () => $('.source');
  const gutter = () => $('.gutter');

  function kindOf(name) {
    const match = /\.([^./]+)$/.exec(name.toLowerCase());
    const ext = match ? match[1] : '';
    if (ext === 'html' || ext === 'htm') return 'html';
    if (ext === 'css') return 'css';
    if (ext === 'js' || ext === 'mjs') return 'js';
    if (ext === 'json') return 'json';
    if (ext === 'xml' || ext === 'svg') return 'xml';
    return 'text';
  }

  function emit(type, doc) {
    events.dispatchEvent(new CustomEvent(type, { detail: doc }));
  }

  function isDirty(doc) {
    return doc.text !== doc.savedText;
  }

  function renderTabs() {
    const tabs = $('.tabs');
    tabs.replaceChildren(...documents.map((doc) => {
      const tab = el('div', {
        class: `tab${doc === active ? ' active' : ''}${isDirty(doc) ? ' dirty' : ''}`,
        role: 'tab',
        'aria-selected': doc === active ? 'true' : 'false',
        title: doc.path || doc.name,
        'data-automation-id': `tab-${doc.name}`,
        onclick: () => activate(doc),
        onauxclick: (event) => { if (event.button === 1) close(doc); },
      },
      el('span', { class: `tab-kind kind-${doc.kind}` }, doc.kind === 'html' ? '<>' : doc.kind.toUpperCase().slice(0, 3)),
      el('span', { class: 'tab-name' }, doc.name),
      el('button', {
        class: 'tab-close',
        title: 'Close',
        'data-automation-id': `tab-close-${doc.name}`,
        onclick: (event) => { event.stopPropagation(); close(doc); },
      }, icon('i-close')));
      return tab;
    }));
    const hasDocument = !!active;
    $('.welcome').hidden = hasDocument || !$('.pages-overview').hidden;
    $('.editor-area').hidden = !hasDocument || !$('.pages-overview').hidden;
    document.title = active ? `${isDirty(active) ? '• ' : ''}${active.name} — Quorl Studio` : 'Quorl Studio';
  }

  function renderGutter() {
    const lines = textarea().value.split('\n').length;
    let text = '';
    for (let i = 1; i <= lines; ++i) text += `${i}\n`;
    gutter().textContent = text;
    gutter().scrollTop = textarea().scrollTop;
  }

  function renderCursor() {
    const area = textarea();
    const before = area.value.slice(0, area.selectionStart);
    const line = before.split('\n').length;
    const column = before.length - before.lastIndexOf('\n');
    $('.status-cursor').textContent = active ? `Ln ${line}, Col ${column}` : '';
  }

  function showActive() {
    const area = textarea();
    if (active) {
      area.value = active.text;
      area.setSelectionRange(active.selection[0], active.selection[1]);
      area.scrollTop = active.scroll;
      $('.status-path').textContent = active.path || 'Not saved yet';
    } else {
      area.value = '';
      $('.status-path').textContent = '';
    }
    renderGutter();
    renderCursor();
    renderTabs();
  }

  function remember() {
    if (!active) return;
    const area = textarea();
    active.selection = [area.selectionStart, area.selectionEnd];
    active.scroll = area.scrollTop;
  }

  function activate(doc) {
    if (doc === active) return;
    remember();
    active = doc;
    showActive();
    if (doc) {
      emit('activate', doc);
      requestAnimationFrame(() => textarea().focus());
    }
  }

  function add({ path = null, name, text, fromTemplate = false }) {
    const doc = {
      id: ++documentCounter,
      path,
      name,
      kind: kindOf(name),
      text,
      savedText: fromTemplate ? '' : text,
      selection: [0, 0],
      scroll: 0,
    };
    documents.push(doc);
    activate(doc);
    return doc;
  }

  function findByPath(path) {
    return documents.find((doc) => doc.path === path) || null;
  }

  async function open(path) {
    const existing = findByPath(path);
    if (existing) {
      activate(existing);
      return existing;
    }
    status(`Opening ${path}…`, { sticky: true });
    const text = await api.readText(path);
    if (text === null) {
      status('Ready');
      toast(`Could not open ${path}`, 'error');
      return null;
    }
    status(`Opened ${path}`);
    return add({ path, name: window.Ui.baseName(path), text });
  }

  // "Untitled.html", then "Untitled-2.html", ...: the first name no open tab has.
  function createUntitled(text = '', label = 'Untitled') {
    const taken = new Set(documents.map((doc) => doc.name.toLowerCase()));
    let name = `${label}.html`;
    for (let n = 2; taken.has(name.toLowerCase()); ++n) name = `${label}-${n}.html`;
    return add({ name, text, fromTemplate: true });
  }

  let lastSaveFolder = null;
  async function save(doc = active, { saveAs = false } = {}) {
    if (!doc) return false;
    let path = doc.path;
    if (!path || saveAs) {
      const folder = doc.path ? window.Ui.dirName(doc.path)
        : window.Project.folder() || lastSaveFolder || window.Shell.info.documentsFolder;
      path = await api.saveAs({
        title: 'Save page as',
        initialPath: folder ? `${folder}/${doc.name}` : doc.name,
        fileTypes: [{ name: 'HTML pages', extensions: ['html', 'htm'] }],
      });
      if (!path) return false;
      lastSaveFolder = window.Ui.dirName(path);
    }
    status(`Saving ${path}…`, { sticky: true });
    const text = doc.text;
    if (!(await api.writeText(path, text))) {
      status('Ready');
      toast(`Could not save ${path}`, 'error');
      return false;
    }
    const renamed = doc.path !== path;
    doc.path = path;
    doc.name = window.Ui.baseName(path);
    doc.kind = kindOf(doc.name);
    doc.savedText = text;
    status(`Saved ${path}`);
    renderTabs();
    if (doc === active) $('.status-path').textContent = path;
    emit('saved', doc);
    if (renamed) emit('activate', doc);
    return true;
  }

  async function close(doc) {
    if (isDirty(doc)) {
      const answer = await modal({
        title: 'Save changes?',
        id: 'save-changes',
        body: `${doc.name} has changes that are not saved.`,
        buttons: [
          { label: 'Cancel', value: 'cancel' },
          { label: "Don't save", value: 'discard', kind: 'danger' },
          { label: 'Save', value: 'save', kind: 'primary', default: true },
        ],
      });
      if (answer === 'cancel') return false;
      if (answer === 'save' && !(await save(doc))) return false;
    }
    const index = documents.indexOf(doc);
    if (index < 0) return true;
    documents.splice(index, 1);
    if (doc === active) {
      active = null;
      activate(documents[Math.min(index, documents.length - 1)] || null);
      if (!active) showActive();
    } else {
      renderTabs();
    }
    emit('closed', doc);
    return true;
  }

  // Asks once about every document with unsaved changes; true when the caller may
  // go on (everything saved or deliberately discarded).
  async function settleUnsaved(reason) {
    const dirty = documents.filter(isDirty);
    if (dirty.length === 0) return true;
    const names = dirty.map((doc) => doc.name);
    const answer = await modal({
      title: 'Unsaved changes',
      id: 'unsaved-changes',
      body: [
        `${dirty.length === 1 ? 'One document has' : `${dirty.length} documents have`} changes that are not saved. ${reason}`,
        el('ul', { class: 'name-list' }, names.map((name) => el('li', {}, name))),
      ],
      buttons: [
        { label: 'Cancel', value: 'cancel' },
        { label: "Don't save", value: 'discard', kind: 'danger' },
        { label: 'Save all', value: 'save', kind: 'primary', default: true },
      ],
    });
    if (answer === 'cancel') return false;
    if (answer === 'discard') return true;
    for (const doc of dirty) {
      if (!(await save(doc))) return false;
    }
    return true;
  }

  function onInput() {
    if (!active) return;
    const wasDirty = isDirty(active);
    active.text = textarea().value;
    renderGutter();
    renderCursor();
    if (wasDirty !== isDirty(active)) renderTabs();
    emit('input', active);
  }

  function onKeyDown(event) {
    const area = textarea();
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      const start = area.selectionStart;
      area.setRangeText('  ', start, area.selectionEnd, 'end');
      onInput();
    } else if (event.key === 'Enter' && !event.ctrlKey && !event.altKey) {
      // Keep the indentation of the current line.
      const start = area.selectionStart;
      const lineStart = area.value.lastIndexOf('\n', start - 1) + 1;
      const indent = /^[ \t]*/.exec(area.value.slice(lineStart, start))[0];
      event.preventDefault();
      area.setRangeText(`\n${indent}`, start, area.selectionEnd, 'end');
      onInput();
    }
  }

  function init() {
    const area = textarea();
    area.addEventListener('input', onInput);
    area.addEventListener('keydown', onKeyDown);
    area.addEventListener('scroll', () => { gutter().scrollTop = area.scrollTop; });
    area.addEventListener('keyup', renderCursor);
    area.addEventListener('click', renderCursor);
    showActive();
  }

  return {
    init,
    events,
    open,
    add,
    createUntitled,
    save,
    close,
    settleUnsaved,
    activate,
    active: () => active,
    all: () => documents.slice(),
    isDirty,
    setFontSize(px) { document.documentElement.style.setProperty('--editor-font-size', `${px}px`); },
  };
})();
