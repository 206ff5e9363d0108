// Playback sessions with real scripts, real files and the real main browser
// client on the framework double, whose page answers the script handshakes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/automation/automation_manager.h"
#include "shell/core/preference_keys.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preference_manager.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The window's side of the toolbar: records the status line.
class RecordingUpdater : public AutomationUpdateInterface {
 public:
  // The hook is copied under the lock but called only after the lock is released. std::mutex is
  // not recursive, so a hook whose work reaches SetStatusText again would otherwise block on
  // itself.
  void SetStatusText(const std::string& text) override {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(text);
      hook = on_status;
    }
    if (hook) hook(text);
  }
  // Returns a copy taken under the lock, so the caller can look through it while other threads
  // keep appending.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  // Called with each text after it has been recorded. Assign it before playback starts:
  // SetStatusText reads it under the mutex, but this assignment takes no lock.
  std::function<void(const std::string&)> on_status;

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Screenshots go to a plain file here: the unit tests have no display. The
// clock can be stopped.
class TestManager : public AutomationManager {
 public:
  using AutomationManager::AutomationManager;
  // When set, LocalTime returns this time instead of the clock's, so the session folder names can
  // be predicted.
  std::optional<std::tm> fixed_time;

 protected:
  // Writes a small file instead of capturing the screen, so checks can look for
  // failure_screenshot_N.png. Returns false when the write fails.
  bool SaveScreenshot(const std::string& path) override { return test_support::WriteFile(path, "picture"); }
  std::tm LocalTime() override { return fixed_time ? *fixed_time : AutomationManager::LocalTime(); }
};

// The page answers the script handshakes (the fixture's default).
class PlaybackTest : public automation_test::AutomationTest {
 protected:
  // Speed 2 is what the settings dialog stores for its fast button. It is stored before any
  // manager exists because MakeManager's Initialize reads the settings. The folders sit under
  // folder_'s Documents child.
  PlaybackTest() {
    preferences_->SetInt("Settings", preferences::kAutomationPlaybackSpeed, 2);
    folders_ = DefaultAutomationFolders(folder_.Child("Documents"));
  }
  // The manager goes first. Destroying it stops and joins any script still playing, so nothing is
  // left running when the main browser closes.
  ~PlaybackTest() override {
    manager_.reset();
    // The main browser and its client hold each other until it closes.
    framework_->Close(browser_, true);
  }

  // A manager with its settings read and its folders made; continue on
  // failure as given.
  TestManager& MakeManager(bool continueOnFailure = true) {
    // Stored before the manager is built, because Initialize reads the settings.
    preferences_->SetBool("Settings", preferences::kAutomationContinueOnFailure, continueOnFailure);
    // Replaces and destroys any previous manager. The manager keeps the raw updater pointer, so
    // updater_ must outlive it.
    manager_ = std::make_unique<TestManager>(client_, updater_.get(), folders_);
    // Initialize makes the automation folders, so the files below can be written into them.
    manager_->Initialize();
    WriteFile(folders_.knownGood + "/good.html", "<p>known good</p>");
    WriteFile(folders_.input + "/other.html", "<p>something else</p>");
    // pass.txt leaves a "made" folder in the session's output, which is how later checks tell
    // whether it ran.
    WriteScript("pass.txt", "CreateDirectory(${output_folder}/made)\n");
    WriteScript("fail.txt", "// compares two different documents\nCompareFiles(${known_good_folder}/good.html, "
                            "${input_folder}/other.html)\n");
    // The first line is valid and the second is an unknown command, so this script fails to parse
    // rather than failing while it plays.
    WriteScript("bad.txt", "Sleep(1)\nNoSuchCommand(1)\n");
    // Three short commands leave time to press stop between them.
    WriteScript("stop.txt", "Sleep(1)\nSleep(1)\nSleep(1)\n");
    return *manager_;
  }
  // ASSERT_TRUE in this helper returns only from the helper, not from the calling test. The
  // failure is still recorded and names the path.
  void WriteFile(const std::string& path, const std::string& text) {
    ASSERT_TRUE(test_support::WriteFile(path, text)) << path;
  }
  void WriteScript(const std::string& name, const std::string& text) { WriteFile(folders_.scripts + "/" + name, text); }
  std::string Script(const std::string& name) { return folders_.scripts + "/" + name; }

