/*
 * Stands in for the framework backend in tests. The constructor starts the task threads, sends
 * UI-task wakeups to Notify and registers the object as the backend; the destructor undoes these
 * steps and marks every browser closed. Tests create browsers through AddBrowser or the
 * CreateBrowser calls, then drive the shell's handlers on the matching thread through RunOn:
 * lifespan and client messages on UI, resource-handler lookup on IO, and render-process callbacks
 * and script calls on the renderer thread. PumpUiUntil lets a test already on the UI thread run
 * queued UI tasks until a condition holds. Browsers and CreateBrowser all log into one CallLog,
 * calls_.
 */
#include "tests/framework_double/framework_double.h"

#include <algorithm>
#include <memory>

namespace quorl_authoring_tool_shell::framework_double {

using framework::CurrentlyOn;
using framework::PostTask;
using framework::TID_IO;
using framework::TID_RENDERER;
using framework::TID_UI;

FrameworkDouble::FrameworkDouble() {
  framework::StartTaskThreads();
  // The wakeup callback ends PumpUiUntil's sleep through Notify.
  framework::SetUiTaskWakeup([this] { Notify(); });
  framework::SetBackend(this);
}

FrameworkDouble::~FrameworkDouble() {
  // The wakeup, which captures this, is cleared before anything else. The backend is reset only if
  // it still points at this double.
  framework::SetUiTaskWakeup(nullptr);
  framework::StopTaskThreads();
  if (framework::GetBackend() == this) framework::SetBackend(nullptr);
  std::vector<RefPtr<DoubleBrowser>> browsers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is swapped out under the lock and the browsers are marked closed outside it, so any
    // reference still held refuses SendProcessMessage.
    browsers.swap(browsers_);
  }
  for (auto& browser : browsers) browser->MarkClosed();
}

bool FrameworkDouble::CheckRuntime(const framework::Settings& settings, std::string* problem) {
  std::lock_guard<std::mutex> lock(mutex_);
  // problem is written only on failure, and only when it is non-null.
  if (!runtimeAvailable_ && problem) *problem = runtimeProblem_;
  return runtimeAvailable_;
}

void FrameworkDouble::SetRuntimeAvailable(bool available, const std::string& problem) {
  std::lock_guard<std::mutex> lock(mutex_);
  runtimeAvailable_ = available;
  runtimeProblem_ = problem;
}

bool FrameworkDouble::Initialize(const framework::MainArgs& args, const framework::Settings& settings,
                                 RefPtr<App> app) {
  settings_ = settings;
  // Route, DeliverToRenderer and CreateScriptContext read app_; without it, renderer-side delivery
  // does nothing.
  app_ = app;
  commandLine_ = framework::CommandLine::Create();
  if (app) {
    app->OnBeforeCommandLineProcessing(std::string(), commandLine_);
    if (RefPtr<framework::RenderProcessHandler> handler = app->GetRenderProcessHandler()) {
      // Both render callbacks run in order on the renderer thread, and Initialize waits for them
      // through RunOn.
      RunOn(TID_RENDERER, [handler] {
        handler->OnRenderThreadCreated();
        handler->OnWebKitInitialized();
      });
    }
  }
  initialized_ = true;
  return true;
}

// Only sets the flag; the task threads keep running until destruction.
void FrameworkDouble::Shutdown() { shutDown_ = true; }

RefPtr<DoubleBrowser> FrameworkDouble::AddBrowser(RefPtr<Client> client, const std::string& url, bool popup,
                                                  const framework::WindowInfo& windowInfo) {
  int id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = nextBrowserId_++;
  }
  RefPtr<DoubleBrowser> browser(new DoubleBrowser(
      id, std::move(client), windowInfo, popup, &calls_, [this] { return nextFrameId_++; },
      [this](RefPtr<DoubleBrowser> b, ProcessId target, RefPtr<ProcessMessage> message) {
        Route(std::move(b), target, std::move(message));
      }));
  // The URL is set before the browser is listed, so HasDocument is already true for a non-empty
  // url.
  browser->main_frame()->SetURL(url);
  std::lock_guard<std::mutex> lock(mutex_);
  browsers_.push_back(browser);
  return browser;
}

std::vector<RefPtr<DoubleBrowser>> FrameworkDouble::browsers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return browsers_;
}

RefPtr<DoubleBrowser> FrameworkDouble::browser(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& b : browsers_) {
    if (b->GetIdentifier() == id) return b;
  }
  return nullptr;
}

