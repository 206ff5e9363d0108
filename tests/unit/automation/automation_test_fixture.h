// Automation against the framework test double: a main browser client with
// real file I/O in a private folder, a main browser whose page answers the
// shell's synchronous requests the way the test says, and the recorded input.
#ifndef QUORL_TESTS_UNIT_AUTOMATION_AUTOMATION_TEST_FIXTURE_H_
#define QUORL_TESTS_UNIT_AUTOMATION_AUTOMATION_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/automation/browser_action_base.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preference_manager.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::automation_test {

using framework::RefPtr;
using framework_double::DoubleBrowser;
using framework_double::FrameworkDouble;
using framework_double::RecordedCall;

// The client's clock decides whether the browsers are idle.
class TestClient : public cef_objects::QuorlCefClient {
 public:
  using QuorlCefClient::QuorlCefClient;
  void PostDelayedTask(framework::Task, int64_t) override {}
  void QuitMessageLoop() override {}
  uint64_t GetTickCount() override { return clock.load(); }
  // A page that never answers costs the request's time-out: tests shorten it.
  bool SendSynchronousMessage(cef_objects::SynchronousIPCMessage* message) override {
    if (message && responseTimeoutMs > 0) message->SetTimeout(responseTimeoutMs);
    return QuorlCefClient::SendSynchronousMessage(message);
  }
  std::atomic<uint64_t> clock{1000000};
  std::atomic<int> responseTimeoutMs{0};
};

// An action whose pauses are recorded instead of slept.
template <class Action>
class Paced : public Action {
 public:
  using Action::Action;
  void Wait(int milliseconds) override {
    std::lock_guard<std::mutex> lock(mutex_);
    waits_.push_back(milliseconds);
  }
  std::vector<int> waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> waits_;
};

// The page's answer to one control lookup: left, top, width, height as ints
// or doubles; `answer` false lets the lookup time out.
struct LookupAnswer {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool asDoubles = false;
  bool answer = true;
};

class AutomationTest : public ::testing::Test {
 protected:
  AutomationTest();
  ~AutomationTest() override;

  // Input the browser received: "SendKeyEvent", "SendMouseClickEvent", ...
  std::vector<RecordedCall> Input() const;
  // Names of the synchronous requests sent to the page.
  std::vector<std::string> RequestsToPage() const;
  // The next lookups are answered in this order (then: not answered).
  void AnswerLookups(std::vector<LookupAnswer> answers);
  // The next "which control is here" requests are answered in this order
  // with a control id and its rectangle (then: not answered).
  void AnswerIdLookups(std::vector<std::pair<std::string, LookupAnswer>> answers);
  // Whether the page answers the script handshakes.
  void AnswerHandshakes(bool pre, bool post);
  // Forgets the process-wide mouse state (a new process).
  static void ResetMouse();
  // Runs work on a thread of its own (as playback does) while this thread
  // serves the UI thread's tasks (the page's answers); false when work
  // returned false or did not end within a minute.
  bool OffUi(const std::function<bool()>& work);
  std::string WriteScript(const std::string& name, const std::string& text) const;

  test_support::ScopedTempDir folder_;
  std::unique_ptr<test_support::ScopedEnvironment> environment_;
  std::unique_ptr<test_support::LogCapture> log_;
  std::unique_ptr<FrameworkDouble> framework_;
  PlatformUtils platform_;
  std::unique_ptr<preferences::PreferenceManager> preferences_;
  RefPtr<FileIOManager> file_io_;
  RefPtr<TestClient> client_;
  RefPtr<DoubleBrowser> browser_;

 private:
  void OnCall(const RecordedCall& call);
  std::mutex mutex_;
  std::deque<LookupAnswer> lookups_;
  std::deque<std::pair<std::string, LookupAnswer>> id_lookups_;
  bool answer_pre_ = true;
  bool answer_post_ = true;
};

}  // namespace quorl_authoring_tool_shell::automation_test

#endif  // QUORL_TESTS_UNIT_AUTOMATION_AUTOMATION_TEST_FIXTURE_H_
