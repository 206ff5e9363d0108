/*
 * Installs a per-page script that reports context-menu requests, link status text and storage
 * quota requests through a protocol binding, and handles those reports in the shell. Install
 * registers the binding and the new-document script on the page's session. OnBindingCalled checks
 * that the binding name, browser and frame match, and that ParsePageSignal accepts the payload,
 * then routes each kind. Status text and menus are posted to the UI thread. Quota requests go to
 * the client's request handler through a PageQuotaCallback, whose answer may override the origin's
 * quota and then calls the script's answer function in the frame. OnTargetInfoChanged forwards
 * page title changes.
 */
#include "shell/framework/chromium/page_signals.h"

#include <limits>
#include <memory>

#include "shell/core/logging.h"
#include "shell/framework/chromium/chromium_instance.h"
#include "shell/framework/chromium/page_context_menu.h"
#include "shell/framework/chromium/request_interceptor.h"
#include "shell/framework/chromium/stream_server.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// BINDING and ANSWER are replaced by the names (JSON string literals).
constexpr char kScript[] = R"JS((() => {
  "use strict";
  const send = window[BINDING];
  if (typeof send !== "function") return;
  try { delete window[BINDING]; } catch (e) {}
  const stringify = JSON.stringify;
  const post = (message) => { try { send(stringify(message)); } catch (e) {} };
  const linkOf = (node) => (node && node.closest ? node.closest("a[href]") : null);
  // The page's context menu is the shell's: asked for here, shown (or not) by the shell.
  window.addEventListener("contextmenu", (event) => {
    event.preventDefault();
    const target = event.target;
    const link = linkOf(target);
    const editable = !!(target && (target.isContentEditable || /^(INPUT|TEXTAREA)$/.test(target.tagName || "")));
    const selection = String(window.getSelection ? window.getSelection() : "").length > 0;
    post({k: "menu", x: event.clientX | 0, y: event.clientY | 0, link: link ? String(link.href) : "",
          editable, selection});
  }, true);
  if (window !== window.top) return;
  // The status text: the address of the link under the pointer.
  let shown = "";
  const status = (text) => { if (text !== shown) { shown = text; post({k: "status", text}); } };
  window.addEventListener("mouseover", (event) => {
    const link = linkOf(event.target);
    status(link ? String(link.href) : "");
  }, true);
  window.addEventListener("mouseout", (event) => { if (!event.relatedTarget) status(""); }, true);
  // Storage quota requests are decided by the shell.
  const quota = navigator.webkitPersistentStorage;
  const Quota = quota && Object.getPrototypeOf(quota);
  if (!Quota || typeof Quota.requestQuota !== "function") return;
  const pending = new Map();
  let next = 1;
  Object.defineProperty(window, ANSWER, {value: (id, granted, size) => {
    const callbacks = pending.get(id);
    if (!callbacks) return;
    pending.delete(id);
    if (granted) {
      if (callbacks.ok) callbacks.ok(size);
    } else if (callbacks.error) {
      callbacks.error(new DOMException("The storage quota asked for was refused.", "QuotaExceededError"));
    }
  }});
  Object.defineProperty(Quota, "requestQuota", {configurable: true, writable: true,
    value: function requestQuota(size, ok, error) {
      const id = next++;
      pending.set(id, {ok: typeof ok === "function" ? ok : null, error: typeof error === "function" ? error : null});
      post({k: "quota", id, size: Number(size)});
    }});
})();
)JS";

// Produces a JSON string literal, so the names go into script source quoted and escaped.
std::string Literal(const std::string& text) { return ProtocolClient::Serialize(Json::Value(text)); }

// Answers the page through the script's answer function, once.
class PageQuotaCallback : public QuotaCallback {
 public:
  explicit PageQuotaCallback(std::function<void(bool allow)> answer) : answer_(std::move(answer)) {}
  // Makes sure the page's pending request always hears back: if no answer was given, it is refused
  // when the last reference goes.
  ~PageQuotaCallback() override { Answer(false); }  // never left unanswered
  void Continue(bool allow) override { Answer(allow); }
  void Cancel() override { Answer(false); }

