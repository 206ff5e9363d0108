/*
 * Drives ShellMessageProtocol, the browser-side handler for messages from the page, against a
 * recording client and the framework double. Each received message is checked for argument count
 * and types, then acts on the client and may send an answer back to the renderer of the same
 * browser. The tests compare client calls and answers as text. The protocol also sends synchronous
 * requests whose last argument is a numeric id. It keeps them pending until the caller removes
 * them, and wakes the waiting request when an answer with its id arrives.
 */
#include "shell/cef_objects/shell_message_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "shell/core/preference_keys.h"
#include "shell/linux/preference_manager.h"
#include "tests/framework_double/framework_double.h"
#include "tests/unit/bridge/bridge_test_util.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using bridge_test::Message;
using framework::RefPtr;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr char kPreviewUrl[] = "https://static.quorl.invalid/p/a.html";

// The client state the protocol acts on, recorded as text.
class RecordingClient : public ShellMessageClient {
 public:
  std::vector<std::string> calls;
  bool registryResult = true;
  // Null by default, so preference requests see no manager until a test sets one.
  preferences::PreferenceManagerBase* preferences = nullptr;

  // The comma operator records the call and then returns true.
  bool CloseMainBrowser() override { return Record("CloseMainBrowser"), true; }
  void ClearAwaitingCloseAcknowledgement() override { Record("ClearAwaitingCloseAcknowledgement"); }
  void SetWebAppLoaded(bool loaded) override { Record(loaded ? "SetWebAppLoaded(true)" : "SetWebAppLoaded(false)"); }
  void OpenTemplate(const std::string& url) override { Record("OpenTemplate(" + url + ")"); }
  void SetCloseTimeout(int ms) override { Record("SetCloseTimeout(" + std::to_string(ms) + ")"); }
  // Fixed URL, echoed back in the requestDevToolsUrlCompleted answer.
  std::string GetDevToolsUrl() override { return "http://localhost:9222"; }
  preferences::PreferenceManagerBase* GetPreferenceManager() override { return preferences; }
  bool SetupFrameRequestHandling(int64_t frameId, const std::string& frameName,
                                 const std::string& frameUrl, const std::string& localRoot) override {
    Record("Setup(" + std::to_string(frameId) + "," + frameName + "," + frameUrl + "," + localRoot + ")");
    return registryResult;
  }
  bool ModifyFrameRequestHandling(const std::string& frameName, const std::string& localRoot) override {
    Record("Modify(" + frameName + "," + localRoot + ")");
    return registryResult;
  }
  bool SetFrameRequestHandlingStarted(const std::string& frameName, bool started) override {
    Record("Started(" + frameName + (started ? ",true)" : ",false)"));
    return registryResult;
  }
  bool RemoveFrameRequestHandling(const std::string& frameName) override {
    Record("Remove(" + frameName + ")");
    return registryResult;
  }
  // Plain framework messages, so answers can be read back from the double's SendProcessMessage
  // calls.
  RefPtr<framework::ProcessMessage> CreateProcessMessage(const std::string& name) override {
    return framework::ProcessMessage::Create(name);
  }

 private:
  void Record(const std::string& call) { calls.push_back(call); }
};

class ShellMessageProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = double_.AddBrowser(nullptr, "https://static.quorl.invalid/app/index.html");
    preview_ = browser_->AddFrame("preview", kPreviewUrl);
    // A frame with an empty URL, which setup refuses.
    browser_->AddFrame("blank", "");
  }

  bool Receive(RefPtr<framework::ProcessMessage> message,
               framework::ProcessId source = framework::PID_RENDERER) {
    // Messages default to coming from a renderer, the only source the protocol acts on.
    return protocol_.OnProcessMessageReceived(browser_, source, message);
  }
  // "name args" of every answer sent to the page, in order.
  std::vector<std::string> Answers() {
    std::vector<std::string> answers;
    // Each answer is checked to go to the renderer of this browser. Its text form is the name, a
    // space, then the typed arguments.
    for (const auto& call : double_.calls().Calls("SendProcessMessage")) {
      EXPECT_EQ(call.target, framework::PID_RENDERER);
      EXPECT_EQ(call.browser_id, browser_->GetIdentifier());
      answers.push_back(call.message->GetName() + " " +
                        bridge_test::ArgumentsText(*call.message->GetArgumentList()));
    }
    return answers;
  }

  framework_double::FrameworkDouble double_;
  RecordingClient client_;
  // Built from client_, declared just above, so the client exists before the protocol is
  // constructed with its address.
  ShellMessageProtocol protocol_{&client_};
  RefPtr<framework_double::DoubleBrowser> browser_;
  RefPtr<framework_double::DoubleFrame> preview_;
};

