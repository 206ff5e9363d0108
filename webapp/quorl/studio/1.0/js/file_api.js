// The file-management part of the shell's local API: facts about files and
// folders, creating, renaming, copying, moving and deleting them, comparing two
// files, and private scratch folders. Like LocalApi, every function resolves
// (never rejects).
'use strict';

window.FileApi = (function () {
  const base = 'https://quorl-shell/api/';

  function query(params) {
    return Object.entries(params)
      .filter(([, value]) => value !== undefined && value !== null && value !== '')
      .map(([key, value]) => `${key}=${encodeURIComponent(String(value))}`)
      .join('&');
  }

  async function request(route, params, body) {
    try {
      const response = await fetch(`${base}${route}?${query(params)}`, {
        method: body === undefined ? 'GET' : 'POST',
        body,
        cache: 'no-store',
      });
      return { status: response.status, text: await response.text() };
    } catch (error) {
      return { status: 0, text: '', error: String(error) };
    }
  }

  function json(text) {
    try {
      return JSON.parse(text);
    } catch (error) {
      return null;
    }
  }

  // {"success":"true"} under one of the expected statuses.
  function succeeded(reply, statuses) {
    if (!statuses.includes(reply.status)) return false;
    const answer = json(reply.text);
    return !!answer && answer.success === 'true';
  }

  const seconds = (value) => (value === undefined ? null : new Date(Number(value) * 1000));

  return {
    // {size, created, modified, writable} of a file, or null when it is missing.
    async fileInfo(path) {
      const [times, size, writable] = await Promise.all([
        request('file', { method: 'times', file: path }),
        request('file', { method: 'size', file: path }),
        request('file', { method: 'writable', file: path }),
      ]);
      const t = json(times.text);
      const s = json(size.text);
      if (!t || !s) return null;
      return {
        size: Number(s.size),
        created: seconds(t.creationDate),
        modified: seconds(t.modifiedDate),
        writable: writable.status === 200,
      };
    },

    // {created, modified, empty} of a folder, or null when it is missing.
    async folderInfo(path) {
      const [times, empty] = await Promise.all([
        request('directory', { method: 'times', path }),
        request('directory', { method: 'empty', path }),
      ]);
      const t = json(times.text);
      if (!t) return null;
      return { created: seconds(t.creationDate), modified: seconds(t.modifiedDate), empty: empty.status === 200 };
    },

    async exists(path) {
      return (await request('file', { method: 'exists', file: path })).status === 200;
    },

    // A new file with the given content; false when something is already there.
    async createFile(path, text = '') {
      return succeeded(await request('file', { method: 'create', file: path }, text), [201]);
    },

    async createFolder(path) {
      return (await request('directory', { method: 'create', path })).status === 201;
    },

    async renameFile(source, destination) {
      return succeeded(await request('file', { method: 'rename', 'source-file': source, 'dest-file': destination }),
        [200, 204]);
    },

    async copyFile(source, destination) {
      return succeeded(await request('file', { method: 'copy', 'source-file': source, 'dest-file': destination }),
        [200, 204]);
    },

    // Files and folders go to the desktop's trash unless `permanently`.
    async deleteFile(path, permanently = false) {
      return succeeded(await request('file', { method: 'delete', file: path, 'move-to-trash': !permanently }), [200, 204]);
    },

    async deleteFolder(path, permanently = false) {
      return succeeded(await request('directory', { method: 'delete', path, 'move-to-trash': !permanently }),
        [200]);
    },

    async copyFolder(source, destination, overwrite = false) {
      return succeeded(await request('directory', {
        method: 'copy', 'source-path': source, 'dest-path': destination, overwrite: overwrite ? 'true' : '',
      }), [200]);
    },

    async moveFolder(source, destination) {
      return succeeded(await request('directory', { method: 'move', 'source-path': source, 'dest-path': destination }),
        [200]);
    },

    // True when both files hold the same bytes; null when either is missing.
    async sameContent(pathA, pathB) {
      const reply = await request('file', { method: 'compare', file1: pathA, file2: pathB });
      if (reply.status === 404) return null;
      return succeeded(reply, [200, 204]);
    },

    // A new private folder that the shell removes again on request (or at its next start).
    async createScratchFolder() {
      const reply = await request('directory', { method: 'createTemp' });
      return reply.status === 200 && reply.text ? reply.text.replace(/\/+$/, '') : null;
    },

    async removeScratchFolder(path) {
      return (await request('directory', { method: 'removeTemp', path })).status === 200;
    },
  };
})();
