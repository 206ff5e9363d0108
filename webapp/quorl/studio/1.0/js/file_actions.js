// File management in the project tree: new files and folders, renaming,
// duplicating, deleting (to the trash), facts about an entry, and scratch
// projects in a private folder that can later be saved somewhere for good.
'use strict';

window.FileActions = (function () {
  const { $, el, status, toast, modal, prompt } = window.Ui;
  const files = window.FileApi;
  const Project = window.Project;
  const Documents = window.Documents;

  // The tree entry the user clicked last: {path, isDirectory} or null.
  let selected = null;
  // Scratch projects: project folder -> the private scratch folder holding it.
  const scratchFolders = new Map();

  const baseName = (path) => window.Ui.baseName(path);
  const dirName = (path) => window.Ui.dirName(path);
  const join = (folder, name) => (folder === '/' ? `/${name}` : `${folder}/${name}`);
  const isInside = (path, folder) => path === folder || path.startsWith(`${folder}/`);

  function validName(name) {
    return !!name && name !== '.' && name !== '..' && !name.includes('/') && !name.includes('\0');
  }

  // The folder new entries go into: the selected folder, the selected file's
  // folder, or the project folder.
  function targetFolder() {
    if (selected && isInside(selected.path, Project.folder())) {
      return selected.isDirectory ? selected.path : dirName(selected.path);
    }
    return Project.folder();
  }

  function requireFolder() {
    if (Project.folder()) return true;
    toast('Open a project folder first.');
    return false;
  }

  function requireSelection() {
    if (selected && Project.folder() && isInside(selected.path, Project.folder()) && selected.path !== Project.folder()) {
      return true;
    }
    toast('Select a file or folder in the project first.');
    return false;
  }

  // Documents open below the path; false when one has unsaved changes.
  function openDocumentsBelow(path) {
    return Documents.all().filter((doc) => doc.path && isInside(doc.path, path));
  }

  async function closeDocumentsBelow(path) {
    const open = openDocumentsBelow(path);
    if (open.some((doc) => Documents.isDirty(doc))) {
      toast(`Save or close the open pages in ${baseName(path)} first.`, 'error');
      return false;
    }
    for (const doc of open) await Documents.close(doc);
    return true;
  }

  // "name copy.ext", "name copy 2.ext", ... whichever does not exist yet.
  async function freeCopyName(path) {
    const folder = dirName(path);
    const name = baseName(path);
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : '';
    for (let n = 1; n < 100; ++n) {
      const candidate = join(folder, `${stem} copy${n > 1 ? ` ${n}` : ''}${extension}`);
      if (!(await files.exists(candidate))) return candidate;
    }
    return null;
  }

  // The first of "page.html", "page-2.html", ... that the folder does not hold.
  async function freeName(folder, name) {
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : '';
    for (let n = 1; n < 100; ++n) {
      const candidate = `${stem}${n > 1 ? `-${n}` : ''}${extension}`;
      if (!(await files.exists(join(folder, candidate)))) return candidate;
    }
    return name;
  }

  function starterText(name) {
    if (/\.html?$/i.test(name)) {
      const title = name.replace(/\.[^.]*$/, '');
      return `<!DOCTYPE html>\n<html lang="en">\n<head>\n  <meta charset="utf-8">\n  <title>${title}</title>\n</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
    }
    if (/\.css$/i.test(name)) return '/* Styles */\n';
    return '';
  }

  async function newFile() {
    if (!requireFolder()) return;
    const folder = targetFolder();
    const name = await prompt({ title: 'New file', label: `File name in ${baseName(folder)}`,
      value: await freeName(folder, 'page.html'),
      okLabel: 'Create', id: 'new-file' });
    if (name === null) return;
    if (!validName(name)) {
      toast(`"${name}" is not a usable file name.`, 'error');
      return;
    }
    const path = join(folder, name);
    if (!(await files.createFile(path, starterText(name)))) {
      toast(`${name} could not be created${(await files.exists(path)) ? ': it exists already' : ''}.`, 'error');
      return;
    }
    await Project.refresh();
    status(`Created ${path}`);
    if (/\.(html?|css|m?js|json|xml|svg|txt|md)$/i.test(name)) await Documents.open(path);
  }

  async function newFolder() {
    if (!requireFolder()) return;
    const folder = targetFolder();
    const name = await prompt({ title: 'New folder', label: `Folder name in ${baseName(folder)}`,
      value: await freeName(folder, 'images'),
      okLabel: 'Create', id: 'new-folder' });
    if (name === null) return;
    if (!validName(name)) {
      toast(`"${name}" is not a usable folder name.`, 'error');
      return;
    }
    const path = join(folder, name);
    if (!(await files.createFolder(path))) {
      toast(`${name} could not be created${(await files.exists(path)) ? ': it exists already' : ''}.`, 'error');
      return;
    }
    await Project.refresh();
    status(`Created folder ${path}`);
  }

  async function rename() {
    if (!requireSelection()) return;
    const { path, isDirectory } = selected;
    const name = await prompt({ title: `Rename ${baseName(path)}`, label: 'New name', value: baseName(path),
      okLabel: 'Rename', id: 'rename' });
    if (name === null || name === baseName(path)) return;
    if (!validName(name)) {
      toast(`"${name}" is not a usable name.`, 'error');
      return;
    }
    const destination = join(dirName(path), name);
    if (await files.exists(destination)) {
      toast(`${name} exists already.`, 'error');
      return;
    }
    const reopen = openDocumentsBelow(path).map((doc) => destination + doc.path.slice(path.length));
    if (!(await closeDocumentsBelow(path))) return;
    const ok = isDirectory ? await files.moveFolder(path, destination) : await files.renameFile(path, destination);
    if (!ok) {
      toast(`${baseName(path)} could not be renamed.`, 'error');
      return;
    }
    selected = { path: destination, isDirectory };
    await Project.refresh();
    for (const reopened of reopen) await Documents.open(reopened);
    status(`Renamed to ${destination}`);
  }

  async function duplicate() {
    if (!requireSelection()) return;
    const { path, isDirectory } = selected;
    const destination = await freeCopyName(path);
    const ok = destination && (isDirectory ? await files.copyFolder(path, destination)
      : await files.copyFile(path, destination));
    if (!ok) {
      toast(`${baseName(path)} could not be duplicated.`, 'error');
      return;
    }
    await Project.refresh();
    status(`Duplicated as ${destination}`);
  }

  async function remove() {
    if (!requireSelection()) return;
    const { path, isDirectory } = selected;
    const answer = await modal({
      title: `Delete ${baseName(path)}?`,
      id: 'delete',
      body: isDirectory ? `The folder ${path} and everything in it will be deleted.` : `${path} will be deleted.`,
      buttons: [
        { label: 'Cancel', value: 'cancel' },
        { label: 'Delete permanently', value: 'permanent', kind: 'danger' },
        { label: 'Move to trash', value: 'trash', kind: 'primary', default: true },
      ],
    });
    if (answer !== 'trash' && answer !== 'permanent') return;
    if (!(await closeDocumentsBelow(path))) return;
    const permanently = answer === 'permanent';
    const ok = isDirectory ? await files.deleteFolder(path, permanently) : await files.deleteFile(path, permanently);
    if (!ok) {
      toast(`${baseName(path)} could not be deleted.`, 'error');
      return;
    }
    selected = null;
    await Project.refresh();
    status(permanently ? `Deleted ${path}` : `Moved ${path} to the trash`);
  }

  // Whether the editor's text equals the file on disk, compared byte for byte by
  // the shell through a copy in a scratch folder; null when it cannot be told.
  async function editorMatchesDisk(doc) {
    const scratch = await files.createScratchFolder();
    if (!scratch) return null;
    try {
      const copy = join(scratch, 'editor-copy');
      if (!(await files.createFile(copy, doc.text))) return null;
      return await files.sameContent(copy, doc.path);
    } finally {
      await files.removeScratchFolder(scratch);
    }
  }

  async function info() {
    if (!requireSelection()) return;
    const { path, isDirectory } = selected;
    const facts = isDirectory ? await files.folderInfo(path) : await files.fileInfo(path);
    if (!facts) {
      toast(`${baseName(path)} is no longer there.`, 'error');
      await Project.refresh();
      return;
    }
    const when = (date) => (date ? date.toLocaleString() : 'unknown');
    const rows = [
      ['Location', path],
      ['Created', when(facts.created)],
      ['Modified', when(facts.modified)],
    ];
    if (isDirectory) {
      rows.push(['Contents', facts.empty ? 'empty' : 'files and folders']);
    } else {
      rows.push(['Size', window.Ui.formatBytes(facts.size)]);
      rows.push(['Writable', facts.writable ? 'yes' : 'no (read-only)']);
      const doc = Documents.all().find((item) => item.path === path);
      if (doc) {
        const same = await editorMatchesDisk(doc);
        rows.push(['Editor', same === null ? 'cannot tell' : same ? 'same as the file on disk' : 'differs from the file on disk']);
      }
    }
    await modal({
      title: baseName(path),
      id: 'info',
      body: [el('dl', { class: 'file-facts' }, ...rows.flatMap(([term, value]) => [el('dt', {}, term), el('dd', {}, value)]))],
      buttons: [{ label: 'Close', value: 'close', kind: 'primary', default: true }],
    });
  }

  // A new project in a private scratch folder, with a first page open.
  async function startScratchProject() {
    const scratch = await files.createScratchFolder();
    const folder = scratch && join(scratch, 'Scratch project');
    if (!scratch || !(await files.createFolder(folder))) {
      if (scratch) await files.removeScratchFolder(scratch);
      toast('No scratch folder could be made.', 'error');
      return;
    }
    scratchFolders.set(folder, scratch);
    const page = join(folder, 'index.html');
    await files.createFile(page, starterText('index.html'));
    await Project.openFolder(folder);
    await Documents.open(page);
    toast('This is a scratch project. Use "Save project as…" to keep it; otherwise it is removed at the next start.');
  }

  // Copies the whole project folder to a new place and continues there. A
  // scratch folder is removed once it has been copied.
  async function saveProjectAs() {
    if (!requireFolder()) return;
    const source = Project.folder();
    if (!(await Documents.settleUnsaved('Save them before copying the project?'))) return;
    const destination = await window.LocalApi.saveAs({
      title: 'Save project as',
      initialPath: join(window.Shell.info.documentsFolder || dirName(source), baseName(source)),
      fileTypes: [{ name: 'Folders', extensions: ['*'] }],
    });
    if (!destination) return;
    if (isInside(destination, source)) {
      toast('A project cannot be copied into itself.', 'error');
      return;
    }
    if (await files.exists(destination)) {
      toast(`${destination} exists already; choose a new name.`, 'error');
      return;
    }
    status(`Copying the project to ${destination}…`, { sticky: true });
    if (!(await files.copyFolder(source, destination))) {
      status('Ready');
      toast('The project could not be copied.', 'error');
      return;
    }
    const reopen = openDocumentsBelow(source).map((doc) => destination + doc.path.slice(source.length));
    await closeDocumentsBelow(source);
    await Project.openFolder(destination);
    for (const path of reopen) await Documents.open(path);
    const scratch = scratchFolders.get(source);
    if (scratch) {
      scratchFolders.delete(source);
      await files.removeScratchFolder(scratch);
      Project.forget(source);
    }
    toast(`The project is now in ${destination}`, 'success');
  }

  const actions = [
    ['new-file', 'New file', newFile],
    ['new-folder', 'New folder', newFolder],
    ['rename', 'Rename', rename],
    ['duplicate', 'Duplicate', duplicate],
    ['delete', 'Delete', remove],
    ['info', 'Info', info],
    ['save-project-as', 'Save project as…', saveProjectAs],
  ];

  function installStyles() {
    document.head.append(el('link', { rel: 'stylesheet', href: 'css/file_actions.css' }));
  }

  function trackSelection() {
    $('.tree').addEventListener('click', (event) => {
      const row = event.target.closest('.tree-row');
      if (!row) return;
      const item = row.parentElement;
      selected = { path: row.title, isDirectory: item.hasAttribute('aria-expanded') };
      document.querySelectorAll('.tree .tree-row.chosen').forEach((node) => node.classList.remove('chosen'));
      row.classList.add('chosen');
    });
    Project.events.addEventListener('folder', () => { selected = null; });
  }

  function init() {
    installStyles();
    const bar = el('div', { class: 'file-actions', role: 'toolbar', 'aria-label': 'Project files',
      'data-automation-id': 'file-actions' },
    ...actions.map(([id, label, run]) => el('button', {
      class: 'file-action', 'data-automation-id': `file-action-${id}`, onclick: () => run() }, label)));
    $('.sidebar-section.project .project-name').after(bar);
    $('.tree-empty').append(el('button', {
      class: 'button', 'data-automation-id': 'sidebar-scratch-project', onclick: () => startScratchProject(),
    }, 'Scratch project'));
    trackSelection();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
  else init();

  return { newFile, newFolder, rename, duplicate, remove, info, startScratchProject, saveProjectAs,
    select: (path, isDirectory) => { selected = { path, isDirectory }; } };
})();
