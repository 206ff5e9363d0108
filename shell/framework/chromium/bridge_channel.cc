#include "shell/framework/chromium/bridge_channel.h"

#include "shell/core/logging.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

void BridgeChannel::RegisterHandlers() {
  context_.client->On("Runtime.bindingCalled",
                      [this](const std::string& s, const Json::Value& p) { OnBindingCalled(s, p); });
}

void BridgeChannel::PreparePage(const PageInfo& page, std::function<void()> ready) {
  if (!context_.settings->headless && context_.bridge_source && context_.bridge_source->bridge())
    Install(page.session_id, std::move(ready));
  else
    ready();
}

void BridgeChannel::EnsureForBrowser(RefPtr<ChromiumBrowser> browser, std::function<void()> done) {
  const bool had_bridge = static_cast<bool>(context_.bridge_source->bridge());
  context_.bridge_source->EnsureBridge(browser, [this, browser, done, had_bridge] {
    // Pages attached before the description get it now; their next document has it.
    if (!had_bridge)
      Install(browser->session_id(), done);
    else
      done();
  });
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
  // Only the main frame's document of a page may call (the script hides the
  // binding from every other frame; this checks again).
  if (!browser || browser->session_id() != session ||
      context_.tracker->FrameOfContext(session, params["executionContextId"].asInt()) !=
          browser->target_id()) {
    QLOG(WARNING) << "Page bridge call from outside a main frame ignored";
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
