// Drives the bundled web application as a user would, for the end-to-end
// tests, and reports what it sees as console lines ("driver ..."), which the
// shell writes to its log. Only the answer a user gives in the native save
// dialog is stood in for (the path comes with the page's query).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const once = (target, type) => new Promise((resolve) => target.addEventListener(type, resolve, { once: true }));

  // A message from the preview frame's page that passes `check`; null after `ms`.
  function previewMessage(check, ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => { window.removeEventListener('message', listen); resolve(null); }, ms);
      const listen = (event) => {
        if (typeof event.data !== 'string' || !check(event.data)) return;
        clearTimeout(timer);
        window.removeEventListener('message', listen);
        resolve(event.data);
      };
      window.addEventListener('message', listen);
    });
  }

  function typeText(text) {
    const area = document.querySelector('.source');
    area.value = text;
    area.dispatchEvent(new Event('input'));
  }

  // New page, a stylesheet link typed in, Save as: the preview shows the saved
  // page with its stylesheet (the page reports its own background colour).
  async function previewAfterSaveAs(path) {
    window.LocalApi.saveAs = async () => path;
    const created = once(window.Documents.events, 'activate');
    document.querySelector('[data-action="new-page"]').click();
    await created;
    typeText('<!DOCTYPE html>\n<html><head><link rel="stylesheet" href="style.css"></head>\n' +
      '<body><p class="saved">saved page</p>\n' +
      '<script>addEventListener("load", () => parent.postMessage("style " + ' +
      'getComputedStyle(document.body).backgroundColor + " " + location.href, "*"));</' + 'script>\n' +
      '</body></html>\n');
    const styled = previewMessage((text) => text.startsWith('style rgb(0, 128, 0) '), 20000);
    document.querySelector('[data-action="save"]').click();
    const report = await styled;
    console.log(`driver preview ${report || 'unstyled'} title=${document.querySelector('.preview-title').textContent}`);
  }

  window.addEventListener('load', () => requestAnimationFrame(() => {
    const target = params.get('saveas');
    if (target) previewAfterSaveAs(target);
  }));
})();