 private:
  // The function is taken under the lock but called outside it, so the first answer wins and the
  // protocol messages it sends are never sent while the mutex is held.
  void Answer(bool allow) {
    std::function<void(bool)> answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answer.swap(answer_);
    }
    if (answer) answer(allow);
  }
  std::mutex mutex_;
  std::function<void(bool)> answer_;
};

}  // namespace

// Every occurrence of each placeholder is replaced by the quoted name.
std::string PageSignalsScript(const std::string& binding_name, const std::string& answer_name) {
  std::string script = kScript;
  for (const auto& [placeholder, value] : {std::pair<std::string, std::string>{"BINDING", Literal(binding_name)},
                                           {"ANSWER", Literal(answer_name)}}) {
    for (size_t at; (at = script.find(placeholder)) != std::string::npos;) script.replace(at, placeholder.size(), value);
  }
  return script;
}

// Payloads over 64 KiB are refused before parsing. Each kind needs its own fields with exact JSON
// types, and any other kind or a missing field returns false. The signal is reset first, so fields
// of other kinds stay at their defaults.
bool ParsePageSignal(const std::string& payload, PageSignal* signal) {
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (payload.size() > 64 * 1024 ||
      !reader->parse(payload.data(), payload.data() + payload.size(), &root, &errors) || !root.isObject() ||
      !root["k"].isString())
    return false;
  *signal = PageSignal();
  signal->kind = root["k"].asString();
  if (signal->kind == "status") {
    if (!root["text"].isString()) return false;
    signal->text = root["text"].asString();
    return true;
  }
  if (signal->kind == "menu") {
    if (!root["x"].isInt() || !root["y"].isInt() || !root["link"].isString() || !root["editable"].isBool() ||
        !root["selection"].isBool())
      return false;
    signal->x = root["x"].asInt();
    signal->y = root["y"].asInt();
    // The link's address shares the text field with the status text.
    signal->text = root["link"].asString();
    signal->editable = root["editable"].asBool();
    signal->selection = root["selection"].asBool();
    return true;
  }
  if (signal->kind == "quota") {
    // A size that is not a whole number of bytes in range asks for nothing sensible.
    const Json::Value& size = root["size"];
    // Accepts whole numbers from 0 up to half of the int64 maximum; !(size >= 0) also rejects NaN.
    // For example, 1048576 passes, 1.5 fails the round-trip comparison and -1 fails the sign test.
    if (!root["id"].isInt() || !size.isNumeric() || !(size.asDouble() >= 0) ||
        size.asDouble() > static_cast<double>(std::numeric_limits<int64_t>::max() / 2) ||
        size.asDouble() != static_cast<double>(static_cast<int64_t>(size.asDouble())))
      return false;
    signal->id = root["id"].asInt();
    signal->size = static_cast<int64_t>(size.asDouble());
    return true;
  }
  return false;
}

// Fresh random names per instance, so page script cannot know these globals ahead of time.
PageSignals::PageSignals(const InstanceContext& context)
    : context_(context), binding_name_("__qss" + RandomToken()), answer_name_("__qsa" + RandomToken()) {}

void PageSignals::RegisterHandlers() {
  context_.client->On("Runtime.bindingCalled",
                      [this](const std::string& s, const Json::Value& p) { OnBindingCalled(s, p); });
  context_.client->On("Target.targetInfoChanged",
                      [this](const std::string&, const Json::Value& p) { OnTargetInfoChanged(p); });
}

void PageSignals::Install(const PageInfo& page) {
  // Headless pages get neither the binding nor the script, so no signals arrive from them.
  if (context_.settings->headless) return;
  Json::Value binding;
  binding["name"] = binding_name_;
  // The binding is added before the script that captures it is registered.
  context_.client->Send("Runtime.addBinding", binding, page.session_id);
  Json::Value script;
  script["source"] = PageSignalsScript(binding_name_, answer_name_);
  context_.client->Send("Page.addScriptToEvaluateOnNewDocument", script, page.session_id,
                        [](const ProtocolReply& reply) {
                          if (!reply.ok) QLOG(ERROR) << "Page signals not installed: " << reply.error_message;
                        });
}