bool FrameworkDouble::CreateBrowser(const framework::WindowInfo& windowInfo, RefPtr<Client> client,
                                    const std::string& url, const framework::BrowserSettings& settings) {
  RefPtr<DoubleBrowser> browser = AddBrowser(client, url, false, windowInfo);
  RecordedCall call;
  call.what = "CreateBrowser";
  call.browser_id = browser->GetIdentifier();
  call.text = url;
  calls_.Record(call);
  // OnAfterCreated is posted rather than run here, so the result only says whether the post
  // succeeded.
  return PostTask(TID_UI, [this, browser] { NotifyAfterCreated(browser); });
}

RefPtr<Browser> FrameworkDouble::CreateBrowserSync(const framework::WindowInfo& windowInfo, RefPtr<Client> client,
                                                   const std::string& url,
                                                   const framework::BrowserSettings& settings) {
  RefPtr<DoubleBrowser> browser = AddBrowser(client, url, false, windowInfo);
  RecordedCall call;
  call.what = "CreateBrowser";
  call.browser_id = browser->GetIdentifier();
  call.text = url;
  // flag marks the synchronous create in the log.
  call.flag = true;
  calls_.Record(call);
  // Returns null if OnAfterCreated did not finish within RunOn's deadline. The browser stays
  // listed either way.
  if (!NotifyAfterCreated(browser)) return nullptr;
  return browser;
}

bool FrameworkDouble::RunOn(ThreadId thread, const std::function<void()>& function,
                            std::chrono::milliseconds deadline) {
  // Already on the target thread, the function runs inline: posting and then waiting here would
  // block the very thread that must run it.
  if (CurrentlyOn(thread)) {
    function();
    return true;
  }
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  // Done is shared, so a task finishing after the deadline still has a live flag to set. The
  // function is copied into the task because the caller's reference may be gone by then.
  auto done = std::make_shared<Done>();
  std::function<void()> copy = function;
  if (!PostTask(thread, [done, copy] {
        copy();
        std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
      })) {
    return false;
  }
  std::unique_lock<std::mutex> lock(done->mutex);
  // A false result means the deadline passed; the task may still run later.
  return done->cv.wait_for(lock, deadline, [&] { return done->done; });
}

bool FrameworkDouble::PumpUiUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  // Usable only on the UI thread; anywhere else it returns false at once.
  if (!CurrentlyOn(TID_UI)) return false;
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int64_t next = -1;
    framework::RunPendingUiTasks(&next);
    if (done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // Sleeps until a UI task is posted or falls due, or Notify; at most a
    // short slice, so conditions changed by other threads are seen too.
    auto wait = std::chrono::milliseconds(20);
    // A non-negative next is taken as milliseconds until a UI task falls due. With next 5 and 100
    // ms left, the sleep is min(20, 5, 100) = 5 ms.
    if (next >= 0) wait = std::min(wait, std::chrono::milliseconds(next));
    wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, wait, [&] { return woken_; });
    // Resetting woken_ means each Notify ends at most one sleep.
    woken_ = false;
  }
}

void FrameworkDouble::Notify() {
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  wake_.notify_all();
}

bool FrameworkDouble::NotifyAfterCreated(RefPtr<DoubleBrowser> browser) {
  // Without a client or lifespan handler nothing is called, but the result still reports whether
  // RunOn finished.
  return RunOn(TID_UI, [browser] {
    RefPtr<Client> client = browser->client();
    if (!client) return;
    if (RefPtr<framework::LifeSpanHandler> handler = client->GetLifeSpanHandler()) handler->OnAfterCreated(browser);
  });
}

bool FrameworkDouble::Close(RefPtr<DoubleBrowser> browser, bool force) {
  bool closed = false;
  // Unless forced, a DoClose that returns true keeps the browser open and unmarked; without a
  // handler the browser simply closes. closed also stays false if RunOn did not finish.
  RunOn(TID_UI, [&closed, browser, force] {
    RefPtr<Client> client = browser->client();
    RefPtr<framework::LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
    bool keepOpen = !force && handler && handler->DoClose(browser);
    if (keepOpen) return;
    if (handler) handler->OnBeforeClose(browser);
    browser->MarkClosed();
    closed = true;
  });
  return closed;
}

bool FrameworkDouble::DeliverToClient(RefPtr<DoubleBrowser> browser, RefPtr<ProcessMessage> message) {
  if (!browser || !message) return false;
  RefPtr<ProcessMessage> copy = message->Copy();
  bool handled = false;
  RunOn(TID_UI, [&handled, browser, copy] {
    if (RefPtr<Client> client = browser->client()) {
      // The client gets its own copy, with PID_RENDERER as the sender, as if the renderer had sent
      // it.
      handled = client->OnProcessMessageReceived(browser, framework::PID_RENDERER, copy);
    }
  });
  return handled;
}

