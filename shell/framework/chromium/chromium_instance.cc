#include "shell/framework/chromium/chromium_instance.h"

#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "shell/core/logging.h"
#include "shell/framework/base64.h"
#include "shell/framework/chromium/png_frames.h"
#include "shell/framework/chromium/x11_embedder.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

constexpr int kAttachTimeoutMs = 20000;
constexpr int kEmbedTimeoutMs = 15000;
constexpr int kCloseTimeoutMs = 3000;

struct NamedError {
  const char* name;
  int code;
};

constexpr NamedError kErrors[] = {
    {"ERR_FAILED", -2},
    {"ERR_ABORTED", -3},
    {"ERR_FILE_NOT_FOUND", -6},
    {"ERR_TIMED_OUT", -7},
    {"ERR_ACCESS_DENIED", -10},
    {"ERR_BLOCKED_BY_CLIENT", -20},
    {"ERR_BLOCKED_BY_RESPONSE", -27},
    {"ERR_CONNECTION_CLOSED", -100},
    {"ERR_CONNECTION_RESET", -101},
    {"ERR_CONNECTION_REFUSED", -102},
    {"ERR_CONNECTION_ABORTED", -103},
    {"ERR_CONNECTION_FAILED", -104},
    {"ERR_NAME_NOT_RESOLVED", -105},
    {"ERR_INTERNET_DISCONNECTED", -106},
    {"ERR_SSL_PROTOCOL_ERROR", -107},
    {"ERR_ADDRESS_UNREACHABLE", -109},
    {"ERR_CERT_COMMON_NAME_INVALID", -200},
    {"ERR_CERT_DATE_INVALID", -201},
    {"ERR_CERT_AUTHORITY_INVALID", -202},
    {"ERR_INVALID_URL", -300},
    {"ERR_UNSAFE_REDIRECT", -302},
    {"ERR_UNKNOWN_URL_SCHEME", -302},
    {"ERR_INVALID_RESPONSE", -320},
    {"ERR_EMPTY_RESPONSE", -324},
};

int ErrorCodeFor(const std::string& name) {
  for (const NamedError& e : kErrors)
    if (name == e.name) return e.code;
  return -2;
}

std::string WithoutTrailingSlash(std::string url) {
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string ZoomScript(double factor) {
  std::ostringstream f;
  f.precision(10);
  f << factor;
  return "(() => { if (window !== window.top) return; const z = " + f.str() +
         "; const apply = () => { const e = document.documentElement; if (!e) return false;"
         " e.style.zoom = z === 1 ? \"\" : String(z); return true; };"
         " if (!apply()) new MutationObserver((m, o) => { if (apply()) o.disconnect(); })"
         ".observe(document, {childList: true}); })();";
}

std::string ConsoleText(const Json::Value& args) {
  std::string text;
  for (const Json::Value& arg : args) {
    if (!text.empty()) text += " ";
    if (arg.isMember("value")) {
      const Json::Value& v = arg["value"];
      text += v.isString() ? v.asString() : ProtocolClient::Serialize(v);
    } else if (arg.isMember("unserializableValue")) {
      text += arg["unserializableValue"].asString();
    } else if (arg.isMember("description")) {
      text += arg["description"].asString();
    } else {
      text += arg["type"].asString();
    }
  }
  return text;
}

TerminationStatus ToTerminationStatus(const std::string& status) {
  if (status.find("kill") != std::string::npos) return TS_PROCESS_WAS_KILLED;
  if (status.find("crash") != std::string::npos) return TS_PROCESS_CRASHED;
  return TS_ABNORMAL_TERMINATION;
}

}  // namespace

struct ChromiumInstance::Creation {
  WindowInfo window_info;
  RefPtr<Client> client;
  std::string url;
  BrowserSettings settings;
  bool popup = false;
  bool sync = false;
  std::string target_id;  // of the page made for it ("" : the launch page)
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  RefPtr<ChromiumBrowser> browser;
};