void PageSignals::OnBindingCalled(const std::string& session, const Json::Value& params) {
  // The event arrives for every binding on the session, the page bridge's included, so calls of
  // other bindings are ignored.
  if (params["name"].asString() != binding_name_) return;
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  if (!browser) return;
  std::optional<FrameInfo> frame =
      context_.tracker->FindFrame(context_.tracker->FrameOfContext(session, params["executionContextId"].asInt()));
  PageSignal signal;
  // A call from a frame tracked under another browser, or with an unparseable payload, is dropped.
  if (!frame || frame->browser_id != browser->browser_id() || !ParsePageSignal(params["payload"].asString(), &signal))
    return;
  if (signal.kind == "status") {
    // Status and quota signals count only from the main frame; menus come from any frame.
    if (!frame->is_main) return;
    PostTask(TID_UI, [browser, text = signal.text] {
      RefPtr<Client> client = browser->GetClient();
      RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
      if (display && !browser->closed()) display->OnStatusMessage(browser, text);
    });
  } else if (signal.kind == "menu") {
    RefPtr<Frame> frame_object = MakeFrame(browser, *frame);
    RefPtr<Frame> main = browser->GetMainFrame();
    // The params combine the click point and link reported by the page, the main frame's URL, and
    // the clicking frame's URL.
    RefPtr<ContextMenuParams> menu_params = ContextMenuParams::Create(
        signal.x, signal.y, signal.text, main ? main->GetURL() : std::string(), frame->url, signal.editable);
    const bool selection = signal.selection;
    PostTask(TID_UI, [browser, frame_object, menu_params, selection] {
      RunPageContextMenu(browser, frame_object, menu_params, selection);
    });
  } else if (signal.kind == "quota") {
    if (!frame->is_main) return;
    OnQuotaRequest(browser, *frame, signal.id, signal.size);
  }
}

void PageSignals::OnQuotaRequest(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame, int id, int64_t size) {
  // Everything the answer needs is copied, so it can run on any thread after this returns.
  const std::string origin = OriginOf(frame.url);
  ProtocolClient* client = context_.client;
  ChromiumInstance* instance = context_.instance;
  const std::string frame_id = frame.frame_id;
  const std::string answer_name = answer_name_;
  // allow is the client's decision; the page hears granted only after the protocol accepts the
  // override.
  auto answer = [=](bool allow) {
    auto tell_page = [=](bool granted) {
      instance->Evaluate(browser.get(), frame_id,
                         "window[" + Literal(answer_name) + "](" + std::to_string(id) + ", " +
                             (granted ? "true" : "false") + ", " + std::to_string(size) + ")");
    };
    // An empty origin is refused without calling the protocol.
    if (!allow || origin.empty()) {
      tell_page(false);
      return;
    }
    // The grant becomes the origin's quota: storage beyond it is refused.
    Json::Value params;
    params["origin"] = origin;
    params["quotaSize"] = static_cast<double>(size);
    // Asked on the page's session: the browser-wide session has no storage of its own to change.
    client->Send("Storage.overrideQuotaForOrigin", params, browser->session_id(), [tell_page, origin](const ProtocolReply& reply) {
      if (!reply.ok) QLOG(ERROR) << "Storage quota of " << origin << " not set: " << reply.error_message;
      tell_page(reply.ok);
    });
  };
  RefPtr<QuotaCallback> callback(new PageQuotaCallback(answer));
  RefPtr<Client> owner = browser->GetClient();
  RefPtr<RequestHandler> handler = owner ? owner->GetRequestHandler() : nullptr;
  // Without a handler, or when it leaves the request to the framework, it is refused.
  if (!handler || !handler->OnQuotaRequest(browser, origin, size, callback)) callback->Continue(false);
}

// Only page targets tracked for a live browser count. titles_ holds the last title sent per
// browser id, so repeats are not forwarded. A browser's first empty title is also suppressed,
// because its entry starts empty.
void PageSignals::OnTargetInfoChanged(const Json::Value& params) {
  const Json::Value& info = params["targetInfo"];
  if (info["type"].asString() != "page") return;
  std::optional<PageInfo> page = context_.tracker->FindPageByTarget(info["targetId"].asString());
  RefPtr<ChromiumBrowser> browser = page ? context_.browsers->Find(page->browser_id) : nullptr;
  if (!browser) return;
  const std::string title = info["title"].asString();
  std::string& last = titles_[browser->browser_id()];
  if (last == title) return;
  last = title;
  PostTask(TID_UI, [browser, title] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnTitleChange(browser, title);
  });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