TEST_F(ShellMessageProtocolTest, HandledMessagesActAndAnswer) {
  // The setup call the client should see: preview's frame id, its name and URL as found in the
  // browser, then the local root from the message.
  const std::string setup = "Setup(" + std::to_string(preview_->GetIdentifier()) + ",preview," +
                            kPreviewUrl + ",/home/u/site)";
  // Rules the cases pin down. An empty transaction id still acts but sends no answer. An unknown
  // frame, a frame with no URL, or a modify with an empty root calls nothing yet answers false.
  // Start and stop map to Started with true and false. A registry failure becomes b:false in the
  // answer. webAppHasLoaded marks the app loaded, then opens a template with an empty URL.
  struct Case {
    RefPtr<framework::ProcessMessage> message;
    bool registryResult;
    std::vector<std::string> calls;
    std::vector<std::string> answers;
  } cases[] = {
      {Message("setupRequestHandling", {"s:preview", "s:/home/u/site", "s:t1"}), true, {setup},
       {"setupRequestCompleted s:\"preview\" b:true s:\"t1\""}},
      // No transaction id: registered, no answer.
      {Message("setupRequestHandling", {"s:preview", "s:/home/u/site", "s:"}), true, {setup}, {}},
      {Message("setupRequestHandling", {"s:preview", "s:/home/u/site", "s:t2"}), false, {setup},
       {"setupRequestCompleted s:\"preview\" b:false s:\"t2\""}},
      // A frame the browser does not have, or one without a URL yet.
      {Message("setupRequestHandling", {"s:nope", "s:/home/u/site", "s:t3"}), true, {},
       {"setupRequestCompleted s:\"nope\" b:false s:\"t3\""}},
      {Message("setupRequestHandling", {"s:blank", "s:/home/u/site", "s:t4"}), true, {},
       {"setupRequestCompleted s:\"blank\" b:false s:\"t4\""}},
      {Message("modifyRequestHandling", {"s:preview", "s:/home/u/other", "s:t5"}), true,
       {"Modify(preview,/home/u/other)"}, {"modifyRequestCompleted s:\"preview\" b:true s:\"t5\""}},
      {Message("modifyRequestHandling", {"s:preview", "s:", "s:t6"}), true, {},
       {"modifyRequestCompleted s:\"preview\" b:false s:\"t6\""}},
      {Message("startRequestHandling", {"s:preview", "s:t7"}), true, {"Started(preview,true)"},
       {"startRequestCompleted s:\"preview\" b:true s:\"t7\""}},
      {Message("stopRequestHandling", {"s:preview", "s:t8"}), false, {"Started(preview,false)"},
       {"stopRequestCompleted s:\"preview\" b:false s:\"t8\""}},
      {Message("removeRequestHandling", {"s:preview", "s:"}), true, {"Remove(preview)"}, {}},
      {Message("closeShell", {}), true, {"CloseMainBrowser"}, {}},
      {Message("acknowledgeCloseRequest", {}), true, {"ClearAwaitingCloseAcknowledgement"}, {}},
      {Message("webAppHasLoaded", {}), true, {"SetWebAppLoaded(true)", "OpenTemplate()"}, {}},
      {Message("setShellCloseTimeout", {"i:1500"}), true, {"SetCloseTimeout(1500)"}, {}},
      {Message("requestDevToolsUrl", {}), true, {},
       {"requestDevToolsUrlCompleted s:\"http://localhost:9222\""}},
  };
  for (const Case& c : cases) {
    // Client calls, registry result and double calls are reset so each case is judged alone.
    client_.calls.clear();
    client_.registryResult = c.registryResult;
    double_.calls().Clear();
    // Every listed message reports handled, even when the action itself failed.
    EXPECT_TRUE(Receive(c.message)) << c.message->GetName();
    EXPECT_THAT(client_.calls, ElementsAreArray(c.calls)) << c.message->GetName();
    EXPECT_THAT(Answers(), ElementsAreArray(c.answers)) << c.message->GetName();
  }
}

