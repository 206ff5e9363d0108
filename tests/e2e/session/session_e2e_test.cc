// Automation sessions end to end: the real program with real Chromium on an X
// display, a private profile whose automation folders hold the suite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell/core/preference_keys.h"
#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/png_reader.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

namespace fs = std::filesystem;
namespace keys = preferences;
using ::testing::HasSubstr;

// The exit status of a command-line run that failed (-100 as a byte).
constexpr int kFailedRunStatus = 156;

class SessionE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display and no Xvfb";
  }

  // Developer mode with the automation folders below the profile: the
  // scripts, input and known-good files of `suite` (copied), an empty output
  // root, fast playback.
  void UseSuite(const std::string& suite) {
    base_ = profile_.root() + "/automation";
    fs::copy(suite, base_, fs::copy_options::recursive);
    fs::create_directories(base_ + "/output");
    auto& prefs = profile_.preferences();
    prefs.SetBool(keys::kSettingsSection, keys::kDeveloperMode, true);
    prefs.SetString(keys::kSettingsSection, keys::kAutomationScriptFolder, base_ + "/scripts");
    prefs.SetString(keys::kSettingsSection, keys::kAutomationInputFolder, base_ + "/input");
    prefs.SetString(keys::kSettingsSection, keys::kAutomationKnownGoodFolder, base_ + "/known_good");
    prefs.SetString(keys::kSettingsSection, keys::kAutomationOutputRootFolder, base_ + "/output");
    prefs.SetInt(keys::kSettingsSection, keys::kAutomationPlaybackSpeed, 2);
  }
  void WriteFile(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(base_ + "/" + relative).parent_path());
    ASSERT_TRUE(test_support::WriteFile(base_ + "/" + relative, text));
  }
  // The session folders made below the output root (date/time).
  std::vector<std::string> SessionFolders() {
    std::vector<std::string> folders;
    for (const auto& date : fs::directory_iterator(base_ + "/output")) {
      for (const auto& time : fs::directory_iterator(date.path())) folders.push_back(time.path().string());
    }
    return folders;
  }

  ShellProfile profile_;
  std::string base_;
};

