// Quorl Studio: wires the parts of the page together, keeps the user's settings and
// tells the shell when the application is ready.
'use strict';

(function () {
  const { $, el, status, toast, modal } = window.Ui;
  const Shell = window.Shell;
  const api = window.LocalApi;
  const Documents = window.Documents;
  const Project = window.Project;
  const Preview = window.Preview;

  const appVersion = '1.0';
  const builtInTemplates = [
    { file: 'blank.html', title: 'Blank page', description: 'A clean HTML5 document', name: 'Untitled' },
    { file: 'landing.html', title: 'Landing page', description: 'Hero, features and a call to action', name: 'Landing' },
    { file: 'article.html', title: 'Article', description: 'Readable long-form text with a byline', name: 'Article' },
  ];

  // ---- Templates -----------------------------------------------------------

  function templateName(path) {
    const base = window.Ui.baseName(path).replace(/\.[^.]*$/, '');
    return base || 'Template';
  }

  // A template from the shell (--template or a second launch): its content becomes
  // a new, unsaved page, so the template file itself is never overwritten.
  async function openTemplateFile(path) {
    if (!path) return;
    const text = await api.readText(path);
    if (text === null) {
      toast(`The template ${path} could not be read.`, 'error');
      return;
    }
    Preview.hideOverview();
    Documents.createUntitled(text, templateName(path));
    status(`New page from template ${path}`);
  }

  async function openBuiltInTemplate(template) {
    try {
      const response = await fetch(`templates/${template.file}`, { cache: 'no-store' });
      if (!response.ok) throw new Error(String(response.status));
      Documents.createUntitled(await response.text(), template.name);
    } catch (error) {
      toast(`The template "${template.title}" is not available.`, 'error');
    }
  }

  function renderTemplates() {
    $('.templates').replaceChildren(...builtInTemplates.map((template) => el('button', {
      class: 'template-card',
      'data-automation-id': `template-${template.file.replace(/\.html$/, '')}`,
      onclick: () => openBuiltInTemplate(template),
    },
    el('div', { class: 'template-preview' },
      el('iframe', { src: `templates/${template.file}`, tabindex: '-1', 'aria-hidden': 'true', loading: 'lazy' })),
    el('strong', {}, template.title),
    el('span', {}, template.description))));
  }

  // ---- Files and folders ---------------------------------------------------

  async function openFileDialog() {
    if (!api.isAvailable()) {
      toast('Files on this computer can be opened in the Quorl Studio app.', 'error');
      return;
    }
    const paths = await api.openFiles({
      title: 'Open file',
      initialPath: Project.folder() || Shell.info.documentsFolder,
      multiple: true,
    });
    for (const path of paths) await Documents.open(path);
  }

  async function exportZip() {
    const folder = Project.folder();
    if (!folder) {
      toast('Open a project folder to export it.');
      return;
    }
    if (!(await Documents.settleUnsaved('Save them before exporting?'))) return;
    let target = await api.saveAs({
      title: 'Export project as ZIP',
      initialPath: `${folder}.zip`,
      fileTypes: [{ name: 'ZIP archives', extensions: ['zip'] }],
    });
    if (!target) return;
    if (!/\.zip$/i.test(target)) {
      target += '.zip';
      if (await window.FileApi.exists(target)) {
        const answer = await window.Ui.modal({
          title: 'Replace the archive?',
          id: 'replace-zip',
          body: `${target} exists already.`,
          buttons: [{ label: 'Cancel', value: 'cancel' }, { label: 'Replace', value: 'replace', kind: 'danger', default: true }],
        });
        if (answer !== 'replace') return;
      }
    }
    status('Collecting files…', { sticky: true });
    const files = await Project.allFiles();
    if (!files || !files.length) {
      status('Ready');
      toast(files ? 'The project folder is empty.' : 'The project folder could not be read.', 'error');
      return;
    }
    status(`Packing ${files.length} files…`, { sticky: true });
    const entries = files.map((file) => ({ sourceType: 'file', sourceValue: file.path, destinationName: file.relative }));
    const result = await api.zip(target, entries);
    if (!result.ok) {
      status('Ready');
      toast('The ZIP archive could not be written.', 'error');
      return;
    }
    const details = result.details || {};
    status(`Exported ${details.fileCount || files.length} files to ${target}`);
    toast(`Exported ${window.Ui.baseName(target)} (${window.Ui.formatBytes(details.zipSize)}, from ${window.Ui.formatBytes(details.rawSize)})`, 'success');
  }

  async function importZip() {
    if (!api.isAvailable()) {
      toast('Archives can be extracted in the Quorl Studio app.', 'error');
      return;
    }
    const [archive] = await api.openFiles({
      title: 'Choose a ZIP archive',
      initialPath: Shell.info.documentsFolder,
      fileTypes: [{ name: 'ZIP archives', extensions: ['zip'] }],
    });
    if (!archive) return;
    const destination = await api.chooseFolder('Extract into folder', window.Ui.dirName(archive));
    if (!destination) return;
    status(`Extracting ${archive}…`, { sticky: true });
    const result = await api.unzip(archive, destination);
    const details = result.details || {};
    if (!result.ok) {
      status('Ready');
      const failed = Array.isArray(details.failedFiles) && details.failedFiles.length
        ? ` These entries failed: ${details.failedFiles.slice(0, 5).join(', ')}` : '';
      toast(`The archive could not be extracted completely.${failed}`, 'error');
      return;
    }
    toast(`Extracted ${details.fileCount || 0} files into ${window.Ui.baseName(destination)}`, 'success');
    await Project.openFolder(destination);
  }

  // ---- Dropped files -------------------------------------------------------

  let droppedPaths = [];

  function showDropOverlay(paths) {
    const overlay = $('.drop-overlay');
    $('.drop-title').textContent = paths.length === 1 ? 'Drop to open this item' : `Drop to open ${paths.length} items`;
    $('.drop-files').replaceChildren(...paths.slice(0, 8).map((path) => el('li', { title: path }, window.Ui.baseName(path))));
    if (paths.length > 8) $('.drop-files').append(el('li', { class: 'more' }, `and ${paths.length - 8} more`));
    overlay.hidden = false;
  }

  function hideDropOverlay() {
    $('.drop-overlay').hidden = true;
  }

  async function openDropped(paths) {
    for (const path of paths) {
      if (await api.directoryExists(path)) await Project.openFolder(path);
      else await Documents.open(path);
    }
  }

  function initDragAndDrop() {
    Shell.on('shellDragEnter', (event) => {
      let paths = [];
      try { paths = JSON.parse(String(event.data)); } catch (error) { paths = []; }
      droppedPaths = Array.isArray(paths) ? paths.filter((path) => typeof path === 'string') : [];
      if (droppedPaths.length) showDropOverlay(droppedPaths);
    });
    document.addEventListener('dragover', (event) => {
      if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }
    });
    document.addEventListener('dragleave', (event) => {
      if (!event.relatedTarget) hideDropOverlay();
    });
    document.addEventListener('drop', async (event) => {
      if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
      event.preventDefault();
      hideDropOverlay();
      const paths = droppedPaths;
      droppedPaths = [];
      if (paths.length) {
        await openDropped(paths);
        return;
      }
      // Outside the shell only the files' content is known.
      for (const file of event.dataTransfer.files) {
        if (file.size > 5 * 1024 * 1024) continue;
        Documents.add({ name: file.name, text: await file.text(), fromTemplate: true });
      }
    });
  }

  // ---- Settings ------------------------------------------------------------

  function applyTheme(theme) {
    document.documentElement.dataset.theme = theme === 'dark' ? 'dark' : 'light';
  }

  function applySplit(ratio) {
    const value = Math.min(0.8, Math.max(0.2, Number(ratio) || 0.5));
    document.documentElement.style.setProperty('--split', String(value));
    return value;
  }

  function initSplitter() {
    const splitter = $('.splitter');
    const area = $('.editor-area');
    let dragging = false;
    splitter.addEventListener('pointerdown', (event) => {
      dragging = true;
      splitter.setPointerCapture(event.pointerId);
      document.body.classList.add('resizing');
    });
    splitter.addEventListener('pointermove', (event) => {
      if (!dragging) return;
      const rect = area.getBoundingClientRect();
      applySplit((event.clientX - rect.left) / rect.width);
    });
    splitter.addEventListener('pointerup', () => {
      if (!dragging) return;
      dragging = false;
      document.body.classList.remove('resizing');
      Shell.saveSetting('splitRatio', Number(getComputedStyle(document.documentElement).getPropertyValue('--split')));
    });
    splitter.addEventListener('keydown', (event) => {
      const current = Number(getComputedStyle(document.documentElement).getPropertyValue('--split')) || 0.5;
      if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
        event.preventDefault();
        Shell.saveSetting('splitRatio', applySplit(current + (event.key === 'ArrowLeft' ? -0.05 : 0.05)));
      }
    });
  }

  async function loadSettings() {
    await Shell.loadSettings();
    applyTheme(Shell.setting('theme', 'light'));
    applySplit(Shell.setting('splitRatio', 0.5));
    const fontSize = Shell.setting('editorFontSize', 14);
    Documents.setFontSize(Math.min(28, Math.max(10, Number(fontSize) || 14)));
    if (Shell.setting('previewVisible', true) === false) Preview.setVisible(false);
    await Project.loadRecent();
  }

  // ---- About ---------------------------------------------------------------

  function showAbout() {
    const rows = [
      ['Web application', appVersion],
      ['Shell', Shell.info.connected ? Shell.info.version || 'unknown' : 'not connected'],
      ['System', Shell.info.osName || navigator.platform],
      ['Mode', Shell.info.internal ? 'developer' : 'standard'],
    ];
    modal({
      title: 'About Quorl Studio',
      id: 'about',
      body: [
        el('p', {}, 'An HTML authoring studio that keeps your pages in your own folders.'),
        el('dl', { class: 'facts' }, rows.map(([key, value]) => [el('dt', {}, key), el('dd', {}, value)])),
      ],
      buttons: [{ label: 'Close', value: 'close', kind: 'primary', default: true }],
    });
  }

  // ---- Commands ------------------------------------------------------------

  const actions = {
    'new-page': () => openBuiltInTemplate(builtInTemplates[0]),
    'open-folder': () => Project.chooseFolder(),
    'open-file': () => openFileDialog(),
    save: () => (Documents.active() ? Documents.save() : toast('There is no page to save.')),
    'toggle-preview': () => {
      const on = !Preview.isVisible();
      Preview.setVisible(on);
      Shell.saveSetting('previewVisible', on);
    },
    'preview-in-browser': (button) => Preview.toggleBrowserMenu(button),
    'show-thumbnails': () => Preview.showOverview(),
    'close-thumbnails': () => Preview.hideOverview(),
    'export-zip': () => exportZip(),
    'import-zip': () => importZip(),
    'refresh-tree': () => Project.refresh(),
    'refresh-preview': () => Preview.refresh(),
    'toggle-theme': () => {
      const theme = document.documentElement.dataset.theme === 'dark' ? 'light' : 'dark';
      applyTheme(theme);
      Shell.saveSetting('theme', theme);
    },
    about: () => showAbout(),
  };

  function initCommands() {
    document.addEventListener('click', (event) => {
      const button = event.target.closest('[data-action]');
      if (!button || button.disabled) return;
      const action = actions[button.dataset.action];
      if (action) action(button);
    });
    document.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (key === 's') {
        event.preventDefault();
        if (Documents.active()) Documents.save(Documents.active(), { saveAs: event.shiftKey });
      } else if (key === 'n') {
        event.preventDefault();
        actions['new-page']();
      } else if (key === 'o') {
        event.preventDefault();
        actions['open-file']();
      } else if (key === 'w' || key === 'f4') {
        // Closes the tab (asking about unsaved changes); Ctrl+Shift+W closes them all.
        event.preventDefault();
        if (event.shiftKey) Documents.all().reduce((done, doc) => done.then((go) => go && Documents.close(doc)), Promise.resolve(true));
        else if (Documents.active()) Documents.close(Documents.active());
      }
    });
  }

  function showConnection() {
    const node = $('.status-shell');
    if (Shell.info.connected) {
      node.textContent = `Quorl Studio ${Shell.info.version || ''}${Shell.info.internal ? ' · developer mode' : ''}`.trim();
      node.classList.add('connected');
    } else {
      node.textContent = 'Viewer mode: open this page in the Quorl Studio app to work with files';
    }
  }

  // ---- Start ---------------------------------------------------------------

  function start() {
    Documents.init();
    Preview.init();
    window.Automation.init();
    renderTemplates();
    initCommands();
    initDragAndDrop();
    initSplitter();
    showConnection();

    Shell.on('openTemplate', (event) => openTemplateFile(String(event.data ?? '')));
    Shell.onCloseRequest(() => Documents.settleUnsaved('Save them before Quorl Studio closes?'));
    window.addEventListener('beforeunload', (event) => {
      if (!Shell.info.connected && Documents.all().some(Documents.isDirty)) event.preventDefault();
    });

    // Ready once the page and its previews have loaded and painted (at the
    // latest after three seconds): from then on the shell may send templates.
    let announced = false;
    const announce = () => {
      if (announced) return;
      announced = true;
      Shell.announceLoaded();
    };
    const afterPaint = () => requestAnimationFrame(() => requestAnimationFrame(announce));
    if (document.readyState === 'complete') afterPaint();
    else window.addEventListener('load', afterPaint, { once: true });
    setTimeout(announce, 3000);
    loadSettings();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
