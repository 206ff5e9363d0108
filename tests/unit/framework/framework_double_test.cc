/*
 * Drives the framework test double through the public framework API: browser creation and closing
 * through a client's life span handler, the ordered log of host calls, routing of requests to a
 * frame's resource handler, and a page-bridge round trip. TestClient and TestBridgeApp record a
 * callback only when CurrentlyOn confirms the expected thread, so a wrong-thread delivery shows up
 * as a missing entry. The fixture's FrameworkDouble supplies the threads and recordings each test
 * reads back. PageBridgeRoundTrip calls Initialize first and Shutdown last.
 */
#include "tests/framework_double/framework_double.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "shell/framework/browser_host.h"
#include "shell/framework/client.h"
#include "shell/framework/process.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

using framework_double::FrameworkDouble;
using framework_double::MakeRequest;
using framework_double::RecordedCall;

// Answers every request of a named frame with its frame name; remembers on
// which thread and for which browser each callback came.
class TestClient : public Client, public LifeSpanHandler, public RequestHandler {
 public:
  RefPtr<LifeSpanHandler> GetLifeSpanHandler() override { return this; }
  RefPtr<RequestHandler> GetRequestHandler() override { return this; }

  void OnAfterCreated(RefPtr<Browser> browser) override {
    // Identifiers are pushed only on the UI thread. The order 1, 2 checked later depends on this
    // list.
    if (CurrentlyOn(TID_UI)) created.push_back(browser->GetIdentifier());
  }
  // Returning true keeps the browser open: Close then returns false and OnBeforeClose is not
  // reached.
  bool DoClose(RefPtr<Browser> browser) override { return keepOpen; }
  void OnBeforeClose(RefPtr<Browser> browser) override { ++beforeClose; }

  RefPtr<ResourceHandler> GetResourceHandler(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                             RefPtr<Request> request) override {
    // Unnamed frames, such as the main frame, get no handler. For a named frame, the body is the
    // frame name and the method, for example "preview POST".
    if (!CurrentlyOn(TID_IO) || frame->GetName().empty()) return nullptr;
    return RefPtr<ResourceHandler>(new NameHandler(frame->GetName() + " " + request->GetMethod()));
  }

  bool OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId source, RefPtr<ProcessMessage> message) override {
    // Only renderer-sourced messages seen on the UI thread are kept. Each is stored in its debug
    // form: the name followed by its arguments, as in send["hi"].
    if (!CurrentlyOn(TID_UI) || source != PID_RENDERER) return false;
    received.push_back(message->ToDebugString());
    return true;
  }

  std::vector<int> created;
  bool keepOpen = false;
  int beforeClose = 0;
  std::vector<std::string> received;

 private:
  class NameHandler : public ResourceHandler {
   public:
    explicit NameHandler(std::string body) : body_(std::move(body)) {}
    bool ProcessRequest(RefPtr<Request>, RefPtr<Callback> callback) override {
      callback->Continue();
      return true;
    }
    void GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string&) override {
      response->SetStatus(200);
      length = static_cast<int64_t>(body_.size());
    }
    bool ReadResponse(void* out, int toRead, int& read, RefPtr<Callback>) override {
      // At most the bytes still left are copied. Once offset_ reaches the end, read is 0 and
      // returning false ends the body.
      read = std::min<int>(toRead, static_cast<int>(body_.size() - offset_));
      std::memcpy(out, body_.data() + offset_, static_cast<size_t>(read));
      offset_ += static_cast<size_t>(read);
      return read > 0;
    }
    void Cancel() override {}

   private:
    std::string body_;
    size_t offset_ = 0;
  };
};