ChromiumInstance::ChromiumInstance(BridgeSource* bridge_source, ChromiumLaunchSettings settings)
    : bridge_source_(bridge_source), settings_(std::move(settings)) {
  client_ = std::make_unique<ProtocolClient>(
      [](std::function<void()> task) { return PostTask(TID_IO, std::move(task)); },
      [] { return CurrentlyOn(TID_IO); });
  TargetTracker::Options options;
  options.intercept_requests = true;
  options.prepare_page = [this](const PageInfo& page, std::function<void()> ready) {
    PreparePage(page, std::move(ready));
  };
  tracker_ = std::make_unique<TargetTracker>(client_.get(), this, options);
  ResourceJobEnvironment env;
  env.client = client_.get();
  env.streams = &streams_;
  env.allow_loopback = [this](const std::string& origin, std::function<void(bool)> then) {
    AllowLoopback(origin, std::move(then));
  };
  interceptor_ = std::make_unique<RequestInterceptor>(client_.get(), tracker_.get(), this, env);
}

ChromiumInstance::~ChromiumInstance() { Stop(); }

LaunchStatus ChromiumInstance::Start() {
  if (!streams_.Start()) return LaunchStatus::kLaunchFailed;
  LaunchStatus status = process_.Launch(settings_);
  if (status != LaunchStatus::kOk) return status;
  RegisterEventHandlers();
  client_->Start(std::make_unique<PipeTransport>(process_.TakeCommandFd(), process_.TakeReplyFd()));
  ProtocolReply version;
  if (!client_->Call("Browser.getVersion", Json::Value(), std::string(), &version, kAttachTimeoutMs)) {
    QLOG(ERROR) << "Chromium did not answer on its protocol pipe: " << settings_.binary;
    client_->Stop();
    process_.Terminate(0);
    return LaunchStatus::kRuntimeUnusable;
  }
  QLOG(INFO) << "Chromium attached: " << version.result["product"].asString()
             << (settings_.headless ? " (off-screen)" : "");
  PostTask(TID_IO, [this] { tracker_->Begin(); });
  return LaunchStatus::kOk;
}

void ChromiumInstance::Stop() {
  if (process_.running()) {
    if (client_->connected() && !CurrentlyOn(TID_IO))
      client_->Call("Browser.close", Json::Value(), std::string(), nullptr, kCloseTimeoutMs);
    if (!process_.WaitForExit(kCloseTimeoutMs)) process_.Terminate(1000);
  }
  client_->Stop();
  streams_.Stop();
  // Work already queued on the IO thread (the last events, the closed pipe)
  // still refers to this instance: let it run before the instance goes.
  if (!CurrentlyOn(TID_IO)) {
    auto drained = std::make_shared<std::promise<void>>();
    std::future<void> done = drained->get_future();
    if (PostTask(TID_IO, [drained] { drained->set_value(); }))
      done.wait_for(std::chrono::seconds(5));
  }
  std::map<int, RefPtr<ChromiumBrowser>> browsers;
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    browsers.swap(browsers_);
  }
  for (auto& [id, browser] : browsers) {
    browser->MarkClosed();
    if (browser->embedder()) browser->embedder()->Stop();
  }
}

void ChromiumInstance::RegisterEventHandlers() {
  tracker_->RegisterHandlers();
  interceptor_->RegisterHandlers();
  client_->On("Runtime.consoleAPICalled",
              [this](const std::string& s, const Json::Value& p) { OnConsoleApiCalled(s, p); });
  client_->On("Runtime.exceptionThrown",
              [this](const std::string& s, const Json::Value& p) { OnExceptionThrown(s, p); });
  client_->On("Runtime.bindingCalled",
              [this](const std::string& s, const Json::Value& p) { OnBindingCalled(s, p); });
  client_->On("Page.screencastFrame",
              [this](const std::string& s, const Json::Value& p) { OnScreencastFrame(s, p); });
  client_->OnDisconnected([this] {
    std::vector<RefPtr<ChromiumBrowser>> open;
    {
      std::lock_guard<std::mutex> lock(browsers_mutex_);
      for (auto& [id, browser] : browsers_) open.push_back(browser);
      browsers_.clear();
    }
    for (auto& browser : open) ReportClosed(browser);
  });
}

RefPtr<ChromiumBrowser> ChromiumInstance::FindBrowser(int browser_id) {
  std::lock_guard<std::mutex> lock(browsers_mutex_);
  auto it = browsers_.find(browser_id);
  return it == browsers_.end() ? nullptr : it->second;
}

RefPtr<ChromiumBrowser> ChromiumInstance::BrowserForSession(const std::string& session) {
  return FindBrowser(tracker_->BrowserForSession(session));
}

