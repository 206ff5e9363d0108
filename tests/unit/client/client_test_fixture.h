// A main browser client on the framework test double, with real preferences,
// platform utilities and file I/O in a private profile folder.
#ifndef QUORL_TESTS_UNIT_CLIENT_CLIENT_TEST_FIXTURE_H_
#define QUORL_TESTS_UNIT_CLIENT_CLIENT_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preference_manager.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::client_test {

using framework::RefPtr;
using framework_double::DoubleBrowser;
using framework_double::FrameworkDouble;

// The client with the seams a test wants to control: the close timer and the
// other delayed tasks are kept for the test to run, the screen DPI is chosen,
// and quitting the message loop is counted.
class TestClient : public cef_objects::QuorlCefClient {
 public:
  using QuorlCefClient::QuorlCefClient;

  void PostDelayedTask(framework::Task task, int64_t delayMs) override {
    delayed.push_back({std::move(task), delayMs});
  }
  double GetSystemDpi() override { return dpi; }
  void QuitMessageLoop() override { ++quits; }
  uint64_t GetTickCount() override { return clock; }

  // Runs the delayed tasks posted so far, in order.
  void RunDelayedTasks() {
    auto tasks = std::move(delayed);
    delayed.clear();
    for (auto& entry : tasks) entry.task();
  }

  struct Delayed {
    framework::Task task;
    int64_t delayMs;
  };
  std::vector<Delayed> delayed;
  double dpi = 96.0;
  int quits = 0;
  uint64_t clock = 1000000;
};

class ClientTest : public ::testing::Test {
 protected:
  ClientTest();
  ~ClientTest() override;

  // A client; developer mode as given.
  RefPtr<TestClient> MakeClient(bool developerMode = false, int port = 9333);
  // A browser of the client, announced to it (OnAfterCreated on the UI thread).
  RefPtr<DoubleBrowser> CreateBrowser(const RefPtr<TestClient>& client, const std::string& url = std::string());
  // A message from the page bridge of `browser` to the client.
  bool FromPage(const RefPtr<DoubleBrowser>& browser, const std::string& name,
                const std::function<void(framework::ListValue&)>& fill = nullptr);
  // Messages sent to the page bridge so far: "name[args]".
  std::vector<std::string> SentToPage() const;
  // The web application folder of the private profile, and a file in it.
  std::string WebAppFile(const std::string& relative) const;
  void WriteWebAppFile(const std::string& relative, const std::string& content) const;

  test_support::ScopedTempDir profile_;
  std::unique_ptr<test_support::ScopedEnvironment> environment_;
  std::unique_ptr<test_support::LogCapture> log_;
  std::unique_ptr<FrameworkDouble> framework_;
  PlatformUtils platform_;
  std::unique_ptr<preferences::PreferenceManager> preferences_;
  RefPtr<FileIOManager> file_io_;
};

}  // namespace quorl_authoring_tool_shell::client_test

#endif  // QUORL_TESTS_UNIT_CLIENT_CLIENT_TEST_FIXTURE_H_