// Defines window.testBridge with one property and one checked function that
// sends the given text to the browser side.
class TestBridgeApp : public App, public RenderProcessHandler, public V8Handler {
 public:
  void OnBeforeCommandLineProcessing(const std::string& type, RefPtr<CommandLine> line) override {
    line->AppendSwitchWithValue("proxy-server", "http://proxy:8080");
    line->AppendSwitch("disable-gpu");
  }
  RefPtr<RenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnRenderThreadCreated() override { startedOnRenderer = CurrentlyOn(TID_RENDERER); }
  void OnContextCreated(RefPtr<Browser>, RefPtr<Frame> frame, RefPtr<V8Context> context) override {
    // Only a main-frame context on the renderer thread gets window.testBridge.
    if (!CurrentlyOn(TID_RENDERER) || !frame->IsMain()) return;
    RefPtr<V8Value> object = V8Value::CreateObject();
    object->SetValue("version", V8Value::CreateString("1.0.0.0"));
    object->SetValue("send", V8Value::CreateFunction("send", this));
    context->GetGlobal()->SetValue("testBridge", object);
  }
  bool OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId source, RefPtr<ProcessMessage> message) override {
    if (!CurrentlyOn(TID_RENDERER) || source != PID_BROWSER) return false;
    // The message name becomes the argument of a page call: requestClose turns into
    // got('requestClose').
    browser->GetMainFrame()->ExecuteJavaScript("got('" + message->GetName() + "')", "about:blank", 0);
    return true;
  }
  std::optional<V8ArgumentRule> GetArgumentRule(const std::string& name) override {
    // Every function name gets the same rule: exactly one argument, a non-empty string.
    return V8ArgumentRule{1, {V8ArgumentKind::kNonEmptyString}, "bad arguments"};
  }
  bool Execute(const std::string& name, RefPtr<V8Value>, const V8ValueList& args, RefPtr<V8Value>& retval,
               std::string& exception) override {
    RefPtr<V8Context> context = V8Context::GetCurrentContext();
    RefPtr<V8StackTrace> stack = V8StackTrace::GetCurrent(20);
    // stackDepth is -1 when no stack trace is current, and stays -2 if Execute never ran.
    stackDepth = stack ? stack->GetFrameCount() : -1;
    // A bad argument is still handled (true), but with exception text and a false result. No
    // message is sent.
    if (!ArgumentsMatchRule(*GetArgumentRule(name), args)) {
      exception = "bad arguments";
      retval = V8Value::CreateBool(false);
      return true;
    }
    RefPtr<ProcessMessage> message = ProcessMessage::Create(name);
    message->GetArgumentList()->SetString(0, args[0]->GetStringValue());
    context->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
    retval = V8Value::CreateBool(true);
    return true;
  }
  std::atomic<bool> startedOnRenderer{false};
  int stackDepth = -2;
};

class FrameworkDoubleTest : public ::testing::Test {
 protected:
  FrameworkDouble double_;
  RefPtr<TestClient> client_ = MakeRef<TestClient>();
};

TEST_F(FrameworkDoubleTest, CreatesBrowsersAndRunsTheirLifeSpan) {
  WindowInfo window;
  // The parent handle 0x42 is expected back as the browser's parent_window.
  window.SetAsChild(0x42, Rect{0, 30, 800, 600});
  ASSERT_TRUE(BrowserHost::CreateBrowser(window, client_, "https://app.example/", BrowserSettings()));
  // CreateBrowser reports creation later, so the UI queue is pumped until OnAfterCreated arrives.
  // CreateBrowserSync returns only after its creation, which is why the list already holds 2.
  ASSERT_TRUE(double_.PumpUiUntil([&] { return client_->created.size() == 1; }));
  RefPtr<Browser> sync = BrowserHost::CreateBrowserSync(WindowInfo(), client_, "about:blank", BrowserSettings());
  ASSERT_TRUE(sync);
  EXPECT_EQ(client_->created, (std::vector<int>{1, 2}));
  auto browser = double_.browser(1);
  EXPECT_EQ(browser->window_info().parent_window, 0x42u);
  EXPECT_EQ(browser->GetMainFrame()->GetURL(), "https://app.example/");
  EXPECT_EQ(double_.calls().Count("CreateBrowser"), 2u);

  client_->keepOpen = true;
  // Close asks DoClose first: it is refused while keepOpen holds, and only a granted close runs
  // OnBeforeClose.
  EXPECT_FALSE(double_.Close(browser));
  EXPECT_EQ(client_->beforeClose, 0);
  client_->keepOpen = false;
  EXPECT_TRUE(double_.Close(browser));
  EXPECT_EQ(client_->beforeClose, 1);
  // A closed browser can no longer send process messages.
  EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, ProcessMessage::Create("late")));
}

TEST_F(FrameworkDoubleTest, RecordsHostCallsInOrder) {
  auto browser = double_.AddBrowser(client_, "https://app.example/");
  RefPtr<BrowserHost> host = browser->GetHost();
  host->SetZoomLevel(1.5);
  host->SendMouseClickEvent(MouseEvent{10, 20, EVENTFLAG_SHIFT_DOWN}, MBT_RIGHT, true, 2);
  browser->GetMainFrame()->ExecuteJavaScript("run()", "https://app.example/", 3);
  host->CloseBrowser(false);
  std::vector<RecordedCall> calls = double_.calls().Calls();
  // The four host and frame calls must be recorded in the order they were made, with their
  // arguments.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].what, "SetZoomLevel");
  EXPECT_EQ(host->GetZoomLevel(), 1.5);
  EXPECT_EQ(calls[1].what, "SendMouseClickEvent");
  EXPECT_EQ(calls[1].mouse.x, 10);
  EXPECT_EQ(calls[1].mouse.modifiers, EVENTFLAG_SHIFT_DOWN);
  EXPECT_EQ(calls[1].button, MBT_RIGHT);
  EXPECT_TRUE(calls[1].flag);
  EXPECT_EQ(calls[1].click_count, 2);
  EXPECT_EQ(calls[2].text, "run()");
  EXPECT_EQ(calls[2].frame_id, browser->GetMainFrame()->GetIdentifier());
  EXPECT_EQ(calls[2].line, 3);
  EXPECT_EQ(calls[3].what, "CloseBrowser");
  EXPECT_FALSE(calls[3].flag);
}

