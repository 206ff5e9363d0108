// The test double of the browser framework layer.
//
// Constructing a FrameworkDouble installs it as the layer's implementation
// and starts the named threads for real (the constructing thread becomes the
// UI thread); destroying it stops them and uninstalls it. It records what the
// shell asks of browsers (calls()), and lets a test play the framework's
// part: create browsers and frames, deliver callbacks, process messages and
// requests on the threads the framework uses, and call page-bridge functions.
//
// Every wait has a deadline (10 s unless given).
#ifndef QUORL_TESTS_FRAMEWORK_DOUBLE_FRAMEWORK_DOUBLE_H_
#define QUORL_TESTS_FRAMEWORK_DOUBLE_FRAMEWORK_DOUBLE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/app.h"
#include "shell/framework/backend.h"
#include "shell/framework/command_line.h"
#include "shell/framework/request.h"
#include "shell/framework/settings.h"
#include "shell/framework/task.h"
#include "shell/framework/v8_context.h"
#include "shell/framework/v8_value.h"
#include "tests/framework_double/call_log.h"
#include "tests/framework_double/double_browser.h"
#include "tests/framework_double/request_runner.h"

namespace quorl_authoring_tool_shell::framework_double {

using framework::App;
using framework::ThreadId;
using framework::V8Context;
using framework::V8StackTrace;
using framework::V8Value;
using framework::V8ValueList;

constexpr std::chrono::milliseconds kDefaultDeadline = std::chrono::seconds(10);

// The outcome of a page-bridge function call.
struct ScriptCallResult {
  bool found = false;    // the object and function exist on the context's global
  bool handled = false;  // what the handler's Execute returned
  RefPtr<V8Value> retval;
  std::string exception;
};

class FrameworkDouble : public framework::Backend {
 public:
  FrameworkDouble();
  ~FrameworkDouble() override;
  FrameworkDouble(const FrameworkDouble&) = delete;
  FrameworkDouble& operator=(const FrameworkDouble&) = delete;

  // Backend. Initialize records its arguments, collects the app's switches
  // and, when the app has a render-process handler, tells it the renderer
  // thread started (on that thread). Created browsers get OnAfterCreated on
  // the UI thread.
  bool CheckRuntime(const framework::Settings& settings, std::string* problem) override;
  bool Initialize(const framework::MainArgs& args, const framework::Settings& settings,
                  RefPtr<App> app) override;
  void Shutdown() override;
  bool CreateBrowser(const framework::WindowInfo& windowInfo, RefPtr<Client> client, const std::string& url,
                     const framework::BrowserSettings& settings) override;
  RefPtr<Browser> CreateBrowserSync(const framework::WindowInfo& windowInfo, RefPtr<Client> client,
                                    const std::string& url, const framework::BrowserSettings& settings) override;

  // What the shell handed to the framework.
  bool initialized() const { return initialized_; }
  bool shut_down() const { return shutDown_; }
  const framework::Settings& settings() const { return settings_; }
  RefPtr<App> app() const { return app_; }
  // The switches the app added in OnBeforeCommandLineProcessing.
  RefPtr<framework::CommandLine> command_line() const { return commandLine_; }
  void SetRuntimeAvailable(bool available, const std::string& problem = std::string());

  // Browsers. AddBrowser makes one without any callback; the main frame has
  // the given URL.
  RefPtr<DoubleBrowser> AddBrowser(RefPtr<Client> client, const std::string& url = std::string(),
                                   bool popup = false,
                                   const framework::WindowInfo& windowInfo = framework::WindowInfo());
  std::vector<RefPtr<DoubleBrowser>> browsers() const;
  RefPtr<DoubleBrowser> browser(int id) const;

  CallLog& calls() { return calls_; }

  // Runs the function on the named thread and waits for it; inline when
  // already there. False when the thread is not running or at the deadline.
  bool RunOn(ThreadId thread, const std::function<void()>& function,
             std::chrono::milliseconds deadline = kDefaultDeadline);
  // On the UI thread: runs UI tasks as they fall due until the predicate
  // holds; false at the deadline.
  bool PumpUiUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDefaultDeadline);
  // Wakes PumpUiUntil to check its predicate again.
  void Notify();

  // The framework's part in a browser's life: OnAfterCreated, and closing
  // (DoClose unless forced; when it returns false, OnBeforeClose), on the UI
  // thread. Close returns false when DoClose kept the browser open.
  bool NotifyAfterCreated(RefPtr<DoubleBrowser> browser);
  bool Close(RefPtr<DoubleBrowser> browser, bool force = false);

  // Process messages, as a copy, on the thread the framework uses:
  // from the page bridge to the client (UI thread, source PID_RENDERER),
  // from the browser side to the render-process handler (renderer thread).
  // Return what the receiver returned (false when there is none).
  bool DeliverToClient(RefPtr<DoubleBrowser> browser, RefPtr<ProcessMessage> message);
  bool DeliverToRenderer(RefPtr<DoubleBrowser> browser, RefPtr<ProcessMessage> message);
  // When on, SendProcessMessage also delivers: to PID_BROWSER as
  // DeliverToClient, to PID_RENDERER as DeliverToRenderer (asynchronously,
  // as in the program). Off by default: messages are only recorded.
  void SetRouteMessages(bool route) { routeMessages_ = route; }

  // A request of the frame: GetResourceHandler on the IO thread, then the
  // handler is driven to completion. handled is false when no handler was given.
  RequestResult DeliverRequest(RefPtr<DoubleBrowser> browser, RefPtr<Frame> frame, RefPtr<Request> request,
                               const RequestOptions& options = {});

  // The page bridge: a context for the frame's document, given to the app's
  // render-process handler's OnContextCreated on the renderer thread; its
  // global object then holds what the handler defined.
  RefPtr<V8Context> CreateScriptContext(RefPtr<DoubleBrowser> browser, RefPtr<Frame> frame);
  // Calls global[objectName][functionName](arguments) of the context the way
  // the page bridge does: on the renderer thread, with the context entered
  // and stack as the page's stack.
  ScriptCallResult CallScriptFunction(RefPtr<V8Context> context, const std::string& objectName,
                                      const std::string& functionName, const V8ValueList& arguments,
                                      RefPtr<V8StackTrace> stack = nullptr);

 private:
  void Route(RefPtr<DoubleBrowser> browser, ProcessId target, RefPtr<ProcessMessage> message);

  CallLog calls_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::vector<RefPtr<DoubleBrowser>> browsers_;
  int nextBrowserId_ = 1;
  std::atomic<int64_t> nextFrameId_{1};
  std::atomic<bool> routeMessages_{false};
  bool runtimeAvailable_ = true;
  std::string runtimeProblem_;
  bool initialized_ = false;
  bool shutDown_ = false;
  framework::Settings settings_;
  RefPtr<App> app_;
  RefPtr<framework::CommandLine> commandLine_;
};

}  // namespace quorl_authoring_tool_shell::framework_double

#endif  // QUORL_TESTS_FRAMEWORK_DOUBLE_FRAMEWORK_DOUBLE_H_
