#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/cef_objects/quorl_cef_app.h"
#include "shell/framework/process.h"
#include "tests/framework_double/framework_double.h"
#include "tests/unit/bridge/bridge_test_util.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using bridge_test::Message;
using framework::RefPtr;

// The main frame's URL, which each script is also expected to carry.
constexpr char kPageUrl[] = "https://static.quorl.invalid/app/index.html";

// Expected script for the five *RequestCompleted messages. Its fields come from the frame name,
// success flag and transaction id, and data sits in double quotes.
std::string Notification(const std::string& transactionId, const std::string& succeeded,
                         const std::string& name, const std::string& data) {
  return "var zelShellEvent=document.createEvent(\"CustomEvent\");"
         "zelShellEvent.initEvent(\"shellNotification\",true,true);zelShellEvent.transactionId=\"" +
         transactionId + "\";zelShellEvent.succeeded=\"" + succeeded + "\";zelShellEvent.name=\"" +
         name + "\";zelShellEvent.data=\"" + data +
         "\";window.quorlShell.dispatchEvent(zelShellEvent);";
}

// Expected script for the other messages. Unlike Notification it has spaces after the initEvent
// commas, puts data in single quotes, and sets messageId as a bare number, 0 for messages that
// carry no id.
std::string Named(const std::string& type, const std::string& data, const std::string& id) {
  return "var zelShellEvent2=document.createEvent(\"CustomEvent\");zelShellEvent2.initEvent(\"" +
         type + "\", true, true);zelShellEvent2.data='" + data + "';zelShellEvent2.messageId=" + id +
         ";window.quorlShell.dispatchEvent(zelShellEvent2);";
}

class RendererMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = framework::MakeRef<QuorlCefApp>(nullptr, false);
    ASSERT_TRUE(framework::Initialize(framework::MainArgs{}, framework::Settings{}, app_));
    browser_ = double_.AddBrowser(nullptr, kPageUrl);
    // The extra frame shows that scripts go to the main frame even when a child frame exists.
    browser_->AddFrame("preview", "https://static.quorl.invalid/p/a.html");
  }
  void TearDown() override { framework::Shutdown(); }

  framework_double::FrameworkDouble double_;
  RefPtr<QuorlCefApp> app_;
  RefPtr<framework_double::DoubleBrowser> browser_;
};

