// Answers the shell's automation requests. Every control carries a
// data-automation-id; the shell asks where a control is (to click it) or which
// control is under a point (to record a click), and brackets each script run.
'use strict';

window.Automation = (function () {
  const Shell = window.Shell;

  function visibleRect(element) {
    if (!element) return null;
    const rect = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    if (style.visibility === 'hidden' || style.display === 'none') return null;
    if (rect.width <= 0 || rect.height <= 0) return null;
    return rect;
  }

  function findControl(id) {
    const matches = document.querySelectorAll(`[data-automation-id="${CSS.escape(id)}"]`);
    for (const element of matches) {
      const rect = visibleRect(element);
      if (rect) return rect;
    }
    return null;
  }

  // A width of 0 tells the shell that the control is not there (yet).
  function answer(method, id, rect, messageId) {
    Shell.call(method, id, rect ? Math.round(rect.left) : 0, rect ? Math.round(rect.top) : 0,
      rect ? Math.round(rect.width) : 0, rect ? Math.round(rect.height) : 0, messageId);
  }

  function init() {
    Shell.on('initiateControlLookup', (event) => {
      const id = String(event.data ?? '');
      answer('controlLookupCompleted', id, id ? findControl(id) : null, event.messageId);
    });

    Shell.on('automationIdFromPoint', (event) => {
      let point = null;
      try { point = JSON.parse(String(event.data)); } catch (error) { point = null; }
      let element = point ? document.elementFromPoint(point.x, point.y) : null;
      element = element ? element.closest('[data-automation-id]') : null;
      const id = element ? element.dataset.automationId : '';
      answer('automationIdLookupCompleted', id, element ? visibleRect(element) : null, event.messageId);
    });

    // During a script run animations are switched off, so controls are where the
    // script expects them the moment they appear.
    Shell.on('preAutomationScriptExecute', (event) => {
      document.body.classList.add('automation-running');
      Shell.call('preAutomationScriptExecuteCompleted', event.messageId);
    });
    Shell.on('postAutomationScriptExecute', (event) => {
      document.body.classList.remove('automation-running');
      Shell.call('postAutomationScriptExecuteCompleted', event.messageId);
    });
  }

  return { init };
})();