  // Loads and plays on this (the UI) thread, then runs the UI thread's tasks
  // until the session has ended. Returns the session's folder.
  std::string PlaySession(const std::string& name, bool expectLoaded = true) {
    EXPECT_EQ(manager_->LoadScripts(Script(name)), expectLoaded) << name;
    if (!expectLoaded) return std::string();
    const std::string folder = manager_->GetSettings().sessionOutputFolder;
    EXPECT_FALSE(folder.empty());
    EXPECT_TRUE(manager_->PlayScripts());
    EXPECT_TRUE(WaitForSessionEnd());
    return folder;
  }
  bool WaitForSessionEnd() {
    // Waits for both signs of the end: the manager back in idle mode, and its session folder
    // cleared.
    return framework_->PumpUiUntil([this] {
      return manager_->GetMode() == AutomationManager::Mode::kIdle && manager_->GetSettings().sessionOutputFolder.empty();
    });
  }
  std::vector<std::string> FinalTexts() {
    std::vector<std::string> finals;
    for (const std::string& text : updater_->Texts()) {
      if (text.rfind("Script completed", 0) == 0 || text.rfind("Script failed", 0) == 0 ||
          text.rfind("Script stopped", 0) == 0) {
        finals.push_back(text);
      }
    }
    return finals;
  }
  std::string Report(const std::string& folder) { return test_support::ReadFile(folder + "/junit_report.xml"); }

  AutomationFolders folders_;
  // Declared before manager_, so it is destroyed after the manager, which holds its raw pointer.
  std::unique_ptr<RecordingUpdater> updater_ = std::make_unique<RecordingUpdater>();
  std::unique_ptr<TestManager> manager_;
};

// The capital .LIST extension still marks a list. a.txt is inside a block comment and c.txt is
// behind a line comment, so only b.txt is queued, and loading alone shows no playing status.
TEST_F(PlaybackTest, ListLoadsOnlyWhatItsCommentsLeave) {
  TestManager& manager = MakeManager();
  WriteScript("b.txt", "Sleep(1)\n");
  WriteScript("c.txt", "Sleep(1)\n");
  WriteScript("suite.LIST", "/* a.txt */ b.txt\n// c.txt\n");
  ASSERT_TRUE(manager.LoadScripts(Script("suite.LIST")));
  EXPECT_THAT(manager.QueuedScripts(), ElementsAre(Script("b.txt")));
  EXPECT_THAT(updater_->Texts(), ElementsAre("Parsing script", "Script(s) parsed and ready to play"));
}

// missing.list names two existing scripts before the missing one, yet the whole list is refused
// before any of them is parsed. nothing.list is never written, so it fails like the empty list.
TEST_F(PlaybackTest, ListsThatCannotLoadEndTheSessionBeforeAnyParse) {
  TestManager& manager = MakeManager();
  WriteScript("missing.list", "pass.txt\nbad.txt\nmissing.txt\n");
  WriteScript("open.list", "pass.txt /* never closed\n");
  WriteScript("empty.list", "");
  WriteScript("comments.list", "// nothing\n/* at all */\n");
  struct Case {
    const char* list;
    std::string status;
  };
  const Case cases[] = {
      {"missing.list", "Script file does not exist: " + Script("missing.txt")},
      {"open.list", "Script list has unterminated multi-line comment"},
      {"empty.list", "Failed to read script list"},
      {"nothing.list", "Failed to read script list"},
      {"comments.list", "No script files were specified"},
  };
  for (const Case& c : cases) {
    // Remembers the log's length so that only this load's messages are checked. std::min keeps the
    // start inside the vector if the log is shorter than before.
    const size_t before = log_->Messages().size();
    EXPECT_FALSE(manager.LoadScripts(Script(c.list))) << c.list;
    const std::vector<std::string> all = log_->Messages();
    const std::vector<std::string> messages(all.begin() + std::min(before, all.size()), all.end());
    ASSERT_FALSE(updater_->Texts().empty());
    EXPECT_EQ(updater_->Texts().back(), c.status) << c.list;
    EXPECT_THAT(messages, Contains(HasSubstr("Automation: " + c.status))) << c.list;
    // Nothing was parsed, nothing is queued and the session is over.
    EXPECT_THAT(messages, Not(Contains(HasSubstr("Parsing script")))) << c.list;
    EXPECT_TRUE(manager.QueuedScripts().empty()) << c.list;
    EXPECT_TRUE(manager.GetSettings().sessionOutputFolder.empty()) << c.list;
  }
  // Each refused load left a report naming what failed, for CI.
  std::string reports;
  // Each refused load had its own session folder, so the reports are gathered from the whole
  // output tree.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folders_.outputRoot)) {
    if (entry.path().filename() == "junit_report.xml") reports += test_support::ReadFile(entry.path().string());
  }
  for (const Case& c : cases) {
    EXPECT_THAT(reports, HasSubstr("<error message=\"" + c.status + "\"")) << c.list;
  }
  // For a missing script, the test case is named after the missing file.
  EXPECT_THAT(reports, HasSubstr("<testcase name=\"missing.txt\""));
}

