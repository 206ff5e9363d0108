// Small user-interface helpers: element building, the status line, toasts and the
// modal dialog.
'use strict';

window.Ui = (function () {
  const $ = (selector, root = document) => root.querySelector(selector);

  function el(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else if (key === 'dataset') Object.assign(node.dataset, value);
      else node.setAttribute(key, value === true ? '' : value);
    }
    for (const child of children.flat(Infinity)) {
      if (child === null || child === undefined || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  function icon(name) {
    const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    const use = document.createElementNS('http://www.w3.org/2000/svg', 'use');
    use.setAttribute('href', `#${name}`);
    svg.append(use);
    return svg;
  }

  let statusTimer = null;
  function status(message, { sticky = false } = {}) {
    const node = $('.status-message');
    node.textContent = message;
    clearTimeout(statusTimer);
    if (!sticky) statusTimer = setTimeout(() => { node.textContent = 'Ready'; }, 6000);
  }

  let toastCounter = 0;
  function toast(message, kind = 'info') {
    const node = el('div', {
      class: `toast ${kind}`,
      role: kind === 'error' ? 'alert' : 'status',
      'data-automation-id': `toast-${++toastCounter}`,
    }, message);
    $('.toasts').append(node);
    setTimeout(() => node.classList.add('leaving'), kind === 'error' ? 7000 : 4000);
    setTimeout(() => node.remove(), kind === 'error' ? 7400 : 4400);
  }

  // Shows the modal dialog and resolves with the value of the button pressed
  // (or the cancel value when the dialog is dismissed with Escape).
  let modalBusy = Promise.resolve();
  function modal({ title, body, buttons, cancelValue = 'cancel', id = 'dialog' }) {
    const run = () => new Promise((resolve) => {
      const dialog = $('dialog.modal');
      dialog.dataset.automationId = `modal-${id}`;
      $('.modal-title', dialog).textContent = title;
      const bodyNode = $('.modal-body', dialog);
      bodyNode.replaceChildren(...(Array.isArray(body) ? body : [body]).map(
        (part) => (part instanceof Node ? part : el('p', {}, part))));
      const buttonRow = $('.modal-buttons', dialog);
      buttonRow.replaceChildren(...buttons.map((button) => el('button', {
        class: `button ${button.kind || ''}`,
        value: button.value,
        'data-automation-id': `modal-${id}-${button.value}`,
        autofocus: button.default ? true : undefined,
      }, button.label)));
      const finish = () => {
        dialog.removeEventListener('close', finish);
        resolve(dialog.returnValue || cancelValue);
      };
      dialog.returnValue = '';
      dialog.addEventListener('close', finish);
      dialog.showModal();
    });
    const result = modalBusy.then(run);
    modalBusy = result.catch(() => undefined);
    return result;
  }

  async function prompt({ title, label, value = '', okLabel = 'OK', id = 'prompt' }) {
    const input = el('input', { class: 'text-input', type: 'text', value, 'data-automation-id': `modal-${id}-input` });
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        const dialog = $('dialog.modal');
        dialog.close('ok');
      }
    });
    const pending = modal({
      title,
      id,
      body: [el('label', { class: 'field' }, el('span', {}, label), input)],
      buttons: [
        { label: 'Cancel', value: 'cancel' },
        { label: okLabel, value: 'ok', kind: 'primary' },
      ],
    });
    requestAnimationFrame(() => { input.focus(); input.select(); });
    const answer = await pending;
    return answer === 'ok' ? input.value.trim() : null;
  }

  function formatBytes(bytes) {
    const n = Number(bytes) || 0;
    if (n < 1024) return `${n} B`;
    if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
    return `${(n / (1024 * 1024)).toFixed(1)} MB`;
  }

  function baseName(path) {
    const parts = path.split('/').filter(Boolean);
    return parts.length ? parts[parts.length - 1] : path;
  }

  function dirName(path) {
    const index = path.lastIndexOf('/');
    return index > 0 ? path.slice(0, index) : '/';
  }

  return { $, el, icon, status, toast, modal, prompt, formatBytes, baseName, dirName };
})();
