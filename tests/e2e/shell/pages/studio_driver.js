// Drives the bundled web application as a user would, for the end-to-end
// tests, and reports what it sees as console lines ("driver ..."), which the
// shell writes to its log. Only the answer a user gives in the native save
// dialog is stood in for (the path comes with the page's query).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const once = (target, type) => new Promise((resolve) => target.addEventListener(type, resolve, { once: true }));

  // Resolves with check()'s result once it is truthy, re-checking at each event
  // of `type` on `target`; null after `ms`.
  function when(target, type, check, ms) {
    return new Promise((resolve) => {
      const done = (value) => {
        clearTimeout(timer);
        target.removeEventListener(type, test);
        resolve(value);
      };
      const test = () => {
        const value = check();
        if (value) done(value);
      };
      const timer = setTimeout(() => done(null), ms);
      target.addEventListener(type, test);
      test();
    });
  }

  // New page, a stylesheet link typed in, Save as: the preview shows the saved
  // page with its stylesheet.
  async function previewAfterSaveAs(path) {
    window.LocalApi.saveAs = async () => path;
    const created = once(window.Documents.events, 'activate');
    document.querySelector('[data-action="new-page"]').click();
    await created;
    const area = document.querySelector('.source');
    area.value = '<!DOCTYPE html>\n<html><head><link rel="stylesheet" href="style.css"></head>\n' +
      '<body><p class="saved">saved page</p></body></html>\n';
    area.dispatchEvent(new Event('input'));
    document.querySelector('[data-action="save"]').click();
    const frame = document.querySelector('.preview-frame');
    const styled = () => {
      const page = frame.contentDocument;
      if (!page || page.readyState !== 'complete' || !page.querySelector('.saved')) return null;
      const colour = getComputedStyle(page.body).backgroundColor;
      return colour === 'rgb(0, 128, 0)' ? colour : null;
    };
    const colour = await when(frame, 'load', styled, 20000);
    const page = frame.contentDocument;
    console.log(`driver preview ${colour || (page && page.body ? getComputedStyle(page.body).backgroundColor : 'none')}` +
      ` ${frame.contentWindow.location.href} title=${document.querySelector('.preview-title').textContent}`);
  }

  window.addEventListener('load', () => requestAnimationFrame(() => {
    const target = params.get('saveas');
    if (target) previewAfterSaveAs(target);
  }));
})();