TEST_F(PlaybackTest, StatusTextsOfEveryState) {
  // Idle and Created show no text at all.
  const std::pair<ScriptState, const char*> texts[] = {
      {ScriptState::Idle, ""},
      {ScriptState::Created, ""},
      {ScriptState::Parsing, "Parsing script"},
      {ScriptState::ParseFailed, "Failed to parse script"},
      {ScriptState::Ready, "Script(s) parsed and ready to play"},
      {ScriptState::Playing, "Playing script"},
      {ScriptState::PlayingCommand, "Playing script"},
      {ScriptState::Stopped, "Script stopped"},
      {ScriptState::Succeeded, "Script completed successfully"},
      {ScriptState::Failed, "Script failed"},
  };
  for (const auto& [state, text] : texts) EXPECT_EQ(AutomationManager::StatusText(state), text);

  // As a script shows them, with their details.
  MakeManager();
  const std::string folder = PlaySession("pass.txt");
  // While playing, the status adds the script's file name and the line of the running command.
  EXPECT_THAT(updater_->Texts(), ElementsAre("Parsing script", "Script(s) parsed and ready to play", "Playing script",
                                            "Playing script: pass.txt - line 1", "Script completed successfully"));
  EXPECT_TRUE(file_io_->DirectoryExists(folder + "/made"));
}

