// The link to the desktop shell.
//
// The shell injects window.quorlShell (facts about the shell and sixteen methods)
// and delivers every answer and notification as a DOM event dispatched on that
// object. The object comes without dispatchEvent, so this file gives it one, backed
// by an EventTarget, before anything else on the page runs.
//
// Outside the shell (the page opened in an ordinary browser) the page still works
// as a viewer: calls report failure and preferences live in localStorage.
'use strict';

window.Shell = (function () {
  const native = window.quorlShell || null;
  const events = new EventTarget();
  if (native) {
    native.dispatchEvent = (event) => events.dispatchEvent(event);
  }

  function on(type, listener) {
    events.addEventListener(type, listener);
  }

  // Calls a shell method; true when the shell accepted the call.
  function call(method, ...args) {
    if (!native || typeof native[method] !== 'function') return false;
    try {
      return native[method](...args) === true;
    } catch (error) {
      console.error(`quorlShell.${method} was refused: ${error && error.message}`);
      return false;
    }
  }

  // Frame-request calls answer with a "shellNotification" event that carries the
  // transaction id given here; the promise settles with the outcome.
  let transactionCounter = 0;
  const transactions = new Map();
  on('shellNotification', (event) => {
    const pending = transactions.get(event.transactionId);
    if (!pending) return;
    transactions.delete(event.transactionId);
    clearTimeout(pending.timer);
    pending.resolve(event.succeeded === 'true');
  });

  function transaction(method, ...args) {
    const id = `studio-${Date.now().toString(36)}-${++transactionCounter}`;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        transactions.delete(id);
        resolve(false);
      }, 5000);
      transactions.set(id, { resolve, timer });
      if (!call(method, ...args, id)) {
        clearTimeout(timer);
        transactions.delete(id);
        resolve(false);
      }
    });
  }

  // Preferences. The answer event does not name its key, so requests go one at a
  // time. Values are stored percent-encoded: the shell places them inside a quoted
  // script string when it answers, so they must not contain quotes or line breaks.
  const storagePrefix = 'quorl-studio:';
  let preferenceChain = Promise.resolve();
  let preferenceWaiter = null;
  on('getWebAppPreferenceCompleted', (event) => {
    const waiter = preferenceWaiter;
    preferenceWaiter = null;
    if (waiter) waiter(event.data == null ? '' : String(event.data));
  });

  function encodeValue(value) {
    return encodeURIComponent(JSON.stringify(value)).replace(/'/g, '%27');
  }

  function decodeValue(text, fallback) {
    if (!text) return fallback;
    try {
      return JSON.parse(decodeURIComponent(text));
    } catch (error) {
      return fallback;
    }
  }

  function readRaw(key) {
    if (!native) {
      try { return Promise.resolve(localStorage.getItem(storagePrefix + key) || ''); }
      catch (error) { return Promise.resolve(''); }
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        preferenceWaiter = null;
        resolve('');
      }, 3000);
      preferenceWaiter = (value) => {
        clearTimeout(timer);
        resolve(value);
      };
      if (!call('getWebAppPreference', key)) {
        clearTimeout(timer);
        preferenceWaiter = null;
        resolve('');
      }
    });
  }

  function getPreference(key, fallback) {
    const result = preferenceChain.then(() => readRaw(key)).then((text) => decodeValue(text, fallback));
    preferenceChain = result.catch(() => undefined);
    return result;
  }

  function setPreference(key, value) {
    const text = encodeValue(value);
    if (!native) {
      try { localStorage.setItem(storagePrefix + key, text); } catch (error) { /* storage off */ }
      return true;
    }
    return call('setWebAppPreference', key, text);
  }

  // The studio's own settings: one preference holding an object, read once.
  const settingsKey = 'studio-settings';
  let settings = {};
  let settingsLoaded = null;
  function loadSettings() {
    if (!settingsLoaded) {
      settingsLoaded = getPreference(settingsKey, {}).then((value) => {
        settings = value && typeof value === 'object' && !Array.isArray(value) ? value : {};
        return settings;
      });
    }
    return settingsLoaded;
  }
  function setting(key, fallback) {
    return Object.prototype.hasOwnProperty.call(settings, key) ? settings[key] : fallback;
  }
  function saveSetting(key, value) {
    return loadSettings().then(() => {
      settings[key] = value;
      return setPreference(settingsKey, settings);
    });
  }

  // Closing: the shell asks first ("requestClose"); the page acknowledges at once
  // and closes the shell itself once the user has decided about unsaved work.
  let closeHandler = async () => true;
  let closeInProgress = false;
  on('requestClose', async () => {
    call('acknowledgeCloseRequest');
    if (closeInProgress) return;
    closeInProgress = true;
    try {
      if (await closeHandler()) call('closeShell');
    } finally {
      closeInProgress = false;
    }
  });

  const info = native ? {
    connected: true,
    version: native.shellVersion || '',
    internal: native.isInternalShell === true,
    documentsFolder: native.userDocumentsFolder || '',
    appDataFolder: native.appDataFolder || '',
    osName: native.osName || 'unknown',
  } : { connected: false, version: '', internal: false, documentsFolder: '', appDataFolder: '', osName: '' };

  return {
    info,
    on,
    call,
    transaction,
    getPreference,
    setPreference,
    loadSettings,
    setting,
    saveSetting,
    onCloseRequest(handler) { closeHandler = handler; },
    closeShell() { return call('closeShell'); },
    announceLoaded() { return call('webAppHasLoaded'); },
  };
})();
