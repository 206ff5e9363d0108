// The main browser client's routing of requests: the local API for the main
// browser's main frame only, registered preview frames served from their
// folders until the page changes, and the one-shot next-dialog path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/framework_double/request_runner.h"
#include "tests/unit/client/client_test_fixture.h"

namespace quorl_authoring_tool_shell::client_test {
namespace {

using framework_double::MakeRequest;
using framework_double::RequestResult;

// Both addresses share the host and the "quorl/studio/1.0/" prefix; browsers start at the first,
// and the preview frame starts at the second.
constexpr char kAppUrl[] = "https://static.quorl.invalid/quorl/studio/1.0/index.html";
constexpr char kPreviewUrl[] = "https://static.quorl.invalid/quorl/studio/1.0/preview/blank.html";

class ClientRoutingTest : public ClientTest {
 protected:
  // A request delivered while this (UI) thread runs UI tasks, for handlers
  // that work on the UI thread.
  RequestResult DeliverPumping(const RefPtr<DoubleBrowser>& browser, RefPtr<framework::Frame> frame,
                               const std::string& url) {
    // The request runs on a second thread while this thread pumps UI tasks, so a handler that
    // waits for UI-thread work can finish; `done` is atomic because it is written by the requester
    // and read by the pump's predicate.
    RequestResult result;
    std::atomic<bool> done{false};
    std::thread requester([&] {
      result = framework_->DeliverRequest(browser, frame, MakeRequest(url));
      done = true;
      // Wakes the pump so it re-evaluates the predicate instead of waiting for the next UI task.
      framework_->Notify();
    });
    framework_->PumpUiUntil([&] { return done.load(); });
    // Joining before returning ensures `result` is fully written and that the thread no longer
    // refers to this frame's locals.
    requester.join();
    return result;
  }
};

// Checks the local API across every combination: only the first browser's main frame gets an
// answer, while a second browser, a sub-frame, a missing frame and an unknown API path all go
// unhandled.
TEST_F(ClientRoutingTest, TheApiAnswersOnlyTheMainBrowsersMainFrame) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client, kAppUrl);
  // A second browser of the same client is not the main browser, because the first one created
  // took that role.
  RefPtr<DoubleBrowser> popup = CreateBrowser(client, kAppUrl);
  auto frame = browser->AddFrame("other", kPreviewUrl);
  // The file must exist so the "exists" query has something real to report for the handled case.
  ASSERT_TRUE(test_support::WriteFile(profile_.Child("a.txt"), "x"));
  const std::string url = "https://quorl-shell/api/file?method=exists&file=" + profile_.Child("a.txt");

  RequestResult main = framework_->DeliverRequest(browser, browser->main_frame(), MakeRequest(url));
  EXPECT_TRUE(main.handled);
  EXPECT_EQ(main.status, 200);
  EXPECT_FALSE(framework_->DeliverRequest(popup, popup->main_frame(), MakeRequest(url)).handled) << "pop-up";
  EXPECT_FALSE(framework_->DeliverRequest(browser, frame, MakeRequest(url)).handled) << "sub-frame";
  EXPECT_FALSE(framework_->DeliverRequest(browser, nullptr, MakeRequest(url)).handled) << "no frame";
  // "files" rather than "file": an unknown path under the API host is not handled even from the
  // main frame.
  EXPECT_FALSE(framework_->DeliverRequest(browser, browser->main_frame(),
                                          MakeRequest("https://quorl-shell/api/files?method=exists"))
                   .handled);
}

// Registration alone does not serve files; serving begins with startRequestHandling and ends when
// the main frame's address changes.
TEST_F(ClientRoutingTest, RegisteredFrameIsServedFromItsFolderUntilTheAddressChanges) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client, kAppUrl);
  auto preview = browser->AddFrame("preview", kPreviewUrl);
  std::filesystem::create_directories(profile_.Child("site"));
  ASSERT_TRUE(test_support::WriteFile(profile_.Child("site/doc.html"), "<p>local</p>"));
  const std::string docUrl = "https://static.quorl.invalid/quorl/studio/1.0/preview/doc.html";

  ASSERT_TRUE(FromPage(browser, "setupRequestHandling", [&](framework::ListValue& a) {
    a.SetString(0, "preview");
    a.SetString(1, profile_.Child("site"));
    a.SetString(2, "");
  }));
  // Compares the body rather than the handled flag, since the request may still be answered some
  // other way; it only must not come from the folder.
  EXPECT_NE(framework_->DeliverRequest(browser, preview, MakeRequest(docUrl)).body, "<p>local</p>") << "stopped";
  ASSERT_TRUE(FromPage(browser, "startRequestHandling", [&](framework::ListValue& a) {
    a.SetString(0, "preview");
    a.SetString(1, "");
  }));
  RequestResult served = framework_->DeliverRequest(browser, preview, MakeRequest(docUrl));
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.mime_type, "text/html");
  EXPECT_EQ(served.body, "<p>local</p>");

  // The main frame moves on: every registration is gone.
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
    // Run on the UI thread, where the client's address-change callback is expected.
    client->OnAddressChange(browser, browser->main_frame(), "https://static.quorl.invalid/quorl/studio/1.0/other.html");
  }));
  EXPECT_NE(framework_->DeliverRequest(browser, preview, MakeRequest(docUrl)).body, "<p>local</p>") << "cleared";
}

TEST_F(ClientRoutingTest, NextDialogPathAnswersOneDialogRequest) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client, kAppUrl);
  client->SetNextDialogPath("/out/answer");
  // Delivered with pumping because the dialog handler works on the UI thread; with the path set
  // beforehand, the stored path is returned as the body instead of a dialog being shown.
  RequestResult answered = DeliverPumping(browser, browser->main_frame(), "https://quorl-shell/api/dialog?mode=directory");
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "/out/answer");
  // The path is consumed by the request it answered, so taking it afterwards yields an empty
  // string.
  EXPECT_EQ(client->TakeNextDialogPath(), "");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::client_test
