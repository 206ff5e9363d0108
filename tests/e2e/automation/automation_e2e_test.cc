/*
 * Plays back an automation script in the running shell against a probe page and checks that the
 * page saw it as a user's input. SetUp installs the page, makes it the start URL and sets the
 * script and output folders and a playback speed of 2 through preferences. The test writes a
 * script into the scripts folder, starts the shell with --automation-script naming it, and waits
 * for the shell to exit. Afterwards PageRecord parses the page's JSON record from the shell log,
 * and the test checks its key, mouse, selection, slider and wheel events, then the screenshot, the
 * compared files and the success log line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <sstream>

#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/png_reader.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr char kProbeUrl[] = "https://static.quorl.invalid/e2e/automation_probe.html";

class AutomationE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display";
    profile_.WriteWebAppFile("e2e/automation_probe.html",
                             test_support::ReadFile(std::string(QUORL_SOURCE_DIR) +
                                                    "/tests/e2e/automation/pages/automation_probe.html"));
    auto& preferences = profile_.preferences();
    preferences.SetBool(preferences::kSettingsSection, preferences::kDeveloperMode, true);
    preferences.SetBool(preferences::kSettingsSection, preferences::kVerboseLogging, true);
    preferences.SetString(preferences::kSettingsSection, preferences::kStartUrl, kProbeUrl);
    // Script names passed on the command line are found in this folder: e2e.txt is the
    // scripts/e2e.txt the success line names.
    preferences.SetString(preferences::kSettingsSection, preferences::kAutomationScriptFolder, Path("scripts"));
    preferences.SetString(preferences::kSettingsSection, preferences::kAutomationOutputRootFolder, Path("output"));
    preferences.SetInt(preferences::kSettingsSection, preferences::kAutomationPlaybackSpeed, 2);
    std::filesystem::create_directories(Path("scripts"));
  }

  std::string Path(const std::string& relative) const { return profile_.root() + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    ASSERT_TRUE(test_support::WriteFile(Path(relative), text));
  }

  // The page's record of the events it received, from its console line.
  Json::Value PageRecord() const {
    // Takes the first log line holding "probe record "; the 13 skipped characters are that marker.
    for (const std::string& line : LogLines(profile_.LogPath())) {
      const size_t at = line.find("probe record ");
      if (at == std::string::npos) continue;
      std::string json = line.substr(at + 13);
      // The console text is logged in quotes, so a closing quote is dropped before parsing.
      if (!json.empty() && json.back() == '"') json.pop_back();
      Json::Value record;
      std::istringstream(json) >> record;
      return record;
    }
    // With no record line a null value comes back, which the isObject assertion in the test
    // reports.
    return Json::Value();
  }

  ShellProfile profile_;
};

// The key events of one kind the page saw, as "key/code".
std::vector<std::string> Keys(const Json::Value& record, const std::string& type) {
  std::vector<std::string> keys;
  for (const Json::Value& key : record["keys"]) {
    if (key["type"].asString() != type) continue;
    // Every counted key event must be marked trusted by the page, that is, produced as real input
    // and not dispatched by script.
    EXPECT_TRUE(key["trusted"].asBool()) << type;
    keys.push_back(key["key"].asString() + "/" + key["code"].asString());
  }
  return keys;
}

TEST_F(AutomationE2eTest, AScriptTypesClicksSelectsDragsAndScrollsAsAUser) {
  // The two files differ in the data-version attribute and in the line ending, yet the script must
  // still end with exit code 0.
  Write("files/test.html", "<p data-version=\"2\">same</p>\n");
  Write("known/test.html", "<p data-version=\"1\">same</p>\r\n");
  // The second CompareFiles names a known file that does not exist; afterwards it must exist with
  // the content of files/test.html.
  Write("scripts/e2e.txt",
        "// Everything a user does, played back.\n"
        "SetString(root, \"" + profile_.root() + "\")\n"
        "MouseClickControl(left, field)\n"
        "EnterText(\"Hi, there\")\n"
        "KeyPress('1', shift)\n"
        "KeyPress(backspace)\n"
        "KeyPress(enter)\n"
        "MouseClickControl(left, editor)\n"
        "EnterText(\"ab\")\n"
        "KeyPress(Enter)\n"
        "EnterText(\"cd\")\n"
        "KeyPress(backspace)\n"
        "MouseClickControl(left, button)\n"
        "MouseDoubleClickControl(left, words, 20)\n"
        "MouseTripleClickControl(left, words, 20)\n"
        "MouseDownOnControl(left, slider, 2)\n"
        "MouseUpOnControl(left, slider, 299)\n"
        "MouseMoveToControl(scroller)\n"
        "MouseWheel(-1, -1, 0, -120)\n"
        "CreateDirectory(${root}/shots)\n"
        "SaveScreenshot(${root}/shots/page.png)\n"
        "CompareFiles(${root}/known/test.html, ${root}/files/test.html)\n"
        "CompareFiles(${root}/known/new/created.html, ${root}/files/test.html)\n");
  ShellProcess shell(profile_, {"--automation-script=e2e.txt"});
  ASSERT_TRUE(shell.started());
  // No value means the shell was still running after 200 s.
  const std::optional<int> exitCode = shell.WaitForExit(std::chrono::seconds(200));
  ASSERT_TRUE(exitCode.has_value()) << Diagnostics(profile_.LogPath(), shell);
  EXPECT_EQ(*exitCode, 0) << Diagnostics(profile_.LogPath(), shell);

  const Json::Value record = PageRecord();
  ASSERT_TRUE(record.isObject()) << Diagnostics(profile_.LogPath(), shell);
  // The handshakes were answered by the page.
  ASSERT_EQ(record["handshakes"].size(), 2u);
  EXPECT_EQ(record["handshakes"][0].asString(), "pre");
  EXPECT_EQ(record["handshakes"][1].asString(), "post");

  // Typed text landed where a user's would, with the right key events.
  EXPECT_EQ(record["field"].asString(), "Hi, there");
  // "ab", Enter, "cd", then Backspace removes the d, leaving "ab\nc".
  EXPECT_EQ(record["editor"].asString(), "ab\nc");
  const std::vector<std::string> downs = Keys(record, "keydown");
  EXPECT_THAT(downs, Contains("H/KeyH"));
  EXPECT_THAT(downs, Contains(",/Comma"));
  EXPECT_THAT(downs, Contains(" /Space"));
  // KeyPress('1', shift) must arrive as key "!" with code Digit1.
  EXPECT_THAT(downs, Contains("!/Digit1"));
  EXPECT_THAT(downs, Contains("Backspace/Backspace"));
  EXPECT_THAT(downs, Contains("Enter/Enter"));
  const std::vector<std::string> presses = Keys(record, "keypress");
  EXPECT_THAT(presses, Contains("i/KeyI"));
  EXPECT_THAT(presses, Contains("Enter/Enter"));
  // A user's Backspace gives no keypress.
  EXPECT_THAT(presses, ::testing::Not(Contains(HasSubstr("Backspace"))));
  // Each keydown has a keyup; only the counts are compared.
  EXPECT_EQ(Keys(record, "keyup").size(), downs.size());
  int inputs = 0;
  for (const Json::Value& key : record["keys"]) inputs += key["type"].asString() == "input";
  // 9 for "Hi, there", 1 for "!", 1 for Backspace, 2 for "ab", 1 for Enter, 2 for "cd", 1 for
  // Backspace: at least 17 input events.
  EXPECT_GE(inputs, 9 + 1 + 1 + 2 + 1 + 2 + 1);

  // Clicks, double and triple clicks with their button, buttons and detail.
  std::vector<std::string> mouse;
  for (const Json::Value& event : record["mouse"]) {
    EXPECT_TRUE(event["trusted"].asBool());
    // Built as "type target bN bsN dN": button 0 is the main button, buttons is the held-button
    // mask, so a mousedown reads bs1 and the click after release bs0.
    mouse.push_back(event["type"].asString() + " " + event["target"].asString() + " b" +
                    std::to_string(event["button"].asInt()) + " bs" + std::to_string(event["buttons"].asInt()) +
                    " d" + std::to_string(event["detail"].asInt()));
  }
  EXPECT_THAT(mouse, Contains("mousedown button b0 bs1 d1"));
  EXPECT_THAT(mouse, Contains("click button b0 bs0 d1"));
  EXPECT_THAT(mouse, Contains("dblclick words b0 bs0 d2"));
  // A triple click's last mouseup carries detail 3.
  EXPECT_THAT(mouse, Contains("mouseup words b0 bs0 d3"));
  std::vector<std::string> selections;
  for (const Json::Value& s : record["selections"])
    selections.push_back(s["type"].asString() + " " + std::to_string(s["detail"].asInt()) + " " + s["text"].asString());
  EXPECT_THAT(selections, Contains("dblclick 2 alpha"));
  // A double click selects one word, a triple click the whole line.
  EXPECT_THAT(selections, Contains(HasSubstr("mouseup 3 alpha beta gamma")));

  // The slider was dragged (moves with the button held) to its far end.
  EXPECT_GE(record["slider"].asInt(), 95);
  // The drag must reach at least 95 on the slider, with at least 7 moves made while the button was
  // held.
  EXPECT_GE(record["dragMoves"].asInt(), 7);
  // The wheel turned toward the user scrolls the content down.
  ASSERT_GE(record["wheel"].size(), 1u);
  // MouseWheel(-1, -1, 0, -120) must reach the page as a positive deltaY and scroll the content
  // down.
  EXPECT_GT(record["wheel"][0]["deltaY"].asDouble(), 0);
  EXPECT_TRUE(record["wheel"][0]["trusted"].asBool());
  EXPECT_GT(record["scrollTop"].asDouble(), 0);

  // The screenshot and the comparisons.
  test_support::DecodedPng image;
  // The screenshot must decode as a PNG wider than 300 pixels.
  ASSERT_TRUE(test_support::DecodePng(test_support::ReadFile(Path("shots/page.png")), &image));
  EXPECT_GT(image.width, 300);
  EXPECT_EQ(test_support::ReadFile(Path("known/new/created.html")), test_support::ReadFile(Path("files/test.html")));
  // The shell logs a success line naming the script's full path.
  EXPECT_GE(CountLogLines(profile_.LogPath(), "Automation: Script " + Path("scripts/e2e.txt") + " succeeded"), 1);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