RefPtr<Frame> ChromiumInstance::MakeFrame(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame) {
  return RefPtr<Frame>(new ChromiumFrame(browser, frame.id, frame.frame_id, frame.is_main));
}

// ---- creating browsers ----

RefPtr<ChromiumBrowser> ChromiumInstance::CreateBrowser(const WindowInfo& window_info,
                                                        RefPtr<Client> client,
                                                        const std::string& url,
                                                        const BrowserSettings& settings, bool sync,
                                                        int timeout_ms) {
  auto creation = std::make_shared<Creation>();
  creation->window_info = window_info;
  creation->client = client;
  creation->url = url;
  creation->settings = settings;
  creation->sync = sync;
  if (!PostTask(TID_IO, [this, creation] { Claim(creation); })) return nullptr;
  if (!sync) return nullptr;
  std::unique_lock<std::mutex> lock(creation->mutex);
  if (!creation->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return creation->done; })) {
    QLOG(ERROR) << "Browser creation timed out";
    return nullptr;
  }
  return creation->browser;
}

void ChromiumInstance::Claim(std::shared_ptr<Creation> creation) {
  if (!launch_page_claimed_) {
    // The first browser is the page Chromium opened at launch.
    launch_page_claimed_ = true;
    for (auto it = spare_pages_.begin(); it != spare_pages_.end(); ++it) {
      if (it->is_popup) continue;
      PageInfo page = *it;
      spare_pages_.erase(it);
      Adopt(page, creation);
      return;
    }
    waiting_.push_back(creation);
    return;
  }
  Json::Value params;
  params["url"] = "about:blank";
  if (!settings_.headless) params["newWindow"] = true;
  client_->Send("Target.createTarget", params, std::string(),
                [this, creation](const ProtocolReply& reply) {
                  if (!reply.ok) {
                    QLOG(ERROR) << "New page refused: " << reply.error_message;
                    std::lock_guard<std::mutex> lock(creation->mutex);
                    creation->done = true;
                    creation->cv.notify_all();
                    return;
                  }
                  creation->target_id = reply.result["targetId"].asString();
                  for (auto it = spare_pages_.begin(); it != spare_pages_.end(); ++it) {
                    if (it->target_id != creation->target_id) continue;
                    PageInfo page = *it;
                    spare_pages_.erase(it);
                    Adopt(page, creation);
                    return;
                  }
                  waiting_.push_back(creation);
                });
}

void ChromiumInstance::PreparePage(const PageInfo& page, std::function<void()> ready) {
  if (!settings_.headless && bridge_source_ && bridge_source_->bridge())
    InstallBridge(page.session_id, std::move(ready));
  else
    ready();
}

void ChromiumInstance::InstallBridge(const std::string& session_id, std::function<void()> done) {
  std::shared_ptr<const BridgeScript> bridge = bridge_source_->bridge();
  if (!bridge) {
    done();
    return;
  }
  Json::Value binding;
  binding["name"] = bridge->binding_name();
  client_->Send("Runtime.addBinding", binding, session_id);
  Json::Value script;
  script["source"] = bridge->source();
  client_->Send("Page.addScriptToEvaluateOnNewDocument", script, session_id,
                [done](const ProtocolReply& reply) {
                  if (!reply.ok) QLOG(ERROR) << "Page bridge not installed: " << reply.error_message;
                  done();
                });
}

void ChromiumInstance::OnPageAttached(const PageInfo& page) {
  if (page.is_popup) {
    // Decided on its first document request (or its first document, for pages
    // that need none), before anything of it is shown to the user.
    return;
  }
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if ((*it)->target_id == page.target_id ||
        ((*it)->target_id.empty() && !(*it)->popup)) {
      auto creation = *it;
      waiting_.erase(it);
      Adopt(page, creation);
      return;
    }
  }
  spare_pages_.push_back(page);
}

