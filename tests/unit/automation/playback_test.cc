/*
 * Tests script playback: the pre- and post-execute requests to the page around the commands, the
 * pause between commands for each playback speed, stop requests, failure reports, missing
 * handshake answers and the wait for idle browsers. TestScript records each Wait instead of
 * pausing, and PlaybackListener records the reported states from Playing on and can request a
 * stop. Playback runs on the script's own thread, so each test pumps the UI loop until the
 * listener sees an end state, then joins that thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "shell/automation/automation_script.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using automation::AutomationScript;
using automation::ScriptState;
using ::testing::Contains;
using ::testing::ElementsAre;

// A script whose pauses are recorded, and whose stop can be requested by the
// test when a given command is about to run.
class TestScript : public AutomationScript {
 public:
  using AutomationScript::AutomationScript;
  // Called on the playback thread while the test reads the list, hence the lock.
  void Wait(int milliseconds) override {
    std::lock_guard<std::mutex> lock(mutex_);
    waits.push_back(milliseconds);
  }
  // Sets the idle wait's time-out and poll interval. Play sets both to 0.
  void SetIdleWait(int timeoutMs, int pollMs) {
    idle_timeout_ms_ = timeoutMs;
    idle_poll_ms_ = pollMs;
  }
  std::vector<int> Waits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits;
  }

 private:
  std::mutex mutex_;
  std::vector<int> waits;
};

class PlaybackListener : public automation::ScriptStateListener {
 public:
  void OnScriptState(ScriptState state, const std::string& message, AutomationScript* script) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state >= ScriptState::Playing) played.push_back(std::to_string(static_cast<int>(state)) + " " + message);
    if (state == ScriptState::PlayingCommand && message == stopBefore) script->RequestStop();
    if (state == ScriptState::Stopped || state == ScriptState::Succeeded || state == ScriptState::Failed) ended = true;
  }
  std::string GetScriptsFolder() override { return folder; }
  int GetPlaybackSpeed() override { return speed; }
  std::vector<std::string> Played() {
    std::lock_guard<std::mutex> lock(mutex_);
    return played;
  }
  std::string folder;
  int speed = 1;
  std::string stopBefore;
  std::atomic<bool> ended{false};

 private:
  std::mutex mutex_;
  std::vector<std::string> played;
};

class PlaybackTest : public AutomationTest {
 protected:
  PlaybackTest() { listener_.folder = folder_.Child("scripts"); }
  // Joins a script thread that is still started, so it is not left running past the fixture.
  ~PlaybackTest() override {
    if (script_ && script_->state() == core::Thread::STARTED) script_->Join();
  }
  // Parses and plays the script; true when playback ended in time.
  bool Play(const std::string& text) {
    WriteScript("sub.txt", "Sleep(3)\n");
    script_ = std::make_unique<TestScript>(client_, &listener_);
    if (!script_->Parse(WriteScript("main.txt", text), nullptr)) return false;
    script_->SetIdleWait(0, 0);
    if (!script_->Play()) return false;
    const bool ended = framework_->PumpUiUntil([&] { return listener_.ended.load(); }, std::chrono::seconds(60));
    script_->Join();
    return ended;
  }
  PlaybackListener listener_;
  std::unique_ptr<TestScript> script_;
};

TEST_F(PlaybackTest, CommandsRunBetweenTheHandshakesWithThePausePerSpeed) {
  // Speed maps to pause as 0 to 1000, 1 to 500 and 2 to 100, and speed 7 gets the same pause as
  // speed 1. There are two pauses because the Run line adds the one Sleep of sub.txt as a second
  // command.
  for (const auto& [speed, pause] : std::vector<std::pair<int, int>>{{0, 1000}, {1, 500}, {2, 100}, {7, 500}}) {
    listener_.speed = speed;
    // ended and the recorded calls are reset so each speed is checked on its own run.
    listener_.ended = false;
    framework_->calls().Clear();
    ASSERT_TRUE(Play("Sleep(1)\nRun(sub.txt)\n"));
    EXPECT_EQ(script_->GetState(), ScriptState::Succeeded);
    EXPECT_THAT(RequestsToPage(), ElementsAre("preAutomationScriptExecute", "postAutomationScriptExecute"));
    EXPECT_EQ(script_->Waits(), (std::vector<int>{pause, pause})) << speed;
  }
  EXPECT_THAT(listener_.Played(), Contains("6 main.txt - line 1"));
  // Commands taken from the subscript are announced with the subscript's name and line.
  EXPECT_THAT(listener_.Played(), Contains("6 sub.txt - line 1"));
  EXPECT_THAT(log_->Messages(), Contains("Automation: Script " + folder_.Child("scripts/main.txt") + " succeeded"));
  // The browser got the keyboard focus to play.
  EXPECT_EQ(framework_->calls().Count("SetFocus"), 1u);
}

TEST_F(PlaybackTest, AStopRequestEndsPlaybackBeforeTheNextCommand) {
  listener_.stopBefore = "main.txt - line 2";
  ASSERT_TRUE(Play("Sleep(1)\nSleep(2)\nSleep(3)\n"));
  EXPECT_EQ(script_->GetState(), ScriptState::Stopped);
  // Line 2 was about to run when the stop came; it still runs, line 3 does not.
  EXPECT_THAT(listener_.Played(), ElementsAre("5 ", "6 main.txt - line 1", "6 main.txt - line 2", "7 "));
  EXPECT_THAT(RequestsToPage(), ElementsAre("preAutomationScriptExecute", "postAutomationScriptExecute"));
}

TEST_F(PlaybackTest, AFailingCommandFailsTheScriptWithItsLine) {
  ASSERT_TRUE(Play("Sleep(1)\nMouseUp(left)\nSleep(2)\n"));
  EXPECT_EQ(script_->GetState(), ScriptState::Failed);
  const std::string main = folder_.Child("scripts/main.txt");
  EXPECT_EQ(listener_.Played().back(), "9 Line 2 - \"MouseUp(left)\" file=" + main);
  EXPECT_THAT(log_->Messages(), Contains("Automation: Script " + main + " failed to execute at line 2 - MouseUp(left)"));
  // The closing handshake is still sent after a failed command.
  EXPECT_THAT(RequestsToPage(), ElementsAre("preAutomationScriptExecute", "postAutomationScriptExecute"));
}

TEST_F(PlaybackTest, MissingHandshakeAnswersFailThePlayback) {
  // No answer to the first handshake: no command runs, no second handshake.
  AnswerHandshakes(false, true);
  client_->responseTimeoutMs = 300;
  WriteScript("sub.txt", "");
  script_ = std::make_unique<TestScript>(client_, &listener_);
  ASSERT_TRUE(script_->Parse(WriteScript("main.txt", "Sleep(1)\n"), nullptr));
  script_->SetIdleWait(0, 0);
  ASSERT_TRUE(script_->Play());
  ASSERT_TRUE(framework_->PumpUiUntil([&] { return listener_.ended.load(); }, std::chrono::seconds(30)));
  script_->Join();
  // The only state reported is the failure, and only the first request reaches the page.
  EXPECT_EQ(listener_.Played(), std::vector<std::string>{"9 Pre-Execute response not received from web app."});
  EXPECT_THAT(RequestsToPage(), ElementsAre("preAutomationScriptExecute"));
  // No answer to the second one: the commands ran, the script still fails.
  AnswerHandshakes(true, false);
  listener_.ended = false;
  framework_->calls().Clear();
  ASSERT_TRUE(Play("Sleep(1)\n"));
  // The end state is Failed even though the command ran.
  EXPECT_EQ(script_->GetState(), ScriptState::Failed);
  EXPECT_EQ(listener_.Played().back(), "9 Post-Execute response not received from web app.");
}

TEST_F(PlaybackTest, PlaybackWaitsForIdleBrowsersUntilItsTimeout) {
  WriteScript("sub.txt", "");
  script_ = std::make_unique<TestScript>(client_, &listener_);
  ASSERT_TRUE(script_->Parse(WriteScript("main.txt", "Sleep(1)\n"), nullptr));
  // Activity just now: never idle while the (unmoving) clock says so; the
  // wait gives up once the script's own clock passes the time-out.
  script_->SetIdleWait(1, 5000);
  client_->OnConsoleMessage(browser_, "", "", 0);  // activity now, on an unmoving clock
  ASSERT_TRUE(script_->Play());
  ASSERT_TRUE(framework_->PumpUiUntil([&] { return listener_.ended.load(); }, std::chrono::seconds(30)));
  script_->Join();
  EXPECT_THAT(log_->Messages(),
              Contains("Automation: Script timed out waiting for browsers to become idle. Proceeding with playback."));
  EXPECT_EQ(script_->GetState(), ScriptState::Succeeded);
  // Only Ready scripts play.
  EXPECT_FALSE(script_->Play());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