TEST_F(SessionE2eTest, RegressionSuitePassesFromTheCommandLine) {
  UseSuite(std::string(QUORL_SOURCE_DIR) + "/examples/regression");
  ShellProcess shell(profile_, {"--automation-script=regression.list"});
  ASSERT_TRUE(shell.started());
  const std::optional<int> status = shell.WaitForExit(400s);
  ASSERT_EQ(status, 0) << Diagnostics(profile_.LogPath(), shell);

  const std::vector<std::string> sessions = SessionFolders();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string& session = sessions[0];
  const std::string report = test_support::ReadFile(session + "/junit_report.xml");
  EXPECT_THAT(report, HasSubstr("tests=\"5\" failures=\"0\" errors=\"0\" skipped=\"0\""));
  for (const char* name : {"open_project.txt", "new_page.txt", "edit_page.txt", "menus.txt", "screenshot.txt"}) {
    EXPECT_THAT(report, HasSubstr(std::string("<testcase name=\"") + name + "\"")) << name;
  }
  // What the scripts made: the saved page and the window's picture.
  EXPECT_TRUE(fs::exists(session + "/new_page.html"));
  test_support::DecodedPng picture;
  EXPECT_TRUE(test_support::DecodePng(test_support::ReadFile(session + "/studio.png"), &picture));
  EXPECT_GT(picture.width, 0);
  // The input stays as it was.
  EXPECT_EQ(test_support::ReadFile(base_ + "/input/project/index.html"),
            test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/examples/regression/input/project/index.html"));
}

TEST_F(SessionE2eTest, FailingScriptFailsTheRunWithItsScreenshotAndReport) {
  UseSuite(std::string(QUORL_SOURCE_DIR) + "/examples/regression");
  WriteFile("known_good/mismatch.html", "<p>expected</p>");
  WriteFile("input/mismatch.html", "<p>something else</p>");
  WriteFile("scripts/failing.txt",
            "CompareFiles(\"${known_good_folder}/mismatch.html\", \"${input_folder}/mismatch.html\")\n");
  WriteFile("scripts/passing.txt", "SaveScreenshot(\"${output_folder}/after.png\")\n");
  // A failure followed by a success still fails the run.
  WriteFile("scripts/failing.list", "failing.txt\npassing.txt\n");
  ShellProcess shell(profile_, {"--automation-script=failing.list"});
  const std::optional<int> status = shell.WaitForExit(300s);
  ASSERT_EQ(status, kFailedRunStatus) << Diagnostics(profile_.LogPath(), shell);

  const std::vector<std::string> sessions = SessionFolders();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string& session = sessions[0];
  const std::string screenshot = session + "/failure_screenshot_1.png";
  test_support::DecodedPng picture;
  std::string error;
  ASSERT_TRUE(test_support::DecodePng(test_support::ReadFile(screenshot), &picture, &error)) << error;
  // The window with the page: a real picture, not one flat colour.
  std::set<uint32_t> colours;
  for (int y = 0; y < picture.height; y += 7) {
    for (int x = 0; x < picture.width; x += 7) colours.insert(picture.Pixel(x, y));
  }
  EXPECT_GT(picture.width, 500);
  EXPECT_GT(colours.size(), 10u);
  EXPECT_TRUE(fs::exists(session + "/after.png"));

  const std::string report = test_support::ReadFile(session + "/junit_report.xml");
  EXPECT_THAT(report, HasSubstr("tests=\"2\" failures=\"1\""));
  EXPECT_THAT(report, HasSubstr("<failure message=\"Script failed: Line 1 - "));
  EXPECT_THAT(report, HasSubstr("[[ATTACHMENT|" + screenshot + "]]"));
}

// Clicks at a point of the main window, as a user would.
bool ClickInMainWindow(const WindowGeometry& window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XTestFakeMotionEvent(display, -1, window.x + x, window.y + y, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

TEST_F(SessionE2eTest, ToolbarPlayButtonPlaysAndItsStopButtonStops) {
  UseSuite(std::string(QUORL_SOURCE_DIR) + "/examples/regression");
  // The first script of the list is the one selected.
  std::string longScript;
  for (int i = 0; i < 200; ++i) longScript += "Sleep(500)\n";
  WriteFile("scripts/a_long.txt", longScript);
  ShellProcess shell(profile_, {});
  ASSERT_TRUE(WaitForLog(profile_.LogPath(), "Web application has loaded.", &shell))
      << Diagnostics(profile_.LogPath(), shell);
  const std::optional<WindowGeometry> window = WaitForMainWindow();
  ASSERT_TRUE(window.has_value());
  // The toolbar is the 30-pixel strip above the browser area (the largest
  // native child); the play button sits at x 823, 28 x 24 pixels, 3 from its top.
  const std::optional<WindowGeometry> area = MainWindowBrowserArea();
  ASSERT_TRUE(area.has_value());
  const int playX = 823 + 14;
  const int playY = area->y - 30 + 3 + 12;

  ASSERT_TRUE(ClickInMainWindow(*window, playX, playY));
  ASSERT_TRUE(WaitForLog(profile_.LogPath(), "Automation: Running script", &shell, 120s))
      << Diagnostics(profile_.LogPath(), shell);
  // While a script plays, closing the window is refused.
  shell.Signal(SIGTERM);
  ASSERT_TRUE(ClickInMainWindow(*window, playX, playY));
  ASSERT_TRUE(WaitForLog(profile_.LogPath(), "a_long.txt stopped", &shell, 60s))
      << Diagnostics(profile_.LogPath(), shell);
  EXPECT_TRUE(shell.Running());

  const std::vector<std::string> sessions = SessionFolders();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_THAT(test_support::ReadFile(sessions[0] + "/junit_report.xml"),
              HasSubstr("<skipped message=\"Script stopped\""));
  shell.Signal(SIGTERM);
  EXPECT_EQ(shell.WaitForExit(60s), 0) << Diagnostics(profile_.LogPath(), shell);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
