/*
 * Checks the page-facing half of the bridge: the quorlShell functions that QuorlCefApp installs in
 * the main frame, and the QuorlShellV8Handler behind them. A call that passes its method's
 * argument rule returns true and sends one message of the same name to the browser process, with
 * its arguments converted. A call that fails throws, returns false, sends nothing and logs the
 * method, the reason and the page stack. SeamHandler overrides the context lookup and stack
 * logging to reach the frame and unknown-method checks the page cannot trigger. The last test pins
 * the method table's names and order.
 */
#include "shell/cef_objects/v8_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/cef_objects/quorl_cef_app.h"
#include "shell/cef_objects/shell_method_table.h"
#include "shell/framework/process.h"
#include "tests/framework_double/framework_double.h"
#include "tests/unit/bridge/bridge_test_util.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework::RefPtr;
using framework::V8Value;
using framework::V8ValueList;
using framework_double::FrameworkDouble;
using ::testing::HasSubstr;

// Short builders for the script values the cases pass.
RefPtr<V8Value> S(const std::string& v) { return V8Value::CreateString(v); }
RefPtr<V8Value> I(int v) { return V8Value::CreateInt(v); }
RefPtr<V8Value> D(double v) { return V8Value::CreateDouble(v); }
RefPtr<V8Value> B(bool v) { return V8Value::CreateBool(v); }

// window.quorlShell as the app describes it, called through the double's page
// bridge in the main frame of a browser.
class ShellObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = framework::MakeRef<QuorlCefApp>(nullptr, false);
    ASSERT_TRUE(framework::Initialize(framework::MainArgs{}, framework::Settings{}, app_));
    browser_ = double_.AddBrowser(nullptr, "https://static.quorl.invalid/app/index.html");
    context_ = double_.CreateScriptContext(browser_, browser_->main_frame());
    ASSERT_TRUE(context_);
  }
  void TearDown() override { framework::Shutdown(); }

  // Calls quorlShell.<method> in the main frame's context through the double, optionally with a
  // page stack for refusal logs.
  framework_double::ScriptCallResult Call(const std::string& method, const V8ValueList& args,
                                          RefPtr<framework::V8StackTrace> stack = nullptr) {
    return double_.CallScriptFunction(context_, "quorlShell", method, args, stack);
  }
  // "name args" of every message sent to the browser side, in order.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    // Every message must target the browser process. The text form is the name, a space, then the
    // typed arguments, so a call with no arguments ends in a space.
    for (const auto& call : double_.calls().Calls("SendProcessMessage")) {
      EXPECT_EQ(call.target, framework::PID_BROWSER);
      sent.push_back(call.message->GetName() + " " +
                     bridge_test::ArgumentsText(*call.message->GetArgumentList()));
    }
    return sent;
  }

  FrameworkDouble double_;
  RefPtr<QuorlCefApp> app_;
  RefPtr<framework_double::DoubleBrowser> browser_;
  RefPtr<framework::V8Context> context_;
};

TEST_F(ShellObjectTest, AcceptedCallsSendTheirMessage) {
  // Accepted rules traced. A missing trailing transaction id is sent as an empty string.
  // setShellCloseTimeout takes an integer or a double with no fraction, so 2000.0 gives i:2000.
  // The lookup and script-execute answers truncate doubles toward zero: 10.9 gives 10, -2.7 gives
  // -2 and 3.99 gives 3. Empty strings pass where only the type is checked, as with an empty frame
  // name or preference value.
  struct Case {
    const char* method;
    V8ValueList args;
    const char* sent;  // "name args" of the message
  } cases[] = {
      {"setupRequestHandling", {S("preview"), S("/tmp/p"), S("t1")},
       "setupRequestHandling s:\"preview\" s:\"/tmp/p\" s:\"t1\""},
      {"setupRequestHandling", {S("preview"), S("/tmp/p")},
       "setupRequestHandling s:\"preview\" s:\"/tmp/p\" s:\"\""},
      {"modifyRequestHandling", {S("preview"), S(""), S("t2")},
       "modifyRequestHandling s:\"preview\" s:\"\" s:\"t2\""},
      {"startRequestHandling", {S("preview")}, "startRequestHandling s:\"preview\" s:\"\""},
      {"stopRequestHandling", {S("preview"), S("t3")}, "stopRequestHandling s:\"preview\" s:\"t3\""},
      {"removeRequestHandling", {S(""), S("t4")}, "removeRequestHandling s:\"\" s:\"t4\""},
      {"acknowledgeCloseRequest", {}, "acknowledgeCloseRequest "},
      {"webAppHasLoaded", {}, "webAppHasLoaded "},
      {"requestDevToolsUrl", {}, "requestDevToolsUrl "},
      {"setShellCloseTimeout", {I(1500)}, "setShellCloseTimeout i:1500"},
      {"setShellCloseTimeout", {D(2000.0)}, "setShellCloseTimeout i:2000"},  // integral number
      {"controlLookupCompleted", {S("id"), D(10.9), D(-2.7), I(100), I(20), I(7)},
       "controlLookupCompleted s:\"id\" i:10 i:-2 i:100 i:20 i:7"},
      {"automationIdLookupCompleted", {S(""), I(0), I(0), D(0.5), I(0), D(3.99)},
       "automationIdLookupCompleted s:\"\" i:0 i:0 i:0 i:0 i:3"},
      {"preAutomationScriptExecuteCompleted", {D(4.7)}, "preAutomationScriptExecuteCompleted i:4"},
      {"postAutomationScriptExecuteCompleted", {I(5)}, "postAutomationScriptExecuteCompleted i:5"},
      {"getWebAppPreference", {S("recent")}, "getWebAppPreference s:\"recent\""},
      {"setWebAppPreference", {S("recent"), S("")}, "setWebAppPreference s:\"recent\" s:\"\""},
  };
  for (const Case& c : cases) {
    double_.calls().Clear();
    // Each accepted call returns true to the page and sends exactly one message.
    const auto result = Call(c.method, c.args);
    ASSERT_TRUE(result.found) << c.method;
    EXPECT_TRUE(result.handled) << c.method;
    EXPECT_EQ(result.exception, "") << c.sent;
    ASSERT_TRUE(result.retval) << c.sent;
    EXPECT_TRUE(result.retval->GetBoolValue()) << c.sent;
    EXPECT_THAT(Sent(), ::testing::ElementsAre(c.sent));
  }
}

