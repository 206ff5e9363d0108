#include "shell/framework/chromium/bridge_channel.h"

#include "shell/core/logging.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

void BridgeChannel::RegisterHandlers() {
  context_.client->On("Runtime.bindingCalled",
                      [this](const std::string& s, const Json::Value& p) { OnBindingCalled(s, p); });
}

void BridgeChannel::EnsureForBrowser(RefPtr<ChromiumBrowser> browser, std::function<void()> done) {
  // Only this browser's page gets the binding and the script: pop-ups, pages
  // the shell did not make and the developer tools never see the bridge.
  browser->set_bridged();
  context_.bridge_source->EnsureBridge(
      browser, [this, browser, done] { Install(browser->session_id(), done); });
}

void BridgeChannel::Install(const std::string& session_id, std::function<void()> done) {
  std::shared_ptr<const BridgeScript> bridge = context_.bridge_source->bridge();
  if (!bridge) {
    done();
    return;
  }
  Json::Value binding;
  binding["name"] = bridge->binding_name();
  context_.client->Send("Runtime.addBinding", binding, session_id);
  Json::Value script;
  script["source"] = bridge->source();
  context_.client->Send("Page.addScriptToEvaluateOnNewDocument", script, session_id,
                        [done](const ProtocolReply& reply) {
                          if (!reply.ok) QLOG(ERROR) << "Page bridge not installed: " << reply.error_message;
                          done();
                        });
}

void BridgeChannel::OnBindingCalled(const std::string& session, const Json::Value& params) {
  std::shared_ptr<const BridgeScript> bridge =
      context_.bridge_source ? context_.bridge_source->bridge() : nullptr;
  if (!bridge || params["name"].asString() != bridge->binding_name()) return;
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  // Only the main frame's document of the browser that holds the bridge may
  // call (the binding exists nowhere else and the script hides it from
  // sub-frames; this checks again).
  if (!browser || !browser->bridged() || browser->session_id() != session ||
      context_.tracker->FrameOfContext(session, params["executionContextId"].asInt()) !=
          browser->target_id()) {
    QLOG(WARNING) << "Page bridge call from outside the bridged browser's main frame ignored";
    return;
  }
  std::string payload = params["payload"].asString();
  PostTask(TID_RENDERER, [browser, payload, bridge] {
    BridgeCall call;
    if (!ParseBridgeCall(payload, &call)) {
      QLOG(WARNING) << "Malformed page bridge call ignored";
      return;
    }
    const BridgeFunction* function = bridge->Find(call.path);
    if (!function || !function->handler) return;
    RefPtr<Frame> frame = browser->GetMainFrame();
    V8ContextScope scope(V8Context::Create(browser, frame), call.stack);
    RefPtr<V8Value> retval;
    std::string exception;
    function->handler->Execute(function->name, function->receiver, call.arguments, retval, exception);
  });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
