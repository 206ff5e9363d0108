#include "shell/framework/chromium/browser_settings_applier.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// WebGL contexts are refused as a browser without WebGL refuses them: null.
constexpr char kNoWebGl[] = R"((() => {
  const refused = new Set(['webgl', 'webgl2', 'experimental-webgl']);
  for (const type of [self.HTMLCanvasElement, self.OffscreenCanvas]) {
    if (!type) continue;
    const original = type.prototype.getContext;
    Object.defineProperty(type.prototype, 'getContext', {
      value: function getContext(kind, ...rest) {
        return refused.has(String(kind).toLowerCase()) ? null : original.call(this, kind, ...rest);
      },
      writable: false, configurable: false });
  }
})();
)";

// A window the page did not open by script stays open whatever the page calls.
constexpr char kNoScriptClose[] = R"((() => {
  if (window !== window.top) return;
  Object.defineProperty(window, 'close', {
    value: function close() {}, writable: false, configurable: false });
})();
)";

}  // namespace

std::string BrowserSettingsScript(const BrowserSettings& settings, bool opened_by_script) {
  std::string script;
  if (settings.webgl == State::kDisabled) script += kNoWebGl;
  if (settings.javascript_close_windows == State::kDisabled && !opened_by_script)
    script += kNoScriptClose;
  return script;
}

void ApplyBrowserSettings(ProtocolClient* client, const std::string& session,
                          const BrowserSettings& settings, bool opened_by_script) {
  if (settings.javascript == State::kDisabled) {
    Json::Value params;
    params["value"] = true;
    client->Send("Emulation.setScriptExecutionDisabled", params, session);
  }
  const std::string script = BrowserSettingsScript(settings, opened_by_script);
  if (script.empty()) return;
  Json::Value add;
  add["source"] = script;
  add["runImmediately"] = true;
  client->Send("Page.addScriptToEvaluateOnNewDocument", add, session);
  // The document already shown gets it too (a new page's blank one, mostly).
  Json::Value now;
  now["expression"] = script;
  client->Send("Runtime.evaluate", now, session);
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