TEST_F(FrameworkDoubleTest, RequestsReachTheHandlerWithTheirFrame) {
  auto browser = double_.AddBrowser(client_, "https://app.example/");
  auto preview = browser->AddFrame("preview", "https://app.example/docs/page.html");
  EXPECT_EQ(browser->GetFrame("preview")->GetIdentifier(), preview->GetIdentifier());
  // A frame added by name is found by name or by identifier, and its parent is the main frame.
  EXPECT_TRUE(browser->GetFrame(preview->GetIdentifier())->GetParent()->IsMain());

  auto result = double_.DeliverRequest(browser, preview, MakeRequest("https://app.example/docs/a.css", "POST", "x=1"));
  ASSERT_TRUE(result.handled);
  EXPECT_EQ(result.outcome, ResourceOutcome::kCompleted);
  EXPECT_EQ(result.body, "preview POST");
  // The main frame has no name: the client gives no handler.
  result = double_.DeliverRequest(browser, browser->GetMainFrame(), MakeRequest("https://app.example/"));
  // Without a handler the request is not handled, but it still finishes.
  EXPECT_FALSE(result.handled);
  EXPECT_TRUE(result.finished);
}

TEST_F(FrameworkDoubleTest, PageBridgeRoundTrip) {
  RefPtr<TestBridgeApp> app = MakeRef<TestBridgeApp>();
  Settings settings;
  settings.remote_debugging_port = 9222;
  // Initialize hands the app its command line and renderer thread, and stores the settings for the
  // double to report.
  ASSERT_TRUE(Initialize(MainArgs(), settings, app));
  EXPECT_TRUE(app->startedOnRenderer);
  EXPECT_EQ(double_.command_line()->GetArguments(),
            (std::vector<std::string>{"--proxy-server=http://proxy:8080", "--disable-gpu"}));
  EXPECT_EQ(double_.settings().remote_debugging_port, 9222);

  // With routing on, messages sent from the renderer side reach the client instead of only being
  // recorded.
  double_.SetRouteMessages(true);
  auto browser = double_.AddBrowser(client_, "https://app.example/");
  RefPtr<V8Context> context = double_.CreateScriptContext(browser, browser->GetMainFrame());
  RefPtr<V8Value> object = context->GetGlobal()->GetValue("testBridge");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->GetValue("version")->GetStringValue(), "1.0.0.0");
  ASSERT_TRUE(object->GetValue("send")->IsFunction());

  RefPtr<V8StackTrace> stack = V8StackTrace::Create({V8StackFrame::Create("f", "page.js", 1, 2)});
  // The stack passed in has one frame, so Execute records a depth of 1.
  auto call = double_.CallScriptFunction(context, "testBridge", "send", {V8Value::CreateString("hi")}, stack);
  ASSERT_TRUE(call.found);
  EXPECT_TRUE(call.retval->GetBoolValue());
  EXPECT_EQ(app->stackDepth, 1);
  // Routed from the page-bridge side to the client on the UI thread.
  ASSERT_TRUE(double_.PumpUiUntil([&] { return client_->received.size() == 1; }));
  EXPECT_EQ(client_->received[0], "send[\"hi\"]");

  // An empty string breaks the non-empty rule. With no stack passed, the depth becomes -1.
  call = double_.CallScriptFunction(context, "testBridge", "send", {V8Value::CreateString("")});
  EXPECT_EQ(call.exception, "bad arguments");
  EXPECT_EQ(app->stackDepth, -1);
  EXPECT_FALSE(double_.CallScriptFunction(context, "testBridge", "missing", {}).found);

  // Browser side to the renderer side: the app turns it into a script.
  ASSERT_TRUE(double_.DeliverToRenderer(browser, ProcessMessage::Create("requestClose")));
  std::vector<RecordedCall> scripts = double_.calls().Calls("ExecuteJavaScript");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].text, "got('requestClose')");
  EXPECT_TRUE(double_.DeliverToClient(browser, ProcessMessage::Create("webAppHasLoaded")));
  EXPECT_EQ(client_->received.back(), "webAppHasLoaded[]");
  Shutdown();
  EXPECT_TRUE(double_.shut_down());
  // After Shutdown, no task thread may still run.
  EXPECT_FALSE(TaskThreadsRunning());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
