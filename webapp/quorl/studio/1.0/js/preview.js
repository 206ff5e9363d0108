// Previews: the live preview frame beside the editor (served by the shell from the
// page's own folder, so its images, styles and scripts load as they will on the
// web), pages opened in an installed browser, and the thumbnail overview.
'use strict';

window.Preview = (function () {
  const { $, el, icon, status, toast } = window.Ui;
  const api = window.LocalApi;
  const Shell = window.Shell;

  const frameName = 'quorl-preview';
  const frameBase = new URL('preview/', location.href).href;
  let registeredRoot = null;
  let started = false;
  let registration = Promise.resolve();
  let shownDocument = null;
  let inputTimer = null;
  let visible = true;

  const frame = () => $('.preview-frame');
  const frameLoaded = new Promise((resolve) => {
    const node = frame();
    if (node.contentDocument && node.contentDocument.readyState === 'complete') resolve();
    else node.addEventListener('load', () => resolve(), { once: true });
  });

  function isInside(path, folder) {
    return !!folder && (path === folder || path.startsWith(`${folder}/`));
  }

  function rootFor(doc) {
    const folder = window.Project.folder();
    return isInside(doc.path, folder) ? folder : window.Ui.dirName(doc.path);
  }

  function relativeUrl(path, root) {
    return path.slice(root.length + 1).split('/').map(encodeURIComponent).join('/');
  }

  // Shows the preview's blank page; resolves once it has loaded.
  function loadBlank() {
    return new Promise((resolve) => {
      const node = frame();
      node.addEventListener('load', () => resolve(), { once: true });
      node.removeAttribute('srcdoc');
      node.src = `${frameBase}blank.html`;
    });
  }

  // Lets the preview frame's requests be answered from `root`. Calls are chained so
  // that two quick changes never race each other.
  function serveFrom(root) {
    const step = registration.then(async () => {
      if (!Shell.info.connected) return false;
      await frameLoaded;
      // The shell takes the frame's folder from the address it shows when it
      // is registered: a page of the preview folder, never an inline document.
      if (registeredRoot === null && frame().hasAttribute('srcdoc')) await loadBlank();
      if (registeredRoot !== root) {
        const method = registeredRoot === null ? 'setupRequestHandling' : 'modifyRequestHandling';
        if (!(await Shell.transaction(method, frameName, root))) return false;
        registeredRoot = root;
      }
      if (!started) started = await Shell.transaction('startRequestHandling', frameName);
      return started;
    });
    registration = step.catch(() => false);
    return step;
  }

  function withBase(html, baseHref) {
    const tag = `<base href="${baseHref}">`;
    const head = /<head(\s[^>]*)?>/i.exec(html);
    if (head) return html.slice(0, head.index + head[0].length) + tag + html.slice(head.index + head[0].length);
    return tag + html;
  }

  function setTitle(doc, note) {
    $('.preview-title').textContent = doc ? `${doc.name}${note ? ` — ${note}` : ''}` : 'Preview';
  }

  async function show(doc, { reload = false } = {}) {
    if (!doc || doc.kind !== 'html') {
      // Styles and scripts show through the page that uses them.
      if (reload && shownDocument) show(shownDocument, { reload: true });
      return;
    }
    shownDocument = doc;
    if (!visible) return;
    const node = frame();
    const dirty = window.Documents.isDirty(doc);
    if (doc.path && (await serveFrom(rootFor(doc)))) {
      const root = rootFor(doc);
      const target = frameBase + relativeUrl(doc.path, root);
      if (dirty) {
        const folderUrl = frameBase + relativeUrl(window.Ui.dirName(doc.path), root);
        node.srcdoc = withBase(doc.text, doc.path.lastIndexOf('/') > root.length ? `${folderUrl}/` : frameBase);
        setTitle(doc, 'unsaved changes');
        return;
      }
      if (node.hasAttribute('srcdoc')) node.removeAttribute('srcdoc');
      if (node.src === target && (reload || node.contentWindow.location.href === target)) {
        node.contentWindow.location.reload();
      } else {
        node.src = target;
      }
      setTitle(doc, '');
      return;
    }
    node.srcdoc = doc.text;
    setTitle(doc, doc.path ? '' : 'not saved yet');
  }

  function onInput(doc) {
    if (doc.kind !== 'html') return;
    clearTimeout(inputTimer);
    inputTimer = setTimeout(() => show(doc), 350);
  }

  function setVisible(on) {
    visible = on;
    document.body.classList.toggle('preview-hidden', !on);
    $('[data-action="toggle-preview"]').setAttribute('aria-pressed', on ? 'true' : 'false');
    if (on) show(shownDocument || window.Documents.active());
  }

  // "Open in browser": the menu of installed browsers.
  async function toggleBrowserMenu(anchor) {
    const menu = anchor.parentElement.querySelector('.menu');
    if (!menu.hidden) {
      menu.hidden = true;
      return;
    }
    const doc = window.Documents.active();
    if (!doc || doc.kind !== 'html') {
      toast('Open an HTML page to see it in a browser.');
      return;
    }
    const browsers = await api.browsers();
    const items = [{ label: 'Default browser', value: '' },
      ...browsers.map((name) => ({ label: name.charAt(0).toUpperCase() + name.slice(1), value: name }))];
    menu.replaceChildren(...items.map((item) => el('button', {
      class: 'menu-item',
      role: 'menuitem',
      'data-automation-id': `browser-${item.value || 'default'}`,
      onclick: async () => {
        menu.hidden = true;
        await openInBrowser(item.value);
      },
    }, item.label)));
    menu.hidden = false;
    const close = (event) => {
      if (!menu.contains(event.target) && event.target !== anchor) {
        menu.hidden = true;
        document.removeEventListener('mousedown', close, true);
      }
    };
    document.addEventListener('mousedown', close, true);
  }

  async function openInBrowser(browser) {
    const doc = window.Documents.active();
    if (!doc) return;
    if ((window.Documents.isDirty(doc) || !doc.path) && !(await window.Documents.save(doc))) return;
    const ok = await api.openInBrowser(doc.path, browser);
    if (ok) status(`Opened ${doc.name} in ${browser || 'the default browser'}`);
    else toast(`Could not open ${doc.name} in ${browser || 'a browser'}.`, 'error');
  }

  // The overview of every page of the project as a thumbnail.
  async function showOverview() {
    const section = $('.pages-overview');
    const grid = $('.thumb-grid');
    section.hidden = false;
    $('.welcome').hidden = true;
    $('.editor-area').hidden = true;
    let pages;
    if (window.Project.folder()) {
      const files = await window.Project.allFiles();
      pages = (files || []).filter((file) => /\.html?$/i.test(file.name))
        .map((file) => ({ path: file.path, label: file.relative }));
    } else {
      pages = window.Documents.all().filter((doc) => doc.kind === 'html' && doc.path)
        .map((doc) => ({ path: doc.path, label: doc.name }));
    }
    $('.overview-note').textContent = pages.length
      ? `${pages.length} page${pages.length === 1 ? '' : 's'}`
      : 'No saved pages yet. Open a folder or save a page to see it here.';
    const cards = pages.map((page, index) => {
      const picture = el('div', { class: 'thumb-picture loading' });
      const card = el('button', {
        class: 'thumb-card',
        title: page.path,
        'data-automation-id': `page-thumb-${index}`,
        onclick: () => { hideOverview(); window.Documents.open(page.path); },
      }, picture, el('span', { class: 'thumb-label' }, page.label));
      return { page, picture, card };
    });
    grid.replaceChildren(...cards.map((item) => item.card));
    for (const { page, picture } of cards) {
      if (section.hidden) return;
      const html = await api.readText(page.path);
      const url = html === null ? null
        : await api.thumbnail(html, `${api.fileUrl(window.Ui.dirName(page.path))}/`, 400, 250);
      picture.classList.remove('loading');
      if (url) picture.append(el('img', { src: url, alt: '' }));
      else picture.append(el('span', { class: 'thumb-missing' }, icon('i-image'), 'No picture'));
    }
  }

  function hideOverview() {
    $('.pages-overview').hidden = true;
    const hasDocument = !!window.Documents.active();
    $('.welcome').hidden = hasDocument;
    $('.editor-area').hidden = !hasDocument;
  }

  function init() {
    const docs = window.Documents.events;
    docs.addEventListener('activate', (event) => show(event.detail));
    docs.addEventListener('input', (event) => onInput(event.detail));
    docs.addEventListener('saved', (event) => show(event.detail, { reload: true }));
    docs.addEventListener('closed', (event) => {
      if (event.detail === shownDocument) {
        shownDocument = null;
        const next = window.Documents.active();
        if (next && next.kind === 'html') show(next);
        else {
          frame().removeAttribute('srcdoc');
          frame().src = `${frameBase}blank.html`;
          setTitle(null);
        }
      }
    });
  }

  return {
    init,
    show,
    setVisible,
    isVisible: () => visible,
    toggleBrowserMenu,
    showOverview,
    hideOverview,
    refresh: () => show(shownDocument || window.Documents.active(), { reload: true }),
  };
})();