void ChromiumInstance::Adopt(const PageInfo& page, std::shared_ptr<Creation> creation) {
  const bool windowless = settings_.headless;
  RefPtr<ChromiumBrowser> browser(new ChromiumBrowser(this, page.browser_id, page.target_id,
                                                      page.session_id, creation->client,
                                                      creation->popup, windowless));
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    browsers_[page.browser_id] = browser;
  }
  if (windowless) {
    // Nothing shows a windowless page: it behaves as focused.
    Json::Value focus;
    focus["enabled"] = true;
    client_->Send("Emulation.setFocusEmulationEnabled", focus, page.session_id);
    ResizeView(browser);
    FinishAdoption(browser, creation);
    return;
  }
  if (creation->window_info.parent_window) {
    // Finding and reparenting the window waits on X, never on the IO thread.
    WindowHandle host = creation->window_info.parent_window;
    std::string wm_class = settings_.window_class;
    pid_t pid = process_.pid();
    std::thread([this, browser, creation, host, wm_class, pid] {
      auto embedder = std::make_unique<X11Embedder>();
      RefPtr<ChromiumBrowser> weak_target = browser;
      embedder->SetDestroyedCallback([this, weak_target] {
        PostTask(TID_IO, [this, weak_target] {
          {
            std::lock_guard<std::mutex> lock(browsers_mutex_);
            browsers_.erase(weak_target->browser_id());
          }
          ReportClosed(weak_target);
        });
      });
      if (embedder->Embed(host, wm_class, pid, kEmbedTimeoutMs)) browser->set_embedder(std::move(embedder));
      PostTask(TID_IO, [this, browser, creation] { FinishAdoption(browser, creation); });
    }).detach();
    return;
  }
  FinishAdoption(browser, creation);
}

void ChromiumInstance::FinishAdoption(RefPtr<ChromiumBrowser> browser,
                                      std::shared_ptr<Creation> creation) {
  auto complete = [this, browser, creation] {
    if (!creation->url.empty()) Navigate(browser.get(), browser->target_id(), true, creation->url);
    if (creation->sync) {
      std::lock_guard<std::mutex> lock(creation->mutex);
      creation->browser = browser;
      creation->done = true;
      creation->cv.notify_all();
      return;
    }
    PostTask(TID_UI, [browser] {
      if (browser->closed()) return;
      RefPtr<Client> client = browser->GetClient();
      RefPtr<LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
      if (handler) handler->OnAfterCreated(browser);
    });
  };
  if (settings_.headless || !bridge_source_ || !bridge_source_->render_handler() || creation->popup) {
    complete();
    return;
  }
  const bool had_bridge = static_cast<bool>(bridge_source_->bridge());
  bridge_source_->EnsureBridge(browser, [this, browser, complete, had_bridge] {
    // Pages attached before the description get it now; their next document has it.
    if (!had_bridge)
      InstallBridge(browser->session_id(), complete);
    else
      complete();
  });
}

// ---- page and frame events ----

void ChromiumInstance::ReportClosed(RefPtr<ChromiumBrowser> browser) {
  if (!browser->MarkClosed()) return;
  if (browser->embedder()) {
    PostTask(TID_IO, [browser] { browser->embedder()->Stop(); });
  }
  PostTask(TID_UI, [browser] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
    if (!handler) return;
    if (browser->MarkCloseRequested()) handler->DoClose(browser);
    handler->OnBeforeClose(browser);
  });
}

void ChromiumInstance::OnPageDetached(const PageInfo& page) {
  refused_popups_.erase(page.browser_id);
  std::erase_if(spare_pages_, [&](const PageInfo& p) { return p.browser_id == page.browser_id; });
  RefPtr<ChromiumBrowser> browser;
  {
    std::lock_guard<std::mutex> lock(browsers_mutex_);
    auto it = browsers_.find(page.browser_id);
    if (it == browsers_.end()) return;
    browser = it->second;
    browsers_.erase(it);
  }
  ReportClosed(browser);
}

void ChromiumInstance::OnPageCrashed(const PageInfo& page, const std::string& status, int) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(page.browser_id);
  if (!browser) return;
  TerminationStatus termination = ToTerminationStatus(status);
  PostTask(TID_UI, [browser, termination] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<RequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
    if (handler) handler->OnRenderProcessTerminated(browser, termination);
  });
}

