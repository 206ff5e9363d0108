// The project folder: its file tree and the list of recently opened folders.
'use strict';

window.Project = (function () {
  const { $, el, icon, status, toast } = window.Ui;
  const api = window.LocalApi;
  const Shell = window.Shell;

  const events = new EventTarget();
  const maxRecent = 8;
  let folder = null;
  let recent = [];

  const textKinds = /\.(html?|css|m?js|json|xml|svg|txt|md)$/i;

  function sortEntries(entries) {
    return entries
      .filter((entry) => !entry.name.startsWith('.'))
      .sort((a, b) => {
        if (a.type !== b.type) return a.type === 'directory' ? -1 : 1;
        return a.name.localeCompare(b.name, undefined, { sensitivity: 'base', numeric: true });
      });
  }

  function entryIcon(entry) {
    if (entry.type === 'directory') return 'i-folder';
    if (/\.(png|jpe?g|gif|webp|svg|ico)$/i.test(entry.name)) return 'i-image';
    if (/\.(html?|css|m?js|json|xml)$/i.test(entry.name)) return 'i-code';
    return 'i-file';
  }

  function renderEntries(list, entries, depth) {
    list.replaceChildren(...sortEntries(entries).map((entry) => {
      const isDirectory = entry.type === 'directory';
      const row = el('div', {
        class: 'tree-row',
        style: `padding-left: ${8 + depth * 14}px`,
        title: entry.uri,
        'data-automation-id': `tree-${entry.uri.slice(folder.length + 1)}`,
      },
      isDirectory ? el('span', { class: 'twisty' }, icon('i-chevron')) : el('span', { class: 'twisty' }),
      el('span', { class: `tree-icon ${isDirectory ? 'folder' : ''}` }, icon(entryIcon(entry))),
      el('span', { class: 'tree-name' }, entry.name));
      const item = el('li', { role: 'treeitem' }, row);
      if (isDirectory) {
        const children = el('ul', { role: 'group' });
        item.append(children);
        item.setAttribute('aria-expanded', 'false');
        row.addEventListener('click', async () => {
          const expanded = item.getAttribute('aria-expanded') === 'true';
          item.setAttribute('aria-expanded', expanded ? 'false' : 'true');
          if (!expanded && !children.childElementCount) {
            const nested = await api.listDirectory(entry.uri);
            if (nested) renderEntries(children, nested, depth + 1);
            else toast(`Could not list ${entry.name}`, 'error');
          }
        });
      } else {
        row.addEventListener('click', () => {
          $('.tree .tree-row.selected')?.classList.remove('selected');
          row.classList.add('selected');
          if (textKinds.test(entry.name)) window.Documents.open(entry.uri);
          else status(`${entry.name} is not a text file; it is used by your pages as it is.`);
        });
      }
      return item;
    }));
  }

  async function refresh() {
    const tree = $('.tree');
    if (!folder) {
      tree.replaceChildren();
      $('.tree-empty').hidden = false;
      $('.project-name').textContent = 'No folder open';
      return;
    }
    $('.tree-empty').hidden = true;
    $('.project-name').textContent = window.Ui.baseName(folder);
    $('.project-name').title = folder;
    const entries = await api.listDirectory(folder);
    if (!entries) {
      toast(`Could not list ${folder}`, 'error');
      tree.replaceChildren();
      return;
    }
    renderEntries(tree, entries, 0);
    if (!entries.length) tree.append(el('li', { class: 'tree-note' }, 'This folder is empty.'));
  }

  function renderRecent() {
    const list = $('.recent-list');
    list.replaceChildren(...recent.map((path, index) => el('li', {},
      el('button', {
        class: 'recent-item',
        title: path,
        'data-automation-id': `recent-folder-${index}`,
        onclick: () => openFolder(path),
      }, icon('i-folder'), el('span', {}, window.Ui.baseName(path)), el('small', {}, window.Ui.dirName(path))))));
    if (!recent.length) list.append(el('li', { class: 'recent-empty' }, 'Folders you open appear here.'));
  }

  async function openFolder(path) {
    if (!path) return false;
    const entries = await api.listDirectory(path);
    if (!entries) {
      toast(`The folder ${path} cannot be opened.`, 'error');
      recent = recent.filter((item) => item !== path);
      Shell.saveSetting('recentFolders', recent);
      renderRecent();
      return false;
    }
    folder = path.replace(/\/+$/, '') || '/';
    recent = [folder, ...recent.filter((item) => item !== folder)].slice(0, maxRecent);
    Shell.saveSetting('recentFolders', recent);
    renderRecent();
    await refresh();
    status(`Opened folder ${folder}`);
    events.dispatchEvent(new CustomEvent('folder', { detail: folder }));
    return true;
  }

  async function chooseFolder() {
    if (!api.isAvailable()) {
      toast('Folders on this computer can be opened in the Quorl Studio app.', 'error');
      return false;
    }
    const path = await api.chooseFolder('Open project folder', folder || Shell.info.documentsFolder);
    return path ? openFolder(path) : false;
  }

  // Every file below the project folder: [{path, relative, name, size}].
  async function allFiles() {
    if (!folder) return [];
    const entries = await api.listDirectory(folder, true);
    if (!entries) return null;
    const files = [];
    const walk = (list, prefix) => {
      for (const entry of list) {
        if (entry.name.startsWith('.')) continue;
        const relative = prefix ? `${prefix}/${entry.name}` : entry.name;
        if (entry.type === 'directory') walk(entry.contents || [], relative);
        else files.push({ path: entry.uri, relative, name: entry.name, size: Number(entry.size) || 0 });
      }
    };
    walk(entries, '');
    return files;
  }

  // Folders that are gone (a removed scratch project, a deleted folder) leave the list.
  async function loadRecent() {
    await Shell.loadSettings();
    const stored = Shell.setting('recentFolders', []);
    const listed = Array.isArray(stored) ? stored.filter((item) => typeof item === 'string').slice(0, maxRecent) : [];
    const present = await Promise.all(listed.map(async (path) => (await api.listDirectory(path)) !== null));
    recent = listed.filter((path, index) => present[index]);
    if (recent.length !== listed.length) Shell.saveSetting('recentFolders', recent);
    renderRecent();
  }

  function forget(path) {
    if (!recent.includes(path)) return;
    recent = recent.filter((item) => item !== path);
    Shell.saveSetting('recentFolders', recent);
    renderRecent();
  }

  return {
    events,
    folder: () => folder,
    openFolder,
    chooseFolder,
    refresh,
    allFiles,
    loadRecent,
    forget,
    recent: () => recent.slice(),
  };
})();