TEST_F(RendererMessagesTest, EachMessageBecomesItsEventInTheMainFrame) {
  // Arguments use s:, b: and i: prefixes for their types. A single quote in a template path is
  // escaped as \' for the single-quoted data. A drag list becomes a JSON array whose inner quote
  // escape gains a second backslash. A trailing integer becomes messageId, so okButton with 17
  // gives data okButton and id 17. automationIdFromPoint turns its first two integers into x/y
  // JSON text and its third into the id. A non-string preference answer still runs, with empty
  // data.
  struct Case {
    RefPtr<framework::ProcessMessage> message;
    std::string script;
  } cases[] = {
      {Message("setupRequestCompleted", {"s:preview", "b:true", "s:t1"}),
       Notification("t1", "true", "setupRequestCompleted", "preview")},
      {Message("modifyRequestCompleted", {"s:preview", "b:false", "s:t2"}),
       Notification("t2", "false", "modifyRequestCompleted", "preview")},
      {Message("startRequestCompleted", {"s:p", "b:true", "s:t3"}),
       Notification("t3", "true", "startRequestCompleted", "p")},
      {Message("stopRequestCompleted", {"s:p", "b:true", "s:t4"}),
       Notification("t4", "true", "stopRequestCompleted", "p")},
      {Message("removeRequestCompleted", {"s:p", "b:false", "s:t5"}),
       Notification("t5", "false", "removeRequestCompleted", "p")},
      {Message("requestClose", {}), Named("requestClose", "", "0")},
      {Message("requestDevToolsUrlCompleted", {"s:http://localhost:9222"}),
       Named("requestDevToolsUrlCompleted", "http://localhost:9222", "0")},
      {Message("openTemplate", {"s:/home/u/My Templates/it's.html"}),
       Named("openTemplate", "/home/u/My Templates/it\\'s.html", "0")},
      {Message("getWebAppPreferenceCompleted", {"s:dark"}),
       Named("getWebAppPreferenceCompleted", "dark", "0")},
      {Message("getWebAppPreferenceCompleted", {"i:3"}),  // one argument, not a string
       Named("getWebAppPreferenceCompleted", "", "0")},
      {Message("shellDragEnter", {"s:/a/x.html", "s:/b/say \"hi\".css"}),
       Named("shellDragEnter", "[\"/a/x.html\",\"/b/say \\\\\"hi\\\\\".css\"]", "0")},
      {Message("initiateControlLookup", {"s:okButton", "i:17"}),
       Named("initiateControlLookup", "okButton", "17")},
      {Message("automationIdFromPoint", {"i:10", "i:20", "i:18"}),
       Named("automationIdFromPoint", "{ \"x\": 10, \"y\": 20}", "18")},
      {Message("preAutomationScriptExecute", {"i:19"}), Named("preAutomationScriptExecute", "", "19")},
      {Message("postAutomationScriptExecute", {"i:20"}), Named("postAutomationScriptExecute", "", "20")},
  };
  for (const Case& c : cases) {
    // Clearing before each delivery lets the checks see only this message's scripts.
    double_.calls().Clear();
    EXPECT_TRUE(double_.DeliverToRenderer(browser_, c.message)) << c.message->GetName();
    const auto scripts = double_.calls().Calls("ExecuteJavaScript");
    ASSERT_EQ(scripts.size(), 1u) << c.message->GetName();
    EXPECT_EQ(scripts[0].frame_id, browser_->main_frame()->GetIdentifier());
    EXPECT_EQ(scripts[0].text, c.script);
    EXPECT_EQ(scripts[0].text2, kPageUrl);
    EXPECT_EQ(scripts[0].line, 0);
  }
}

TEST_F(RendererMessagesTest, MessagesFailingTheirCheckAreUnknown) {
  bridge_test::RendererLogCapture log;
  // Each case breaks one rule: a wrong type (s:true for the flag, i:1 for a path), a missing or
  // extra argument, a name meant for the browser side such as setupRequestHandling, or an unknown
  // name.
  const RefPtr<framework::ProcessMessage> cases[] = {
      Message("setupRequestCompleted", {"s:preview", "s:true", "s:t1"}),
      Message("stopRequestCompleted", {"s:preview", "b:true"}),
      Message("requestDevToolsUrlCompleted", {}),
      Message("openTemplate", {"i:1"}),
      Message("openTemplate", {"s:a", "s:b"}),
      Message("getWebAppPreferenceCompleted", {}),
      Message("shellDragEnter", {}),
      Message("initiateControlLookup", {"s:okButton"}),
      Message("automationIdFromPoint", {"i:1", "i:2"}),
      Message("setupRequestHandling", {"s:a", "s:b", "s:c"}),
      Message("somethingElse", {}),
  };
  std::vector<std::string> expectedLog;
  for (const auto& message : cases) {
    EXPECT_FALSE(double_.DeliverToRenderer(browser_, message)) << message->GetName();
    // One log line per refused message, in delivery order, naming the message.
    expectedLog.push_back("Unknown process message received in the renderer. message name = " +
                          message->GetName());
  }
  // No refused message runs any script.
  EXPECT_EQ(double_.calls().Count("ExecuteJavaScript"), 0u);
  EXPECT_THAT(log.Messages(), ::testing::ElementsAreArray(expectedLog));

  // Only messages of the browser side count.
  EXPECT_FALSE(app_->OnProcessMessageReceived(browser_, framework::PID_RENDERER,
                                              Message("requestClose", {})));
  // A requestClose that runs a script when sent by the browser process is ignored when it comes
  // from a renderer.
  EXPECT_EQ(double_.calls().Count("ExecuteJavaScript"), 0u);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
