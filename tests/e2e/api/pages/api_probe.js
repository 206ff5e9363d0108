// Exercises the shell's local API from an https page with fetch and XHR and
// reports every check as a console line, which the shell writes to its log:
//   "api-e2e <check> ok" or "api-e2e <check> FAIL <details>", then
//   "api-e2e done <number of failures>".
// The query names the suite and its fixture: ?suite=files&dir=/tmp/x ...
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const dir = params.get('dir') || '';
  const shell = window.quorlShell;
  const shellEvents = new EventTarget();
  if (shell) shell.dispatchEvent = (event) => shellEvents.dispatchEvent(event);
  let failures = 0;

  function report(name, ok, detail) {
    if (!ok) failures += 1;
    console.log(`api-e2e ${name} ${ok ? 'ok' : `FAIL ${detail}`}`);
  }

  function url(route, query) {
    const text = Object.entries(query).map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');
    return `https://quorl-shell/api/${route}?${text}`;
  }

  async function viaFetch(route, query, body) {
    const response = await fetch(url(route, query), { method: body === undefined ? 'GET' : 'POST', body,
      cache: 'no-store' });
    return { status: response.status, text: await response.text(), type: response.headers.get('content-type') };
  }

  function viaXhr(route, query, body) {
    return new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open(body === undefined ? 'GET' : 'POST', url(route, query));
      xhr.onload = () => resolve({ status: xhr.status, text: xhr.responseText,
        type: xhr.getResponseHeader('content-type') });
      xhr.onerror = () => resolve({ status: 0, text: '', type: null });
      xhr.send(body);
    });
  }

  // Runs one request and compares status and exact body (a RegExp body is matched).
  async function check(name, send, route, query, body, status, expected) {
    try {
      const reply = await send(route, query, body);
      const bodyOk = expected instanceof RegExp ? expected.test(reply.text) : reply.text === expected;
      report(name, reply.status === status && bodyOk,
        `status ${reply.status} (wanted ${status}) body ${JSON.stringify(reply.text.slice(0, 300))}`);
      return reply;
    } catch (error) {
      report(name, false, String(error));
      return null;
    }
  }

  const ok = '{"success":"true"}';
  const join = (name) => `${dir}/${name}`;

  async function files() {
    await check('exists-yes', viaFetch, 'file', { method: 'exists', file: join('a.txt') }, undefined, 200, '');
    await check('exists-no', viaXhr, 'file', { method: 'EXISTS', file: join('none.txt') }, undefined, 204, '');
    await check('writable', viaFetch, 'file', { method: 'writable', file: join('a.txt') }, undefined, 200, '');
    await check('times', viaXhr, 'file', { method: 'times', file: join('a.txt') }, undefined, 200,
      /^\{"creationDate":"\d+","modifiedDate":"1500000300"\}$/);
    await check('size', viaFetch, 'file', { method: 'size', file: join('a.txt') }, undefined, 200, '{"size":"5"}');
    await check('create', viaFetch, 'file', { method: 'create', file: join('new é.txt') }, 'created "text"', 201, ok);
    await check('create-existing', viaXhr, 'file', { method: 'create', file: join('a.txt') }, 'x', 400, '');
    await check('read-created', viaFetch, 'file', { method: 'read', file: join('new é.txt') }, undefined, 200,
      'created "text"');
    await check('save', viaXhr, 'file', { method: 'save', file: join('new é.txt') }, 'saved\nlines', 200, ok);
    await check('read-saved', viaXhr, 'file', { method: 'read', file: join('new é.txt') }, undefined, 200,
      'saved\nlines');
    await check('save-missing', viaFetch, 'file', { method: 'save', file: join('none.txt') }, 'x', 404, '');
    await check('copy', viaFetch, 'file', { method: 'copy', 'source-file': join('a.txt'), 'dest-file': join('b.txt') },
      undefined, 200, ok);
    await check('copy-onto-existing', viaFetch, 'file',
      { method: 'copy', 'source-file': join('a.txt'), 'dest-file': join('b.txt') }, undefined, 400, '');
    await check('compare-same', viaXhr, 'file', { method: 'compare', file1: join('a.txt'), file2: join('b.txt') },
      undefined, 200, ok);
    await check('compare-different', viaFetch, 'file',
      { method: 'compare', file1: join('a.txt'), file2: join('new é.txt') }, undefined, 200, '{"success":"false"}');
    await check('rename', viaXhr, 'file', { method: 'rename', 'source-file': join('b.txt'), 'dest-file': join('c.txt') },
      undefined, 200, ok);
    await check('delete', viaFetch, 'file', { method: 'delete', file: join('c.txt'), 'move-to-trash': 'false' },
      undefined, 200, ok);
    await check('delete-missing', viaFetch, 'file', { method: 'delete', file: join('c.txt') }, undefined, 404, '');
    const entries = JSON.stringify({ entries: [
      { sourceType: 'string', sourceValue: 'hello', destinationName: 'hello.txt' },
      { sourceType: 'file', sourceValue: join('a.txt'), destinationName: 'dir/a.txt' },
    ] });
    await check('zip-estimate', viaFetch, 'file', { method: 'zip' }, entries, 200,
      /^\{"success":"true","zipSize":"\d+","rawSize":"10","fileCount":"2"\}$/);
    await check('zip', viaXhr, 'file', { method: 'zip', file: join('out.zip') }, entries, 200,
      /^\{"success":"true","zipSize":"\d+","rawSize":"10","fileCount":"2"\}$/);
    await check('zip-invalid', viaFetch, 'file', { method: 'zip' }, '{"entries":[]}', 400, '');
    await check('unzip', viaFetch, 'file', { method: 'unzip', 'source-file': join('out.zip'), 'dest-file': join('unpacked') },
      undefined, 200, /^\{"success":"true","zipSize":"\d+","rawSize":"10","fileCount":"2"\}$/);
    await check('read-unzipped', viaXhr, 'file', { method: 'read', file: join('unpacked/dir/a.txt') }, undefined, 200,
      '12345');
    const binary = await fetch(url('file', { method: 'read', file: join('image.png') }));
    report('read-mime', binary.status === 200 && binary.headers.get('content-type') === 'image/png',
      `${binary.status} ${binary.headers.get('content-type')}`);
  }

  async function directories() {
    await check('exists', viaFetch, 'directory', { method: 'exists', path: dir }, undefined, 200, '');
    await check('exists-no', viaXhr, 'directory', { method: 'exists', path: join('none') }, undefined, 204, '');
    await check('times', viaFetch, 'directory', { method: 'times', path: join('tree') }, undefined, 200,
      /^\{"creationDate":"\d+","modifiedDate":"\d+"\}$/);
    await check('empty-no', viaFetch, 'directory', { method: 'empty', path: join('tree') }, undefined, 204, '');
    await check('create', viaXhr, 'directory', { method: 'create', path: join('made/a/b') }, undefined, 201, '');
    await check('empty-yes', viaFetch, 'directory', { method: 'empty', path: join('made/a/b') }, undefined, 200, '');
    await check('copy', viaFetch, 'directory', { method: 'copy', 'source-path': join('tree'), 'dest-path': join('tree2') },
      undefined, 200, ok);
    await check('move', viaXhr, 'directory', { method: 'move', 'source-path': join('tree2'), 'dest-path': join('tree3') },
      undefined, 200, ok);
    await check('delete', viaFetch, 'directory', { method: 'delete', path: join('tree3'), 'move-to-trash': 'false' },
      undefined, 200, ok);
    const listing = await check('read', viaFetch, 'directory', { method: 'read', path: join('tree'), recursive: 'true' },
      undefined, 200, /^\{"succeeded":true,"contents":\[/);
    if (listing) {
      let parsed = null;
      try { parsed = JSON.parse(listing.text); } catch (error) { parsed = null; }
      const sub = parsed && parsed.contents.find((entry) => entry.type === 'directory');
      const odd = parsed && parsed.contents.find((entry) => entry.type === 'file');
      report('read-nested', !!sub && sub.name === 'sub' && sub.contents.length === 1 &&
        sub.contents[0].name === 'inner.txt' && sub.contents[0].size === '3', listing.text.slice(0, 300));
      report('read-escaped-name', !!odd && odd.name === 'q"uote\\back' && odd.uri === join('tree/q"uote\\back'),
        listing.text.slice(0, 300));
    }
    const temp = await check('createTemp', viaXhr, 'directory', { method: 'createTemp' }, undefined, 200,
      /quorl_studio_temp_files\/-?\d+_-?\d+\/?$/);
    if (temp) {
      await check('removeTemp', viaFetch, 'directory', { method: 'removeTemp', path: temp.text }, undefined, 200, '');
    }
    await check('removeTemp-outside', viaFetch, 'directory', { method: 'removeTemp', path: dir }, undefined, 500, '');
  }

  // Reads the whole file through a stream and checks its length and a checksum
  // of its bytes, without holding it in memory.
  // Waits (at most 30 s) until the test made the file.
  async function waitForFile(path) {
    for (let i = 0; i < 600; ++i) {
      const reply = await viaFetch('file', { method: 'exists', file: path });
      if (reply.status === 200) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async function stream() {
    // The test measures the shell's memory from the moment the go file exists.
    console.log('api-e2e stream-ready');
    await waitForFile(params.get('go'));
    const expectedSize = Number(params.get('size'));
    const expectedSum = Number(params.get('sum'));
    const response = await fetch(url('file', { method: 'read', file: params.get('file') }));
    const reader = response.body.getReader();
    let size = 0;
    let sum = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      for (let i = 0; i < value.length; ++i) sum = (sum * 31 + value[i]) >>> 0;
      size += value.length;
    }
    report('stream', response.status === 200 && size === expectedSize && sum === expectedSum,
      `status ${response.status} size ${size}/${expectedSize} sum ${sum}/${expectedSum}`);
  }

  // Reads a large file; once the first piece arrived the test cuts the file
  // short. The page must see a failed load, never a complete short file.
  async function truncated() {
    const response = await fetch(url('file', { method: 'read', file: params.get('file') }));
    const announced = Number(response.headers.get('content-length'));
    const reader = response.body.getReader();
    let size = 0;
    let failed = false;
    try {
      const first = await reader.read();
      size += first.value ? first.value.length : 0;
      console.log('api-e2e truncate-ready');
      await waitForFile(params.get('go'));
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
      }
    } catch (error) {
      failed = true;
    }
    report('truncated-read-fails', failed, `status ${response.status}, ${size} of ${announced} bytes, no error`);
  }

  function notification(name) {
    return new Promise((resolve) => {
      const listener = (event) => {
        if (event.name !== name) return;
        shellEvents.removeEventListener('shellNotification', listener);
        resolve(event.succeeded === 'true');
      };
      shellEvents.addEventListener('shellNotification', listener);
    });
  }

  function loaded(frame) {
    return new Promise((resolve) => frame.addEventListener('load', () => resolve(), { once: true }));
  }

  async function frames() {
    const frame = document.querySelector('iframe[name="preview"]');
    if (frame.contentDocument.readyState !== 'complete') await loaded(frame);
    const setup = notification('setupRequestCompleted');
    shell.setupRequestHandling('preview', dir, 'setup-1');
    report('setup', await setup, 'setupRequestHandling failed');
    const start = notification('startRequestCompleted');
    shell.startRequestHandling('preview', 'start-1');
    report('start', await start, 'startRequestHandling failed');
    // The document and its relative resources come from the local folder.
    const shown = loaded(frame);
    frame.src = 'preview/doc.html';
    await shown;
    const doc = frame.contentDocument;
    const image = doc && doc.querySelector('img');
    if (image && !image.complete) await new Promise((resolve) => { image.onload = resolve; image.onerror = resolve; });
    report('frame-document', !!doc && doc.title === 'local doc', doc ? doc.title : 'no access');
    report('frame-script', frame.contentWindow.localScriptRan === true, String(frame.contentWindow.localScriptRan));
    report('frame-style', !!doc && frame.contentWindow.getComputedStyle(doc.body).color === 'rgb(1, 2, 3)',
      doc ? frame.contentWindow.getComputedStyle(doc.body).color : '');
    report('frame-image', !!image && image.naturalWidth === 2 && image.naturalHeight === 1,
      image ? `${image.naturalWidth}x${image.naturalHeight}` : 'no image');
    // The API is the main frame's: a sub-frame asking quorl-shell is not answered.
    let reached = false;
    try {
      const reply = await frame.contentWindow.fetch(url('file', { method: 'exists', file: join('doc.html') }));
      reached = reply.status !== 0;
    } catch (error) {
      reached = false;
    }
    report('frame-api-not-routed', !reached, 'a sub-frame reached the local API');
    const direct = await viaFetch('file', { method: 'exists', file: join('doc.html') });
    report('main-api-routed', direct.status === 200, `status ${direct.status}`);
    // Stopped: the frame's requests go to the network again (and fail there).
    const stop = notification('stopRequestCompleted');
    shell.stopRequestHandling('preview', 'stop-1');
    report('stop', await stop, 'stopRequestHandling failed');
    let served = true;
    try {
      const reply = await frame.contentWindow.fetch('style.css', { cache: 'no-store' });
      served = reply.ok;
    } catch (error) {
      served = false;
    }
    report('stopped-not-served', !served, 'still served after stop');
  }

  async function browsers() {
    await check('list', viaFetch, 'browser', { method: 'list' }, undefined, 200, params.get('expected'));
    await check('open-missing', viaFetch, 'browser', { method: 'open', browser: 'chromium',
      url: `file://${join('none.html')}` }, undefined, 404, '');
    await check('open-unknown', viaXhr, 'browser', { method: 'open', browser: 'safari', url: 'https://x.invalid/' },
      undefined, 404, '');
  }

  async function dialogs() {
    await check('next-dialog-path', viaFetch, 'dialog', { mode: 'directory' }, undefined, 200, params.get('expected'));
  }

  function loadScript(src) {
    return new Promise((resolve) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = () => resolve(true);
      script.onerror = () => resolve(false);
      document.head.appendChild(script);
    });
  }

  async function readText(path) {
    const reply = await viaFetch('file', { method: 'read', file: path });
    return reply.status === 200 ? reply.text : `(status ${reply.status})`;
  }

  // The web application's own save and export functions (its LocalApi) where
  // they fail: the previous content must stay as it was.
  async function safety() {
    report('webapp-api', await loadScript('../quorl/studio/1.0/js/api.js') && !!window.LocalApi, 'no LocalApi');
    const api = window.LocalApi;
    const kept = async (name, path, expected) => {
      const text = await readText(path);
      report(name, text === expected, `content now ${JSON.stringify(text.slice(0, 100))}`);
    };
    report('save-read-only', !(await api.writeText(join('readonly.html'), 'new')), 'a read-only file was saved');
    await kept('save-read-only-kept', join('readonly.html'), 'original');
    const failing = await api.zip(join('export.zip'), [
      { sourceType: 'string', sourceValue: 'x', destinationName: 'x.txt' },
      { sourceType: 'file', sourceValue: join('pipe'), destinationName: 'pipe' },
    ]);
    report('export-failing', !failing.ok, 'a failing export reported success');
    await kept('export-failing-kept', join('export.zip'), 'previous archive');
    const ownSource = await api.zip(join('own.html'), [
      { sourceType: 'file', sourceValue: join('own.html'), destinationName: 'own.html' },
    ]);
    report('export-onto-own-source', ownSource.ok, JSON.stringify(ownSource.details));
    await check('save-by-get', viaFetch, 'file', { method: 'save', file: join('doc.html') }, undefined, 400,
      'The request carries no body; the content must be sent as the body of a POST request.');
    await new Promise((resolve) => {
      const image = new Image();
      image.onload = image.onerror = resolve;
      image.src = url('file', { method: 'save', file: join('doc.html') });
    });
    await kept('save-by-get-kept', join('doc.html'), 'original');
    await check('save-nul-path', viaFetch, 'file', { method: 'save', file: `${join('doc.html')}\0` }, 'new', 400,
      'The parameter file holds a byte 0 (%00) or cannot be decoded.');
    report('save-empty', await api.writeText(join('empty-me.html'), ''), 'an empty save failed');
    await kept('save-empty-written', join('empty-me.html'), '');
    report('save', await api.writeText(join('doc.html'), 'new'), 'a save failed');
    await kept('save-written', join('doc.html'), 'new');
  }

  const suites = { files, directories, stream, truncated, frames, browsers, dialogs, safety };

  async function run() {
    if (shell) shell.webAppHasLoaded();
    const suite = suites[params.get('suite')];
    if (!suite) report('suite', false, `unknown suite ${params.get('suite')}`);
    else await suite();
    console.log(`api-e2e done ${failures}`);
  }

  if (document.readyState === 'complete') run();
  else window.addEventListener('load', run, { once: true });
})();