void ChromiumInstance::OnFrameNavigated(const FrameInfo& frame, bool error_page,
                                        const std::string& unreachable_url) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(frame.browser_id);
  if (!browser) {
    // A pop-up whose document needed no request (about:blank, data:): decided now.
    std::optional<PageInfo> page = tracker_->FindPage(frame.browser_id);
    if (page && page->is_popup && frame.is_main && RefusePopup(*page, frame.url)) {
      Json::Value close;
      close["targetId"] = frame.frame_id;
      client_->Send("Target.closeTarget", close);
    }
    return;
  }
  if (error_page)
    error_frames_.insert(frame.frame_id);
  else
    error_frames_.erase(frame.frame_id);
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  const std::string url = frame.url;
  const bool main = frame.is_main;
  PostTask(TID_UI, [browser, frame_object, url, main, error_page] {
    RefPtr<Client> client = browser->GetClient();
    if (!client || browser->closed()) return;
    if (main) {
      if (RefPtr<DisplayHandler> display = client->GetDisplayHandler())
        display->OnAddressChange(browser, frame_object, url);
    }
    if (!error_page) {
      if (RefPtr<LoadHandler> load = client->GetLoadHandler()) load->OnLoadStart(browser, frame_object);
    }
  });
  if (main) RefreshHistory(browser);
}

void ChromiumInstance::OnFrameNavigatedWithinDocument(const FrameInfo& frame) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(frame.browser_id);
  if (!browser || !frame.is_main) return;
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  std::string url = frame.url;
  PostTask(TID_UI, [browser, frame_object, url] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnAddressChange(browser, frame_object, url);
  });
  RefreshHistory(browser);
}

void ChromiumInstance::OnFrameStartedLoading(const FrameInfo& frame) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(frame.browser_id);
  if (!browser || !frame.is_main) return;
  browser->set_loading(true);
  PostTask(TID_UI, [browser] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<LoadHandler> load = client ? client->GetLoadHandler() : nullptr;
    if (load && !browser->closed())
      load->OnLoadingStateChange(browser, true, browser->CanGoBack(), browser->CanGoForward());
  });
}

void ChromiumInstance::OnFrameStoppedLoading(const FrameInfo& frame) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(frame.browser_id);
  if (!browser) return;
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  const bool main = frame.is_main;
  if (main) browser->set_loading(false);
  auto finish = [browser, frame_object, main](bool failed, int code, std::string text,
                                              std::string failed_url) {
    PostTask(TID_UI, [=] {
      RefPtr<Client> client = browser->GetClient();
      RefPtr<LoadHandler> load = client ? client->GetLoadHandler() : nullptr;
      if (!load || browser->closed()) return;
      if (failed)
        load->OnLoadError(browser, frame_object, static_cast<ErrorCode>(code), text, failed_url);
      else
        load->OnLoadEnd(browser, frame_object, 200);
      if (main) load->OnLoadingStateChange(browser, false, browser->CanGoBack(), browser->CanGoForward());
    });
  };
  if (!error_frames_.count(frame.frame_id)) {
    finish(false, 0, std::string(), std::string());
    return;
  }
  // The error page names the network error it shows.
  Json::Value params;
  params["expression"] =
      "(window.loadTimeData && loadTimeData.data_ && loadTimeData.data_.errorCode) || ''";
  params["returnByValue"] = true;
  int context = tracker_->DefaultContext(frame.frame_id);
  if (context) params["contextId"] = context;
  std::string failed_url = frame.url;
  client_->Send("Runtime.evaluate", params, frame.session_id,
                [finish, failed_url](const ProtocolReply& reply) {
                  std::string name = reply.result["result"]["value"].asString();
                  if (name.empty()) name = "ERR_FAILED";
                  finish(true, ErrorCodeFor(name), "net::" + name, failed_url);
                });
}

void ChromiumInstance::RefreshHistory(RefPtr<ChromiumBrowser> browser) {
  client_->Send("Page.getNavigationHistory", Json::Value(), browser->session_id(),
                [browser](const ProtocolReply& reply) {
                  if (!reply.ok) return;
                  int index = reply.result["currentIndex"].asInt();
                  int count = static_cast<int>(reply.result["entries"].size());
                  browser->set_history(index > 0, index + 1 < count);
                });
}

void ChromiumInstance::OnConsoleApiCalled(const std::string& session, const Json::Value& params) {
  RefPtr<ChromiumBrowser> browser = BrowserForSession(session);
  if (!browser) return;
  std::string message = ConsoleText(params["args"]);
  const Json::Value& top = params["stackTrace"]["callFrames"][0];
  std::string source = top["url"].asString();
  int line = top.isObject() ? top["lineNumber"].asInt() + 1 : 0;
  PostTask(TID_UI, [browser, message, source, line] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnConsoleMessage(browser, message, source, line);
  });
}