TEST_F(ShellMessageProtocolTest, MessagesFailingTheBrowserCheckAreUnknown) {
  test_support::LogCapture log;
  // Each case has a wrong count or type, or a name the protocol does not take from the page:
  // openTemplate travels toward the renderer, and dispatchEvent is not a message.
  const RefPtr<framework::ProcessMessage> cases[] = {
      Message("setupRequestHandling", {"s:preview", "s:/home/u/site"}),
      Message("modifyRequestHandling", {"s:preview", "i:1", "s:t"}),
      Message("startRequestHandling", {"s:preview", "s:t", "s:x"}),
      Message("stopRequestHandling", {"s:preview"}),
      Message("removeRequestHandling", {"s:preview", "b:true"}),
      Message("setShellCloseTimeout", {"s:1500"}),
      Message("setShellCloseTimeout", {}),
      Message("openTemplate", {"s:/x"}),
      Message("dispatchEvent", {}),
  };
  std::vector<std::string> expectedLog;
  for (const auto& message : cases) {
    EXPECT_FALSE(Receive(message)) << message->GetName();
    expectedLog.push_back("Unknown process message received in browser process. message name = " +
                          message->GetName());
  }
  // Refused messages touch neither the client nor the renderer.
  EXPECT_THAT(client_.calls, IsEmpty());
  EXPECT_THAT(Answers(), IsEmpty());
  EXPECT_THAT(log.Messages(), ElementsAreArray(expectedLog));

  // Only messages of the page bridge count.
  EXPECT_FALSE(Receive(Message("closeShell", {}), framework::PID_BROWSER));
  // Messages from the browser process are refused before any client call, even a valid closeShell.
  EXPECT_THAT(client_.calls, IsEmpty());
}

TEST_F(ShellMessageProtocolTest, WebAppPreferencesUseTheWebAppSection) {
  test_support::LogCapture log;
  test_support::ScopedTempDir folder;
  preferences::PreferenceManager store(folder.Child("preferences.json"));
  // Points the client at a real file-backed store so reads and writes go through the web-app
  // section.
  client_.preferences = &store;

  // The value's quotes are stored as given, with no escaping.
  EXPECT_TRUE(Receive(Message("setWebAppPreference", {"s:theme", "s:dark \"night\""})));
  std::string stored;
  EXPECT_TRUE(store.GetString(preferences::kWebAppSection, "theme", &stored, ""));
  EXPECT_EQ(stored, "dark \"night\"");

  EXPECT_TRUE(Receive(Message("getWebAppPreference", {"s:theme"})));
  // A missing key still counts as handled; it answers an empty string and logs the key.
  EXPECT_TRUE(Receive(Message("getWebAppPreference", {"s:missing"})));
  client_.preferences = nullptr;
  // With no manager, the request is handled the same way as a missing key.
  EXPECT_TRUE(Receive(Message("getWebAppPreference", {"s:theme"})));
  EXPECT_THAT(Answers(), ElementsAre("getWebAppPreferenceCompleted s:\"dark \"night\"\"",
                                     "getWebAppPreferenceCompleted s:\"\"",
                                     "getWebAppPreferenceCompleted s:\"\""));
  // Log lines come in request order: the missing key, then theme from the null-manager request.
  EXPECT_THAT(log.Messages(), ElementsAre("Failed to get web app preference value for missing",
                                          "Failed to get web app preference value for theme"));
}

