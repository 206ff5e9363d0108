// The shell's local API: files, folders, dialogs, previews and thumbnails, reached
// with ordinary requests to the shell's own host. Every function resolves (never
// rejects) so that callers can show one clear message on failure.
'use strict';

window.LocalApi = (function () {
  const base = 'https://quorl-shell/api/';

  // Query values are percent-encoded one by one (spaces as %20, never "+"), the
  // form the shell decodes.
  function query(params) {
    return Object.entries(params)
      .filter(([, value]) => value !== undefined && value !== null && value !== '')
      .map(([key, value]) => `${key}=${encodeURIComponent(String(value))}`)
      .join('&');
  }

  async function request(route, params, options = {}) {
    const url = `${base}${route}?${options.rawQuery || query(params)}`;
    try {
      const response = await fetch(url, {
        method: options.body === undefined ? 'GET' : 'POST',
        body: options.body,
        cache: 'no-store',
      });
      const text = await response.text();
      return { ok: true, status: response.status, text };
    } catch (error) {
      return { ok: false, status: 0, text: '', error: String(error) };
    }
  }

  function parseJson(text) {
    try {
      return JSON.parse(text);
    } catch (error) {
      return null;
    }
  }

  // An operation answered with a JSON outcome ({"success":"true"}). A positive
  // status without a body counts as done.
  function outcome(reply, okStatuses) {
    if (!reply.ok || !okStatuses.includes(reply.status)) return false;
    if (!reply.text) return true;
    const json = parseJson(reply.text);
    return !!json && (json.success === 'true' || json.success === true);
  }

  const api = {
    isAvailable: () => window.Shell.info.connected,

    async chooseFolder(title, initialPath) {
      const reply = await request('dialog', { mode: 'directory', 'dialog-title': title, 'initial-path': initialPath });
      return reply.status === 200 && reply.text ? reply.text : null;
    },

    async openFiles({ title, initialPath, multiple = false, fileTypes } = {}) {
      const params = { mode: 'open', 'dialog-title': title, 'initial-path': initialPath };
      if (multiple) params['allow-multiple-selection'] = 'true';
      const body = fileTypes ? JSON.stringify({ file_types: fileTypes }) : undefined;
      const reply = await request('dialog', params, { body });
      if (reply.status !== 200 || !reply.text) return [];
      if (!multiple) return [reply.text];
      const json = parseJson(reply.text);
      return json && Array.isArray(json.paths) ? json.paths : [];
    },

    async saveAs({ title, initialPath, fileTypes } = {}) {
      const body = fileTypes ? JSON.stringify({ file_types: fileTypes }) : undefined;
      const reply = await request('dialog', { mode: 'saveas', 'dialog-title': title, 'initial-path': initialPath }, { body });
      return reply.status === 200 && reply.text ? reply.text : null;
    },

    // One level of a folder: [{type, name, uri, size, modifiedDate, writable, contents}]
    // or null when the folder cannot be listed.
    async listDirectory(path, recursive = false) {
      const reply = await request('directory', { method: 'read', path, recursive: recursive ? 'true' : '' });
      if (reply.status !== 200) return null;
      const json = parseJson(reply.text);
      if (!json || json.succeeded !== true || !Array.isArray(json.contents)) return null;
      return json.contents;
    },

    async directoryExists(path) {
      const reply = await request('directory', { method: 'exists', path });
      return reply.status === 200;
    },

    async createDirectory(path) {
      const reply = await request('directory', { method: 'create', path });
      return reply.status === 201;
    },

    async fileExists(path) {
      const reply = await request('file', { method: 'exists', file: path });
      return reply.status === 200;
    },

    // The file's text, or null when it cannot be read.
    async readText(path) {
      const reply = await request('file', { method: 'read', file: path });
      return reply.status === 200 ? reply.text : null;
    },

    // Saves an existing file or creates a new one.
    async writeText(path, text) {
      if (await api.fileExists(path)) {
        return outcome(await request('file', { method: 'save', file: path }, { body: text }), [200, 204]);
      }
      return outcome(await request('file', { method: 'create', file: path }, { body: text }), [201]);
    },

    // entries: [{sourceType: 'file'|'string', sourceValue, destinationName}]
    async zip(archivePath, entries) {
      const reply = await request('file', { method: 'zip', file: archivePath }, { body: JSON.stringify({ entries }) });
      const json = parseJson(reply.text);
      return { ok: outcome(reply, [204, 200]), details: json };
    },

    async unzip(archivePath, destinationFolder) {
      const reply = await request('file', { method: 'unzip', 'source-file': archivePath, 'dest-file': destinationFolder });
      const json = parseJson(reply.text);
      return { ok: outcome(reply, [204, 200]), details: json };
    },

    async browsers() {
      const reply = await request('browser', { method: 'list' });
      const json = parseJson(reply.text);
      return json && Array.isArray(json.browsers) ? json.browsers : [];
    },

    // Opens a local file in a named browser, or with the desktop's default browser.
    async openInBrowser(path, browser) {
      const params = { method: 'open', url: `file://${path}` };
      if (browser) params.browser = browser;
      else params.usedefaultapp = 'true';
      const reply = await request('browser', params);
      return reply.status === 204 || reply.status === 200;
    },

    // A PNG picture of the HTML as a data URL, or null. The base URL is passed as
    // it is (the shell does not decode it), so it must already be a valid URL.
    async thumbnail(html, baseUrl, width, height) {
      const rawQuery = `${query({ width, height })}&url=${baseUrl}`;
      const reply = await request('thumbnail', {}, { body: html, rawQuery });
      if (reply.status !== 200 || !reply.text) return null;
      return `data:image/png;base64,${reply.text.trim()}`;
    },
  };

  // A file: URL for a local path, every path segment percent-encoded.
  api.fileUrl = (path) => `file://${path.split('/').map(encodeURIComponent).join('/')}`;

  return api;
})();