void ChromiumInstance::OnExceptionThrown(const std::string& session, const Json::Value& params) {
  RefPtr<ChromiumBrowser> browser = BrowserForSession(session);
  if (!browser) return;
  const Json::Value& details = params["exceptionDetails"];
  std::string description = details["exception"]["description"].asString();
  std::string message = description.substr(0, description.find('\n'));
  if (message.empty()) message = details["text"].asString();
  std::string source = details["url"].asString();
  int line = details["lineNumber"].asInt() + 1;
  int column = details["columnNumber"].asInt() + 1;
  std::string console_text = "Uncaught " + message;
  PostTask(TID_UI, [browser, console_text, source, line] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnConsoleMessage(browser, console_text, source, line);
  });
  RefPtr<RenderProcessHandler> renderer = bridge_source_ ? bridge_source_->render_handler() : nullptr;
  if (!renderer || settings_.headless) return;
  std::string frame_id = tracker_->FrameOfContext(session, details["executionContextId"].asInt());
  if (frame_id != browser->target_id()) return;  // main frame only
  std::vector<RefPtr<V8StackFrame>> frames;
  for (const Json::Value& f : details["stackTrace"]["callFrames"]) {
    frames.push_back(V8StackFrame::Create(f["functionName"].asString(), f["url"].asString(),
                                          f["lineNumber"].asInt() + 1, f["columnNumber"].asInt() + 1));
  }
  RefPtr<V8Exception> exception = V8Exception::Create(message, source, line, column);
  RefPtr<V8StackTrace> stack = V8StackTrace::Create(std::move(frames));
  PostTask(TID_RENDERER, [renderer, browser, exception, stack] {
    RefPtr<Frame> frame = browser->GetMainFrame();
    renderer->OnUncaughtException(browser, frame, V8Context::Create(browser, frame), exception, stack);
  });
}

void ChromiumInstance::OnBindingCalled(const std::string& session, const Json::Value& params) {
  std::shared_ptr<const BridgeScript> bridge = bridge_source_ ? bridge_source_->bridge() : nullptr;
  if (!bridge || params["name"].asString() != bridge->binding_name()) return;
  RefPtr<ChromiumBrowser> browser = BrowserForSession(session);
  // Only the main frame's document of a page may call (the script hides the
  // binding from every other frame; this checks again).
  if (!browser || browser->session_id() != session ||
      tracker_->FrameOfContext(session, params["executionContextId"].asInt()) != browser->target_id()) {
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

// ---- off-screen painting ----

void ChromiumInstance::ResizeView(RefPtr<ChromiumBrowser> browser) {
  RefPtr<Client> client = browser->GetClient();
  RefPtr<RenderHandler> handler = client ? client->GetRenderHandler() : nullptr;
  Rect rect{0, 0, 800, 600};
  if (handler && !handler->GetViewRect(browser, rect)) rect = Rect{0, 0, 800, 600};
  if (rect.width < 1 || rect.height < 1) return;
  Json::Value metrics;
  metrics["width"] = rect.width;
  metrics["height"] = rect.height;
  metrics["deviceScaleFactor"] = 1;
  metrics["mobile"] = false;
  client_->Send("Emulation.setDeviceMetricsOverride", metrics, browser->session_id());
  client_->Send("Page.stopScreencast", Json::Value(), browser->session_id());
  Json::Value screencast;
  screencast["format"] = "png";
  screencast["maxWidth"] = rect.width;
  screencast["maxHeight"] = rect.height;
  screencast["everyNthFrame"] = 1;
  client_->Send("Page.startScreencast", screencast, browser->session_id());
}

void ChromiumInstance::OnScreencastFrame(const std::string& session, const Json::Value& params) {
  Json::Value ack;
  ack["sessionId"] = params["sessionId"];
  client_->Send("Page.screencastFrameAck", ack, session);
  RefPtr<ChromiumBrowser> browser = BrowserForSession(session);
  if (browser) DeliverPaint(browser, params["data"].asString());
}

void ChromiumInstance::CapturePaint(RefPtr<ChromiumBrowser> browser) {
  Json::Value params;
  params["format"] = "png";
  params["fromSurface"] = true;
  client_->Send("Page.captureScreenshot", params, browser->session_id(),
                [this, browser](const ProtocolReply& reply) {
                  if (reply.ok) DeliverPaint(browser, reply.result["data"].asString());
                });
}

void ChromiumInstance::DeliverPaint(RefPtr<ChromiumBrowser> browser, std::string base64_png) {
  // Decoded on the UI thread, where the paint is delivered; the IO thread
  // stays free for requests.
  PostTask(TID_UI, [browser, data = std::move(base64_png)] {
    if (browser->closed()) return;
    RefPtr<Client> client = browser->GetClient();
    RefPtr<RenderHandler> handler = client ? client->GetRenderHandler() : nullptr;
    if (!handler) return;
    std::string png;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!Base64Decode(data, &png) || !DecodePngToBgra(png, &pixels, &width, &height)) {
      QLOG(ERROR) << "Unreadable painted frame";
      return;
    }
    handler->OnPaint(browser, PET_VIEW, {Rect{0, 0, width, height}}, pixels.data(), width, height);
  });
}

// ---- page actions ----

void ChromiumInstance::Navigate(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                                const std::string& url) {
  Json::Value params;
  params["url"] = url;
  std::string session = browser->session_id();
  if (!main) {
    params["frameId"] = frame_id;
    if (auto frame = tracker_->FindFrame(frame_id)) session = frame->session_id;
  }
  client_->Send("Page.navigate", params, session, [url](const ProtocolReply& reply) {
    if (!reply.ok) QLOG(WARNING) << "Navigation to " << url << " refused: " << reply.error_message;
  });
}

void ChromiumInstance::LoadString(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                                  const std::string& html, const std::string& url) {
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
    {
      std::lock_guard<std::mutex> lock(strings_mutex_);
      string_documents_[frame_id] = {url, html};
    }
    Navigate(browser, frame_id, main, url);
    return;
  }
  Json::Value params;
  params["frameId"] = frame_id;
  params["html"] = html;
  client_->Send("Page.setDocumentContent", params, browser->session_id());
}