TEST_F(ShellObjectTest, RefusedCallsThrowAndSendNothing) {
  // Refusal cases: too few or too many arguments, a wrong type, null or undefined, a non-integral
  // close timeout such as 1.5, numbers given as strings, an empty preference key, a non-string
  // preference value, and a first lookup argument that is not a string.
  struct Case {
    const char* method;
    V8ValueList args;
  } cases[] = {
      {"setupRequestHandling", {S("preview")}},
      {"setupRequestHandling", {S("a"), S("b"), S("c"), S("d")}},
      {"setupRequestHandling", {S("a"), I(1), S("c")}},
      {"modifyRequestHandling", {S("a"), S("b"), B(true)}},
      {"startRequestHandling", {}},
      {"startRequestHandling", {S("preview"), S("t1"), S("x")}},
      {"stopRequestHandling", {I(1)}},
      {"removeRequestHandling", {S("a"), V8Value::CreateNull()}},
      {"closeShell", {I(1)}},
      {"webAppHasLoaded", {V8Value::CreateUndefined()}},
      {"setShellCloseTimeout", {D(1.5)}},
      {"setShellCloseTimeout", {}},
      {"setShellCloseTimeout", {S("1500")}},
      {"setShellCloseTimeout", {B(true)}},
      {"setShellCloseTimeout", {I(1), I(2)}},
      {"controlLookupCompleted", {S("id"), I(1), I(2), I(3), I(4)}},
      {"controlLookupCompleted", {I(0), I(1), I(2), I(3), I(4), I(5)}},
      {"automationIdLookupCompleted", {S("id"), S("1"), I(2), I(3), I(4), I(5)}},
      {"preAutomationScriptExecuteCompleted", {}},
      {"postAutomationScriptExecuteCompleted", {S("7")}},
      {"getWebAppPreference", {S("")}},
      {"getWebAppPreference", {I(5)}},
      {"getWebAppPreference", {S("a"), S("b")}},
      {"setWebAppPreference", {S(""), S("v")}},
      {"setWebAppPreference", {S("k")}},
      {"setWebAppPreference", {S("k"), I(5)}},
  };
  for (const Case& c : cases) {
    double_.calls().Clear();
    const auto result = Call(c.method, c.args);
    ASSERT_TRUE(result.found) << c.method;
    // Each refusal throws the same text, the one every table rule carries.
    EXPECT_EQ(result.exception, "V8 Handler Execute method called with invalid parameters")
        << c.method << " with " << c.args.size() << " arguments";
    EXPECT_TRUE(Sent().empty()) << c.method;
  }
}

TEST_F(ShellObjectTest, RefusalsLogTheirTextAndThePageStack) {
  bridge_test::RendererLogCapture log;
  // The second frame has no function name or URL, which the log prints as a blank name and the
  // word unavailable.
  auto stack = framework::V8StackTrace::Create(
      {framework::V8StackFrame::Create("save", "https://static.quorl.invalid/app/app.js", 12, 5),
       framework::V8StackFrame::Create("", "", 3, 1)});
  Call("setShellCloseTimeout", {D(1.5)}, stack);
  const std::string text = log.Text();
  // Lines come in order: the method, the reason, then each stack frame indented ten spaces as name
  // (url:line:column).
  EXPECT_THAT(text, HasSubstr("V8 Execute called with method=setShellCloseTimeout\n"
                              "V8 Handler Execute() called with invalid parameters\n"
                              "Javascript Stack\n"
                              "          save (https://static.quorl.invalid/app/app.js:12:5)\n"
                              "           (unavailable:3:1)\n"));
}

