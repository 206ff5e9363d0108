// Recording through the automation manager on the framework double, with the
// real X input monitor: the mode, what the toolbar shows, the focus given to
// the page, and a recording that cannot start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/automation/automation_manager.h"
#include "shell/automation/input_monitor.h"
#include "shell/linux/input_monitor_linux.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using automation::AutomationManager;
using ::testing::Contains;
using ::testing::ElementsAre;

// What the manager asked of the toolbar, one text per call.
class ToolbarCalls : public automation::AutomationUpdateInterface {
 public:
  // Each toolbar call is stored as one text, so the test can check both the calls and their order.
  void SetStatusText(const std::string& text) override { calls.push_back("status '" + text + "'"); }
  // The mask is printed in hex, so the first disabling call reads "buttons off 0x11101".
  void EnableButtons(bool enable, unsigned mask) override {
    char text[64];
    snprintf(text, sizeof(text), "buttons %s 0x%x", enable ? "on" : "off", mask);
    calls.push_back(text);
  }
  void EnableNavigation(bool enable) override { calls.push_back(enable ? "navigation on" : "navigation off"); }
  void ShowRecording(bool recording) override { calls.push_back(recording ? "record shows stop" : "record shows record"); }
  std::vector<std::string> calls;
};

// Uses a real X input monitor, created through the factory installed in SetUp. Recording therefore
// needs a display.
class RecordingManagerTest : public AutomationTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test.sh provides one)";
    // StartRecording gets its monitor from this factory. TearDown clears it again so later tests
    // start without one.
    automation::SetInputMonitorFactory(&InputMonitorLinux::Create);
    // The manager gets four folders (scripts, input, known_good, output) inside the test's
    // temporary folder.
    manager_ = std::make_unique<AutomationManager>(
        client_, &toolbar_,
        automation::AutomationFolders{folder_.Child("scripts"), folder_.Child("input"), folder_.Child("known_good"),
                                      folder_.Child("output")});
    manager_->Initialize();
  }
  void TearDown() override {
    // The manager is destroyed before the factory is cleared.
    manager_.reset();
    automation::SetInputMonitorFactory(nullptr);
  }

  ToolbarCalls toolbar_;
  std::unique_ptr<AutomationManager> manager_;
};

TEST_F(RecordingManagerTest, RecordingShowsOnTheToolbarAndFocusesThePage) {
  ASSERT_TRUE(manager_->StartRecording());
  EXPECT_TRUE(manager_->IsRecording());
  EXPECT_EQ(manager_->GetMode(), AutomationManager::Mode::kRecording);
  // Starting a recording gives the page focus through exactly one SetFocus call on the framework
  // double.
  EXPECT_EQ(framework_->calls().Calls("SetFocus").size(), 1u);
  // A second start is refused while recording.
  EXPECT_FALSE(manager_->StartRecording());
  EXPECT_TRUE(manager_->IsRecording());

  // Stopping reverses the start. The expected list shows start disabling navigation and buttons
  // and showing "Recording"; stop turns all buttons on, clears the status and switches the record
  // button back.
  manager_->StopRecording();
  EXPECT_FALSE(manager_->IsRecording());
  EXPECT_EQ(manager_->GetMode(), AutomationManager::Mode::kIdle);
  EXPECT_THAT(toolbar_.calls, ElementsAre("navigation off", "buttons off 0x11101", "status 'Recording'",
                                          "record shows stop", "navigation on", "buttons on 0xffffffff", "status ''",
                                          "record shows record"));
  EXPECT_THAT(log_->Messages(), Contains("Automation: Script recording stopped"));
  // A new recording starts a new monitor.
  ASSERT_TRUE(manager_->StartRecording());
  manager_->StopRecording();
}

TEST_F(RecordingManagerTest, RecordingThatCannotWatchInputStaysIdle) {
  // With no factory installed, no monitor can be made. Start fails with only a status text, and
  // the toolbar is not disabled.
  automation::SetInputMonitorFactory(nullptr);
  EXPECT_FALSE(manager_->StartRecording());
  EXPECT_EQ(manager_->GetMode(), AutomationManager::Mode::kIdle);
  EXPECT_THAT(toolbar_.calls, ElementsAre("status 'Unable to start recording'"));
  EXPECT_THAT(log_->Messages(), Contains("Automation: Unable to start recording"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
