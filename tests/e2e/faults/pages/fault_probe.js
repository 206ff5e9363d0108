// Tells the shell it has loaded (and writes ?report= + ".loaded" with its
// time origin), waits until the file named by ?go= exists, then checks that the shell still serves: a streamed
// read of ?file= (length ?size=, checksum ?sum=), a small request, a save of
// ?save-size= bytes to ?save= when given, and a thumbnail when ?thumbnail=1.
// Each check is a console line the shell logs: "fault-e2e <check> ok" or
// "fault-e2e <check> FAIL <details>", then "fault-e2e done <failures>"; the
// same lines are saved to ?report= at the end (the log may not be verbose).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const shell = window.quorlShell;
  let failures = 0;
  const lines = [];

  function say(line) {
    lines.push(line);
    console.log(line);
  }

  function report(name, ok, detail) {
    if (!ok) failures += 1;
    say(`fault-e2e ${name} ${ok ? 'ok' : `FAIL ${detail}`}`);
  }

  // Saves over an existing file, else creates it.
  async function write(path, text) {
    try {
      const method = (await exists(path)) ? 'save' : 'create';
      await fetch(url('file', { method, file: path }), { method: 'POST', body: text, cache: 'no-store' });
    } catch (error) {
      console.log(`fault-e2e cannot write ${path}: ${error}`);
    }
  }

  function url(route, query) {
    const text = Object.entries(query).map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');
    return `https://quorl-shell/api/${route}?${text}`;
  }

  async function exists(path) {
    try {
      const response = await fetch(url('file', { method: 'exists', file: path }), { cache: 'no-store' });
      return response.status === 200;
    } catch (error) {
      return false;
    }
  }

  function checksum(sum, bytes) {
    for (let i = 0; i < bytes.length; ++i) sum = (sum * 31 + bytes[i]) >>> 0;
    return sum;
  }

  async function read() {
    const started = performance.now();
    const response = await fetch(url('file', { method: 'read', file: params.get('file') }), { cache: 'no-store' });
    const reader = response.body.getReader();
    let size = 0;
    let sum = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      sum = checksum(sum, value);
      size += value.length;
    }
    say(`fault-e2e read-ms ${Math.round(performance.now() - started)}`);
    const expectedSize = Number(params.get('size'));
    const expectedSum = Number(params.get('sum'));
    report('read', response.status === 200 && size === expectedSize && sum === expectedSum,
      `status ${response.status} size ${size}/${expectedSize} sum ${sum}/${expectedSum}`);
  }

  async function small() {
    const response = await fetch(url('file', { method: 'exists', file: params.get('file') }), { cache: 'no-store' });
    const text = await response.text();
    report('small', response.status === 200, `status ${response.status} ${text}`);
  }

  async function save() {
    const size = Number(params.get('save-size'));
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; ++i) bytes[i] = 97 + (i * 7) % 26;  // text, as pages save
    const started = performance.now();
    const response = await fetch(url('file', { method: 'save', file: params.get('save') }),
      { method: 'POST', body: new Blob([bytes]), cache: 'no-store' });
    const text = await response.text();
    say(`fault-e2e save-ms ${Math.round(performance.now() - started)}`);
    report('save', response.status === 200 && text.includes('"true"'), `status ${response.status} ${text}`);
  }

  async function thumbnail() {
    const response = await fetch(url('thumbnail', { width: 64, height: 48 }),
      { method: 'POST', body: '<html><body style="background:#08f">thumbnail</body></html>', cache: 'no-store' });
    const text = await response.text();
    report('thumbnail', response.status === 200 && atob(text).startsWith('\x89PNG'),
      `status ${response.status} length ${text.length}`);
  }

  async function run() {
    if (shell) shell.webAppHasLoaded();
    say('fault-e2e loaded');
    await write(params.get('report') + '.loaded', String(performance.timeOrigin));
    const go = params.get('go');
    for (let i = 0; i < 1200 && !(await exists(go)); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
    try {
      if (params.get('thumbnail') === '1') await thumbnail();
      if (params.get('save')) await save();
      await read();
      await small();
    } catch (error) {
      report('exception', false, String(error));
    }
    say(`fault-e2e done ${failures}`);
    await write(params.get('report'), lines.join('\n') + '\n');
  }

  if (document.readyState === 'complete') run();
  else window.addEventListener('load', run, { once: true });
})();