bool ChromiumInstance::TakeStringDocument(const std::string& frame_id, const std::string& url,
                                          std::string* html) {
  std::lock_guard<std::mutex> lock(strings_mutex_);
  auto it = string_documents_.find(frame_id);
  if (it == string_documents_.end() ||
      WithoutTrailingSlash(it->second.first) != WithoutTrailingSlash(url))
    return false;
  *html = std::move(it->second.second);
  string_documents_.erase(it);
  return true;
}

void ChromiumInstance::Evaluate(ChromiumBrowser* browser, const std::string& frame_id,
                                const std::string& code) {
  Json::Value params;
  params["expression"] = code;
  std::string session = browser->session_id();
  if (auto frame = tracker_->FindFrame(frame_id)) session = frame->session_id;
  int context = tracker_->DefaultContext(frame_id);
  if (context)
    params["contextId"] = context;
  else if (frame_id != browser->target_id())
    return;  // a sub-frame without a document yet
  client_->Send("Runtime.evaluate", params, session);
}

void ChromiumInstance::RequestClose(RefPtr<ChromiumBrowser> browser, bool force) {
  if (browser->closed()) return;
  auto close = [this, browser](bool run_unload) {
    if (run_unload) {
      client_->Send("Page.close", Json::Value(), browser->session_id());
    } else {
      Json::Value params;
      params["targetId"] = browser->target_id();
      client_->Send("Target.closeTarget", params);
    }
  };
  if (force) {
    close(false);
    return;
  }
  PostTask(TID_UI, [browser, close] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
    // DoClose returning true means the application closes the window itself.
    if (handler && browser->MarkCloseRequested() && handler->DoClose(browser)) return;
    close(true);
  });
}

void ChromiumInstance::ApplyZoom(ChromiumBrowser* browser, double factor) {
  // No browser-level zoom exists in the protocol: the root element's CSS zoom,
  // set for every new document and for the current one.
  std::string session = browser->session_id();
  if (!browser->zoom_script().empty()) {
    Json::Value remove;
    remove["identifier"] = browser->zoom_script();
    client_->Send("Page.removeScriptToEvaluateOnNewDocument", remove, session);
  }
  Json::Value add;
  add["source"] = ZoomScript(factor);
  RefPtr<ChromiumBrowser> keep(browser);
  client_->Send("Page.addScriptToEvaluateOnNewDocument", add, session,
                [keep](const ProtocolReply& reply) {
                  if (reply.ok) keep->set_zoom_script(reply.result["identifier"].asString());
                });
  Evaluate(browser, browser->target_id(), ZoomScript(factor));
}