TEST_F(ShellObjectTest, CloseShellEndsTheRendererLogBeforeSending) {
  bridge_test::RendererLogCapture log;
  // closeShell returns true to the page, like the other accepted calls.
  const auto result = Call("closeShell", {});
  EXPECT_TRUE(result.retval && result.retval->GetBoolValue());
  EXPECT_THAT(Sent(), ::testing::ElementsAre("closeShell "));
  // The log is closed: later renderer lines do not reach it.
  Call("webAppHasLoaded", {});
  const std::vector<std::string> messages = log.Messages();
  EXPECT_THAT(messages, ::testing::Contains("V8 Execute called with method=closeShell"));
  EXPECT_THAT(messages, ::testing::Not(::testing::Contains(
                            "V8 Execute called with method=webAppHasLoaded")));
}

// The handler on its own, with its seams replaced, for the checks the page
// cannot reach through the object: calls from another frame and unknown names.
class SeamHandler : public QuorlShellV8Handler {
 public:
  // Returned to the handler as the current context; null stands for a call made with no context.
  RefPtr<framework::V8Context> context;
  // Counts stack-log requests instead of printing a stack.
  int stackLogs = 0;
  RefPtr<framework::V8Context> GetCurrentContext() override { return context; }
  void LogStackTrace() override { ++stackLogs; }
};

TEST_F(ShellObjectTest, HandlerChecksFrameThenMethodThenArguments) {
  bridge_test::RendererLogCapture log;
  auto child = browser_->AddFrame("preview", "https://static.quorl.invalid/p/a.html");
  auto handler = framework::MakeRef<SeamHandler>();
  // Order of checks traced. A child-frame or null context fails as an unknown frame, even with an
  // unknown name and bad arguments. In the main frame, an unknown name fails before its arguments
  // are read. Only then does the rule refuse 1.5 or a null value. For the last three cases, the
  // log wording differs from the thrown text.
  struct Case {
    RefPtr<framework::V8Context> context;
    const char* method;
    V8ValueList args;
    const char* exception;
    const char* logLine;
  } cases[] = {
      {framework::V8Context::Create(browser_, child), "noSuchMethod", {D(1.5)},
       "V8 Handler Execute method called from an unknown frame",
       "V8 Handler Execute method called from an unknown frame"},
      {nullptr, "webAppHasLoaded", {}, "V8 Handler Execute method called from an unknown frame",
       "V8 Handler Execute method called from an unknown frame"},
      {context_, "noSuchMethod", {D(1.5)}, "V8 Handler Execute method called with unknown method",
       "V8 Handler Execute() called with unknown method \"noSuchMethod\""},
      {context_, "setShellCloseTimeout", {D(1.5)},
       "V8 Handler Execute method called with invalid parameters",
       "V8 Handler Execute() called with invalid parameters"},
      {context_, "getWebAppPreference", {nullptr},
       "V8 Handler Execute method called with invalid parameters",
       "V8 Handler Execute() called with invalid parameters"},
  };
  for (const Case& c : cases) {
    handler->context = c.context;
    handler->stackLogs = 0;
    RefPtr<V8Value> retval;
    std::string exception;
    // Execute returns true for each refusal; the failure shows in the exception text and a false
    // retval.
    EXPECT_TRUE(handler->Execute(c.method, nullptr, c.args, retval, exception));
    EXPECT_EQ(exception, c.exception);
    ASSERT_TRUE(retval);
    EXPECT_FALSE(retval->GetBoolValue());
    // Each refusal asks for exactly one stack log, whichever check failed.
    EXPECT_EQ(handler->stackLogs, 1);
    EXPECT_THAT(log.Messages(), ::testing::Contains(c.logLine));
  }
  // No refusal reaches the browser process.
  EXPECT_TRUE(Sent().empty());
}

TEST(ShellMethodTable, SixteenMethodsWithTheirRules) {
  std::vector<std::string> names;
  for (const auto& method : ShellMethods()) {
    names.push_back(method.name);
    // Every table rule throws the same invalid-parameters text.
    EXPECT_EQ(method.rule.exception, "V8 Handler Execute method called with invalid parameters");
  }
  // Table order matters: the shell object lists its methods in this order after the platform
  // facts.
  EXPECT_THAT(names,
              ::testing::ElementsAre(
                  "setupRequestHandling", "modifyRequestHandling", "startRequestHandling",
                  "stopRequestHandling", "removeRequestHandling", "closeShell",
                  "acknowledgeCloseRequest", "webAppHasLoaded", "setShellCloseTimeout",
                  "requestDevToolsUrl", "controlLookupCompleted", "automationIdLookupCompleted",
                  "preAutomationScriptExecuteCompleted", "postAutomationScriptExecuteCompleted",
                  "getWebAppPreference", "setWebAppPreference"));
  auto handler = framework::MakeRef<QuorlShellV8Handler>();
  // A name in the table has a rule; dispatchEvent, absent from the table, has none.
  EXPECT_TRUE(handler->GetArgumentRule("setShellCloseTimeout").has_value());
  EXPECT_FALSE(handler->GetArgumentRule("dispatchEvent").has_value());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
