// The fixture of the end-to-end tests of the framework layer: one recording
// client per test, pages served by the client under kApp, and a hosted main
// browser in a plain X window.
#ifndef QUORL_TESTS_E2E_FRAMEWORK_HOSTED_BROWSER_TEST_H_
#define QUORL_TESTS_E2E_FRAMEWORK_HOSTED_BROWSER_TEST_H_

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/framework/browser_host.h"
#include "tests/e2e/framework/chromium_harness.h"

namespace quorl_authoring_tool_shell::e2e {

// 30 s is the limit for each single wait in these tests.
inline constexpr int kDeadlineMs = 30000;
// Every page from AddPage is keyed and served under this origin.
inline constexpr char kApp[] = "https://app.test/";

class GlobalEnvironment : public ::testing::Environment {
 public:
  // Chromium is shut down once, after every test has run, rather than once per test.
  void TearDown() override { ChromiumEnvironment::Get().Shutdown(); }
};
// Registering at static initialization lets gtest run TearDown at the end; the pointer is kept
// only so the call runs.
inline const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new GlobalEnvironment);

class HostedBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChromiumEnvironment& env = ChromiumEnvironment::Get();
    // If the environment did not start, every test fails here with the reason.
    ASSERT_TRUE(env.ready()) << env.problem();
    client_ = new RecordingClient;
    client_->serve = [this](RefPtr<Request> request) -> RefPtr<ResourceHandler> {
      std::string url = request->GetURL();
      std::string path = url.substr(0, url.find('?'));
      std::lock_guard<std::mutex> lock(pages_mutex_);
      auto it = pages_.find(path);
      if (it != pages_.end())
        return new StaticHandler(200, "text/html", HeaderMap(), it->second);
      return api_ ? api_(request) : nullptr;
    };
  }

  void AddPage(const std::string& path, const std::string& html) {
    std::lock_guard<std::mutex> lock(pages_mutex_);
    pages_[kApp + path] = html;
  }

  // The hosted main browser, showing kApp + path.
  RefPtr<Browser> OpenHosted(const std::string& path) {
    // Each call makes a new 800×600 X window, and the browser is placed as a child filling all of
    // it.
    host_ = ChromiumEnvironment::Get().CreateHostWindow(800, 600);
    WindowInfo info;
    info.SetAsChild(host_, Rect{0, 0, 800, 600});
    EXPECT_TRUE(BrowserHost::CreateBrowser(info, client_, kApp + path, BrowserSettings()));
    // CreateBrowser returns before the browser exists, so this waits until the client has recorded
    // a created browser.
    EXPECT_TRUE(RunUntil(
        [&] {
          std::lock_guard<std::mutex> lock(client_->mutex);
          return !client_->created.empty();
        },
        kDeadlineMs));
    std::lock_guard<std::mutex> lock(client_->mutex);
    // This is the first browser the client recorded, which is the hosted one when OpenHosted is
    // the first creation in the test.
    return client_->created.empty() ? nullptr : client_->created.front();
  }

  RefPtr<RecordingClient> client_;
  std::function<RefPtr<ResourceHandler>(RefPtr<Request>)> api_;
  std::mutex pages_mutex_;
  std::map<std::string, std::string> pages_;
  unsigned long host_ = 0;
};

}  // namespace quorl_authoring_tool_shell::e2e

#endif  // QUORL_TESTS_E2E_FRAMEWORK_HOSTED_BROWSER_TEST_H_