void ChromiumInstance::ShowDevTools(ChromiumBrowser* browser) {
  if (!settings_.open_remote_debugging_port) {
    QLOG(WARNING) << "Developer tools need the remote-debugging port (developer mode)";
    return;
  }
  std::ifstream file(settings_.user_data_dir + "/DevToolsActivePort");
  std::string port;
  if (!std::getline(file, port) || port.empty()) {
    QLOG(WARNING) << "Remote-debugging port not known yet";
    return;
  }
  Json::Value params;
  params["url"] = "http://127.0.0.1:" + port + "/devtools/inspector.html?ws=127.0.0.1:" + port +
                  "/devtools/page/" + browser->target_id();
  params["newWindow"] = true;
  client_->Send("Target.createTarget", params);
}

// ---- interception decisions ----

bool ChromiumInstance::RefusePopup(const PageInfo& page, const std::string& url) {
  if (refused_popups_.count(page.browser_id)) return true;
  if (FindBrowser(page.browser_id)) return false;  // decided and allowed
  RefPtr<ChromiumBrowser> opener;
  if (auto opener_page = tracker_->FindPageByTarget(page.opener_target_id))
    opener = FindBrowser(opener_page->browser_id);
  auto creation = std::make_shared<Creation>();
  creation->popup = true;
  if (opener) {
    creation->client = opener->GetClient();
    RefPtr<LifeSpanHandler> handler =
        creation->client ? creation->client->GetLifeSpanHandler() : nullptr;
    bool no_javascript_access = false;
    if (handler && handler->OnBeforePopup(opener, opener->GetMainFrame(), url, std::string(),
                                          WOD_NEW_FOREGROUND_TAB, false, PopupFeatures(),
                                          creation->window_info, creation->client,
                                          creation->settings, &no_javascript_access)) {
      refused_popups_.insert(page.browser_id);
      return true;
    }
  }
  Adopt(page, creation);
  return false;
}

void ChromiumInstance::BeforeBrowse(const FrameInfo& frame, RefPtr<Request> request,
                                    bool is_redirect, std::function<void(bool cancel)> done) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(frame.browser_id);
  RefPtr<Client> client = browser ? browser->GetClient() : nullptr;
  if (!client) {
    done(false);
    return;
  }
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  if (!PostTask(TID_UI, [browser, client, frame_object, request, is_redirect, done] {
        RefPtr<RequestHandler> handler = client->GetRequestHandler();
        done(handler ? handler->OnBeforeBrowse(browser, frame_object, request, is_redirect) : false);
      }))
    done(false);
}

RefPtr<ResourceHandler> ChromiumInstance::GetResourceHandler(const FrameInfo& frame,
                                                             RefPtr<Request> request) {
  RefPtr<ChromiumBrowser> browser = FindBrowser(frame.browser_id);
  RefPtr<Client> client = browser ? browser->GetClient() : nullptr;
  RefPtr<RequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  if (!handler) return nullptr;
  return handler->GetResourceHandler(browser, MakeFrame(browser, frame), request);
}

bool ChromiumInstance::IsCrossOriginAllowed(const std::string& source_origin,
                                            const std::string& target_url) {
  return framework::IsCrossOriginAllowed(source_origin, target_url);
}

void ChromiumInstance::AllowLoopback(const std::string& origin, std::function<void(bool)> then) {
  if (origin.empty()) {
    then(false);
    return;
  }
  if (granted_origins_.count(origin)) {
    then(true);
    return;
  }
  auto& queue = granting_[origin];
  queue.push_back(std::move(then));
  if (queue.size() > 1) return;  // a grant for this origin is on its way
  Json::Value params;
  params["origin"] = origin;
  params["permissions"].append("localNetwork");
  params["permissions"].append("loopbackNetwork");
  client_->Send("Browser.grantPermissions", params, std::string(),
                [this, origin](const ProtocolReply& reply) {
                  if (!reply.ok)
                    QLOG(WARNING) << "Local network permission not granted to " << origin << ": "
                                  << reply.error_message;
                  granted_origins_.insert(origin);
                  auto waiting = std::move(granting_[origin]);
                  granting_.erase(origin);
                  for (auto& next : waiting) next(true);
                });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