TEST_F(ShellMessageProtocolTest, SynchronousRequestCarriesItsIdAndWakesOnItsAnswerOnly) {
  test_support::LogCapture log;
  SynchronousIPCMessage first(Message("initiateControlLookup", {"s:okButton"}));
  SynchronousIPCMessage second(Message("preAutomationScriptExecute", {}));
  // Ids come from one counter that advances by one for each created request.
  EXPECT_EQ(second.GetMessageId(), first.GetMessageId() + 1);
  // Default timeout, the value a refused SetTimeout(0) leaves unchanged below.
  EXPECT_EQ(first.GetTimeout(), 10000);

  // Sending appends the request's id as a trailing integer and registers the request as pending;
  // the answer must carry the same id.
  ASSERT_TRUE(protocol_.SendSynchronousMessage(browser_, &first));
  ASSERT_TRUE(protocol_.SendSynchronousMessage(browser_, &second));
  const std::string firstId = std::to_string(first.GetMessageId());
  const std::string secondId = std::to_string(second.GetMessageId());
  EXPECT_THAT(Answers(), ElementsAre("initiateControlLookup s:\"okButton\" i:" + firstId,
                                     "preAutomationScriptExecute i:" + secondId));
  // Both requests stay pending after sending.
  EXPECT_EQ(protocol_.GetPendingSynchronousMessageCount(), 2u);

  // The waiter may start after the answer arrives, so Wait has to return both for a request
  // already answered and for one answered later.
  std::thread secondWaiter([&] { second.Wait(); });
  // The id in the last argument picks the request: only second is woken, and first stays
  // unanswered.
  EXPECT_TRUE(Receive(Message("preAutomationScriptExecuteCompleted", {"i:" + secondId})));
  secondWaiter.join();
  EXPECT_TRUE(second.IsReceived());
  EXPECT_FALSE(second.IsTimedOut());
  ASSERT_TRUE(second.GetResponse());
  EXPECT_EQ(second.GetResponse()->GetName(), "preAutomationScriptExecuteCompleted");
  EXPECT_FALSE(first.IsReceived());
  EXPECT_FALSE(first.GetResponse());

  std::thread firstWaiter([&] { first.Wait(); });
  // The lookup answer carries the id last, after the name and four integers, and is kept whole as
  // the response.
  EXPECT_TRUE(Receive(Message("controlLookupCompleted",
                              {"s:okButton", "i:10", "i:20", "i:300", "i:40", "i:" + firstId})));
  firstWaiter.join();
  ASSERT_TRUE(first.GetResponse());
  EXPECT_EQ(bridge_test::ArgumentsText(*first.GetResponse()->GetArgumentList()),
            "s:\"okButton\" i:10 i:20 i:300 i:40 i:" + firstId);

  // Answered requests stay pending until removed; removing them in any order empties the table.
  protocol_.RemovePendingSynchronousMessage(&second);
  protocol_.RemovePendingSynchronousMessage(&first);
  EXPECT_EQ(protocol_.GetPendingSynchronousMessageCount(), 0u);
  // Matched answers log nothing.
  EXPECT_THAT(log.Messages(), IsEmpty());
}

TEST_F(ShellMessageProtocolTest, AnswerAfterTheTimeOutMatchesNothing) {
  test_support::LogCapture log;
  SynchronousIPCMessage request(Message("automationIdFromPoint", {"i:5", "i:6"}));
  request.SetTimeout(0);  // ignored
  // The refused zero leaves the default in place, and SetTimeout(1) then makes Wait give up almost
  // at once.
  EXPECT_EQ(request.GetTimeout(), 10000);
  request.SetTimeout(1);
  ASSERT_TRUE(protocol_.SendSynchronousMessage(browser_, &request));
  request.Wait();  // nobody answers
  // Timing out leaves the request unreceived and with no response.
  EXPECT_TRUE(request.IsTimedOut());
  EXPECT_FALSE(request.IsReceived());
  // Removing it first means the late answer below finds no pending request with its id.
  protocol_.RemovePendingSynchronousMessage(&request);

  const std::string id = std::to_string(request.GetMessageId());
  // The protocol still reports the late answer as handled, but logs it as unknown and leaves the
  // removed request untouched.
  EXPECT_TRUE(Receive(Message("automationIdLookupCompleted",
                              {"s:save", "i:1", "i:2", "i:3", "i:4", "i:" + id})));
  EXPECT_FALSE(request.GetResponse());
  EXPECT_THAT(log.Messages(),
              ElementsAre("Unknown synchronous IPC response received. Message type=automationIdLookupCompleted"));
}

TEST_F(ShellMessageProtocolTest, RequestWithoutMainBrowserEndsAtOnce) {
  SynchronousIPCMessage request(Message("postAutomationScriptExecute", {}));
  // With no browser, the send fails at once, marks the request timed out and registers nothing.
  EXPECT_FALSE(protocol_.SendSynchronousMessage(nullptr, &request));
  request.Wait();  // returns at once
  EXPECT_TRUE(request.IsTimedOut());
  EXPECT_FALSE(request.GetResponse());
  EXPECT_EQ(protocol_.GetPendingSynchronousMessageCount(), 0u);

  browser_->MarkClosed();  // the page is gone: the send fails
  SynchronousIPCMessage late(Message("postAutomationScriptExecute", {}));
  // A closed browser fails the send the same way: the request is timed out without a Wait and is
  // not pending.
  EXPECT_FALSE(protocol_.SendSynchronousMessage(browser_, &late));
  EXPECT_TRUE(late.IsTimedOut());
  EXPECT_EQ(protocol_.GetPendingSynchronousMessageCount(), 0u);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