TEST_F(PlaybackTest, ContinueOnFailure) {
  struct Case {
    bool continueOnFailure;
    std::vector<std::string> finals;
    std::vector<std::string> reportLines;
  };
  // The message quotes the failing command and goes on with the script's full path.
  const std::string failure = "Script failed: Line 2 - \"CompareFiles(${known_good_folder}/good.html, "
                              "${input_folder}/other.html)\" file=";
  // With continue on failure, pass.txt still runs and nothing is skipped. With it off, pass.txt is
  // reported as skipped with "Not run", and its "made" folder never appears.
  const Case cases[] = {
      {true, {failure + Script("fail.txt"), "Script completed successfully"}, {"failures=\"1\"", "skipped=\"0\""}},
      {false, {failure + Script("fail.txt")}, {"failures=\"1\"", "skipped=\"1\"", "<skipped message=\"Not run\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.continueOnFailure ? "continue" : "stop at the failure");
    // A fresh updater, so FinalTexts sees only this round. The previous manager was reset at the
    // end of the last round, so no manager still points at the old updater.
    updater_ = std::make_unique<RecordingUpdater>();
    MakeManager(c.continueOnFailure);
    WriteScript("suite.list", "fail.txt\npass.txt\n");
    const std::string folder = PlaySession("suite.list");
    EXPECT_EQ(FinalTexts(), c.finals);
    EXPECT_EQ(file_io_->DirectoryExists(folder + "/made"), c.continueOnFailure);
    const std::string report = Report(folder);
    for (const std::string& line : c.reportLines) EXPECT_THAT(report, HasSubstr(line));
    EXPECT_THAT(report, HasSubstr("<testcase name=\"fail.txt\""));
    // The failure's screenshot is attached to the report through an ATTACHMENT marker holding its
    // path.
    EXPECT_THAT(report, HasSubstr("[[ATTACHMENT|" + folder + "/failure_screenshot_1.png]]"));
    EXPECT_TRUE(manager_->QueuedScripts().empty());
    manager_.reset();
  }
}

TEST_F(PlaybackTest, TwoFailuresNumberTheirScreenshotsPerSession) {
  TestManager& manager = MakeManager();
  // fail, pass, fail gives two failures in one session: two screenshots numbered 1 and 2, and no
  // third.
  WriteScript("two.list", "fail.txt\npass.txt\nfail.txt\n");
  const std::string first = PlaySession("two.list");
  EXPECT_TRUE(file_io_->FileExists(first + "/failure_screenshot_1.png"));
  EXPECT_TRUE(file_io_->FileExists(first + "/failure_screenshot_2.png"));
  EXPECT_FALSE(file_io_->FileExists(first + "/failure_screenshot_3.png"));
  // The next session counts from 1 in its own folder.
  const std::string second = PlaySession("fail.txt");
  EXPECT_NE(second, first);
  EXPECT_TRUE(file_io_->FileExists(second + "/failure_screenshot_1.png"));
  EXPECT_FALSE(file_io_->FileExists(second + "/failure_screenshot_2.png"));
  EXPECT_FALSE(manager.IsPlaying());
}

TEST_F(PlaybackTest, SessionsStartedInTheSameSecondGetTheirOwnFolders) {
  TestManager& manager = MakeManager();
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so month 4 appears as 05. The folder is a
  // month_day_year date folder holding an hour_minute_second time folder.
  time.tm_year = 2024 - 1900;
  time.tm_mon = 4;
  time.tm_mday = 7;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 3;
  manager.fixed_time = time;
  const std::string root = folders_.outputRoot + "/05_07_2024/09_05_03";
  EXPECT_EQ(PlaySession("fail.txt"), root);
  // A second session in the same second gets "_2" appended and a third gets "_3", each a new
  // folder beside the first.
  EXPECT_EQ(PlaySession("fail.txt"), root + "_2");
  EXPECT_EQ(PlaySession("pass.txt"), root + "_3");
  // Each keeps its own screenshot and report.
  EXPECT_TRUE(file_io_->FileExists(root + "/failure_screenshot_1.png"));
  EXPECT_TRUE(file_io_->FileExists(root + "_2/failure_screenshot_1.png"));
  EXPECT_THAT(Report(root), HasSubstr("failures=\"1\""));
  EXPECT_THAT(Report(root + "_3"), HasSubstr("failures=\"0\""));
}

TEST_F(PlaybackTest, StopEndsTheScriptBeforeItsNextCommand) {
  TestManager& manager = MakeManager();
  // The user presses stop (on the UI thread) while the first command runs.
  updater_->on_status = [this, &manager](const std::string& text) {
    if (text == "Playing script: stop.txt - line 1") {
      EXPECT_TRUE(framework_->RunOn(framework::TID_UI, [&manager] { manager.Stop(); }));
    }
  };
  WriteScript("stop.list", "stop.txt\npass.txt\n");
  const std::string folder = PlaySession("stop.list");
  EXPECT_EQ(FinalTexts(), std::vector<std::string>{"Script stopped"});
  EXPECT_THAT(updater_->Texts(), Not(Contains("Playing script: stop.txt - line 2")));
  EXPECT_FALSE(file_io_->DirectoryExists(folder + "/made"));
}

TEST_F(PlaybackTest, CommandLineResult) {
  struct Case {
    const char* name;
    const char* list;  // the suite's scripts
    bool result;
  };
  const Case cases[] = {
      {"one success", "pass.txt\n", true},
      {"a failure then a success", "fail.txt\npass.txt\n", false},
      {"a success then a failure", "pass.txt\nfail.txt\n", false},
      {"a parse failure", "pass.txt\nbad.txt\n", false},
      {"a missing script", "pass.txt\nmissing.txt\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the previous round's CloseBrowser cannot end this round's wait early.
    framework_->calls().Clear();
    MakeManager(true);
    WriteScript("cli.list", c.list);
    // Naming a command line script switches the manager to command line mode. The suite then waits
    // for the web application before it plays.
    manager_->SetCommandLineScript("cli.list");
    EXPECT_TRUE(manager_->IsCommandLineMode());
    // The web application has loaded: the suite plays at once, and its end
    // closes the main browser so that the program ends.
    client_->SetWebAppLoaded(true);
    EXPECT_TRUE(WaitForSessionEnd());
    EXPECT_TRUE(framework_->PumpUiUntil([this] { return !framework_->calls().Calls("CloseBrowser").empty(); }));
    // Among these cases, only the single success gives true. Any failure, parse failure or missing
    // script makes the result false.
    EXPECT_EQ(manager_->GetCommandLineResult(), c.result);
    // Once only: a reload of the web application plays nothing.
    client_->SetWebAppLoaded(false);
    client_->SetWebAppLoaded(true);
    EXPECT_TRUE(manager_->QueuedScripts().empty());
    manager_.reset();
  }
}

TEST_F(PlaybackTest, DestroyingTheManagerWhilePlayingStopsAndJoinsTheScript) {
  TestManager& manager = MakeManager();
  // Four long sleeps keep the script running well after its first line shows, so the manager is
  // destroyed in the middle of the script.
  WriteScript("long.txt", "Sleep(50)\nSleep(50)\nSleep(50)\nSleep(50)\n");
  ASSERT_TRUE(manager.LoadScripts(Script("long.txt")));
  ASSERT_TRUE(manager.PlayScripts());
  ASSERT_TRUE(framework_->PumpUiUntil([this] {
    const std::vector<std::string> texts = updater_->Texts();
    return std::find(texts.begin(), texts.end(), "Playing script: long.txt - line 1") != texts.end();
  }));
  // Destroying the manager stops the script and waits for it, so the stopped text is already
  // recorded when reset returns.
  manager_.reset();
  EXPECT_EQ(FinalTexts(), std::vector<std::string>{"Script stopped"});
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation
