/*
 * Sends commands to a browser's pages as protocol messages: navigation, HTML loads, script
 * evaluation, zoom and developer tools. LoadString and TakeStringDocument share string_documents_
 * under strings_mutex_. HTML for an http or https URL is parked by frame id, the frame navigates
 * to that URL, and the request interceptor later collects the HTML once to answer the request.
 * Zoom keeps one new-document script per browser and replaces the previous one by its identifier.
 * ShowDevTools does its window and target work on a detached thread and reports back through the
 * browser's SetDevTools.
 */
#include "shell/framework/chromium/page_actions.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "shell/core/logging.h"
#include "shell/framework/chromium/chromium_instance.h"
#include "shell/framework/chromium/devtools_window.h"
#include "shell/framework/chromium/x11_embedder.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Size of the host window the developer tools open in.
constexpr int kDevToolsWidth = 1024;
constexpr int kDevToolsHeight = 768;
// Limit in milliseconds, applied separately to the target creation call and to hosting the tools'
// window.
constexpr int kDevToolsTimeoutMs = 15000;

// Removes at most one trailing slash, so a URL and the same URL ending in '/' compare equal.
std::string WithoutTrailingSlash(std::string url) {
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Builds a self-contained script that sets the CSS zoom of the top frame's root element; factor 1
// clears the style instead of writing "1". Example: 1.25 yields "const z = 1.25". The factor is
// printed with 10 significant digits.
std::string ZoomScript(double factor) {
  std::ostringstream f;
  f.precision(10);
  f << factor;
  // When the root element does not exist yet, a MutationObserver on the document retries on each
  // child change and disconnects after the first success.
  return "(() => { if (window !== window.top) return; const z = " + f.str() +
         "; const apply = () => { const e = document.documentElement; if (!e) return false;"
         " e.style.zoom = z === 1 ? \"\" : String(z); return true; };"
         " if (!apply()) new MutationObserver((m, o) => { if (apply()) o.disconnect(); })"
         ".observe(document, {childList: true}); })();";
}

}  // namespace

void PageActions::Navigate(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                           const std::string& url) {
  Json::Value params;
  params["url"] = url;
  std::string session = browser->session_id();
  // A sub-frame is navigated by frameId through its own session when the tracker knows it;
  // otherwise the command goes through the browser's session.
  if (!main) {
    params["frameId"] = frame_id;
    if (auto frame = context_.tracker->FindFrame(frame_id)) session = frame->session_id;
  }
  // A refusal is only logged; nothing reports it to the caller.
  context_.client->Send("Page.navigate", params, session, [url](const ProtocolReply& reply) {
    if (!reply.ok) QLOG(WARNING) << "Navigation to " << url << " refused: " << reply.error_message;
  });
}

void PageActions::LoadString(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                             const std::string& html, const std::string& url) {
  // Only http and https URLs take the parked-document path, so the document commits at that URL.
  // For any other URL the URL is ignored and the HTML replaces the frame's content directly.
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
    {
      std::lock_guard<std::mutex> lock(strings_mutex_);
      // A later LoadString for the same frame replaces HTML that has not been taken yet.
      string_documents_[frame_id] = {url, html};
    }
    Navigate(browser, frame_id, main, url);
    return;
  }
  Json::Value params;
  params["frameId"] = frame_id;
  params["html"] = html;
  context_.client->Send("Page.setDocumentContent", params, browser->session_id());
}

bool PageActions::TakeStringDocument(const std::string& frame_id, const std::string& url,
                                     std::string* html) {
  std::lock_guard<std::mutex> lock(strings_mutex_);
  auto it = string_documents_.find(frame_id);
  // A mismatched URL leaves the entry in place for a later request, while a match is handed over
  // once and removed. Example: a parked URL ending in '/' matches the same request URL without it.
  if (it == string_documents_.end() ||
      WithoutTrailingSlash(it->second.first) != WithoutTrailingSlash(url))
    return false;
  *html = std::move(it->second.second);
  string_documents_.erase(it);
  return true;
}

void PageActions::Evaluate(ChromiumBrowser* browser, const std::string& frame_id,
                           const std::string& code) {
  Json::Value params;
  params["expression"] = code;
  std::string session = browser->session_id();
  if (auto frame = context_.tracker->FindFrame(frame_id)) session = frame->session_id;
  // A context id of 0 means none is tracked. The main frame then uses the session's default
  // context, and a sub-frame's code is dropped.
  int context = context_.tracker->DefaultContext(frame_id);
  if (context)
    params["contextId"] = context;
  else if (frame_id != browser->target_id())
    return;  // a sub-frame without a document yet
  context_.client->Send("Runtime.evaluate", params, session);
}

void PageActions::ApplyZoom(ChromiumBrowser* browser, double factor) {
  // No browser-level zoom exists in the protocol: the root element's CSS zoom,
  // set for every new document and for the current one.
  std::string session = browser->session_id();
  // The previous zoom script is removed first when its identifier has been stored, so only the
  // newest factor applies to new documents.
  if (!browser->zoom_script().empty()) {
    Json::Value remove;
    remove["identifier"] = browser->zoom_script();
    context_.client->Send("Page.removeScriptToEvaluateOnNewDocument", remove, session);
  }
  Json::Value add;
  add["source"] = ZoomScript(factor);
  // Keeps the browser alive until the reply stores the new script's identifier.
  RefPtr<ChromiumBrowser> keep(browser);
  context_.client->Send("Page.addScriptToEvaluateOnNewDocument", add, session,
                        [keep](const ProtocolReply& reply) {
                          if (reply.ok) keep->set_zoom_script(reply.result["identifier"].asString());
                        });
  // The current document gets the zoom right away, because the new-document script runs only for
  // later documents.
  Evaluate(browser, browser->target_id(), ZoomScript(factor));
}

void PageActions::ShowDevTools(ChromiumBrowser* browser) {
  // The tools are loaded from Chromium's HTTP debugging endpoint, so they need the
  // remote-debugging port open.
  if (!context_.settings->open_remote_debugging_port) {
    QLOG(WARNING) << "Developer tools need the remote-debugging port (developer mode)";
    return;
  }
  // The port the launch asked for, else the one Chromium chose and wrote down.
  std::string port;
  if (context_.settings->remote_debugging_port > 0) {
    port = std::to_string(context_.settings->remote_debugging_port);
  } else {
    std::ifstream file(context_.settings->user_data_dir + "/DevToolsActivePort");
    // Only the file's first line is read, and a missing file leaves port empty.
    std::getline(file, port);
  }
  if (port.empty()) {
    QLOG(WARNING) << "Remote-debugging port not known yet";
    return;
  }
  if (!browser->BeginDevTools()) return;  // already open (now raised) or opening
  QLOG(INFO) << "Opening the developer tools in their own window";
  Json::Value params;
  params["url"] = "http://127.0.0.1:" + port + "/devtools/inspector.html?ws=127.0.0.1:" + port +
                  "/devtools/page/" + browser->target_id();
  params["newWindow"] = true;
  RefPtr<ChromiumBrowser> keep(browser);
  ProtocolClient* client = context_.client;
  const std::string wm_class = context_.settings->window_class;
  // Settings and the process id are copied so the detached thread does not read them from the
  // context later.
  const pid_t pid = context_.instance->pid();
  // The tools' window is found and hosted on X, never on the IO thread.
  std::thread([keep, client, params, wm_class, pid] {
    auto window = std::make_unique<DevToolsWindow>();
    // If the host window cannot open, the browser's tools state is cleared.
    if (!window->Open("Dev Tools", kDevToolsWidth, kDevToolsHeight)) {
      keep->SetDevTools(nullptr, std::string());
      return;
    }
    // Browser windows that exist now (the main one) are not the tools'.
    const std::vector<unsigned long> existing = X11Embedder::FindBrowserWindows(wm_class, pid);
    ProtocolReply reply;
    // A blocking call bounded by the timeout; on failure or a refused reply the tools state is
    // cleared.
    if (!client->Call("Target.createTarget", params, std::string(), &reply, kDevToolsTimeoutMs) || !reply.ok) {
      QLOG(ERROR) << "Developer tools not opened: " << reply.error_message;
      keep->SetDevTools(nullptr, std::string());
      return;
    }
    const std::string target = reply.result["targetId"].asString();
    // Closing the window clears the browser's tools state on the IO thread.
    window->SetClosedCallback([keep] {
      PostTask(TID_IO, [keep] { keep->SetDevTools(nullptr, std::string()); });
    });
    // Even when hosting fails, the window and target are still stored on the browser.
    if (!window->Host(wm_class, pid, existing, kDevToolsTimeoutMs)) {
      QLOG(ERROR) << "Developer tools window not hosted";
    } else {
      QLOG(INFO) << "Developer tools shown in window " << window->window();
    }
    keep->SetDevTools(std::move(window), target);
  }).detach();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