bool FrameworkDouble::DeliverToRenderer(RefPtr<DoubleBrowser> browser, RefPtr<ProcessMessage> message) {
  // Without a browser, message, app or render handler, this returns false and nothing runs.
  if (!browser || !message || !app_) return false;
  RefPtr<framework::RenderProcessHandler> handler = app_->GetRenderProcessHandler();
  if (!handler) return false;
  RefPtr<ProcessMessage> copy = message->Copy();
  bool handled = false;
  RunOn(TID_RENDERER, [&handled, handler, browser, copy] {
    handled = handler->OnProcessMessageReceived(browser, framework::PID_BROWSER, copy);
  });
  return handled;
}

void FrameworkDouble::Route(RefPtr<DoubleBrowser> browser, ProcessId target, RefPtr<ProcessMessage> message) {
  // When routeMessages_ is false, SendProcessMessage only logs the message.
  if (!routeMessages_) return;
  // Delivery is posted, not waited for, so the sender returns before the receiver runs.
  // PID_BROWSER goes to the client on UI; any other target goes to the render handler.
  if (target == framework::PID_BROWSER) {
    PostTask(TID_UI, [browser, message] {
      if (RefPtr<Client> client = browser->client()) {
        client->OnProcessMessageReceived(browser, framework::PID_RENDERER, message);
      }
    });
  } else if (app_) {
    if (RefPtr<framework::RenderProcessHandler> handler = app_->GetRenderProcessHandler()) {
      PostTask(TID_RENDERER, [handler, browser, message] {
        handler->OnProcessMessageReceived(browser, framework::PID_BROWSER, message);
      });
    }
  }
}

RequestResult FrameworkDouble::DeliverRequest(RefPtr<DoubleBrowser> browser, RefPtr<Frame> frame,
                                              RefPtr<Request> request, const RequestOptions& options) {
  RefPtr<framework::ResourceHandler> handler;
  // The lookup runs on IO within options.deadline. If it times out or finds no handler, the result
  // is a default one with finished telling whether the lookup ran.
  bool ran = RunOn(
      TID_IO,
      [&handler, browser, frame, request] {
        RefPtr<Client> client = browser->client();
        RefPtr<framework::RequestHandler> requestHandler = client ? client->GetRequestHandler() : nullptr;
        if (requestHandler) handler = requestHandler->GetResourceHandler(browser, frame, request);
      },
      options.deadline);
  if (!ran || !handler) {
    RequestResult result;
    result.finished = ran;
    return result;
  }
  return RunResourceHandler(handler, request, options);
}

RefPtr<V8Context> FrameworkDouble::CreateScriptContext(RefPtr<DoubleBrowser> browser, RefPtr<Frame> frame) {
  // The context is made on the caller's thread and OnContextCreated runs on the renderer thread.
  // Without an app or handler, the context is still returned.
  RefPtr<V8Context> context = V8Context::Create(browser, frame);
  RefPtr<framework::RenderProcessHandler> handler = app_ ? app_->GetRenderProcessHandler() : nullptr;
  if (handler) {
    RunOn(TID_RENDERER, [handler, browser, frame, context] { handler->OnContextCreated(browser, frame, context); });
  }
  return context;
}

ScriptCallResult FrameworkDouble::CallScriptFunction(RefPtr<V8Context> context, const std::string& objectName,
                                                     const std::string& functionName,
                                                     const V8ValueList& arguments, RefPtr<V8StackTrace> stack) {
  ScriptCallResult result;
  RunOn(TID_RENDERER, [&result, context, objectName, functionName, arguments, stack] {
    // objectName is read from the context's global and functionName from that object. If either is
    // missing or not a function, found stays false and nothing runs.
    RefPtr<V8Value> object = context->GetGlobal()->GetValue(objectName);
    RefPtr<V8Value> function = object ? object->GetValue(functionName) : nullptr;
    if (!function || !function->IsFunction()) return;
    result.found = true;
    // The scope, with the given stack, is held for the whole Execute call.
    framework::V8ContextScope scope(context, stack);
    result.handled =
        function->GetFunctionHandler()->Execute(functionName, object, arguments, result.retval, result.exception);
  });
  return result;
}

}  // namespace quorl_authoring_tool_shell::framework_double
