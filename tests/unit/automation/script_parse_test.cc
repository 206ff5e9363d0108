/*
 * Tests script parsing: how lines become commands, how comments and blank lines are skipped, the
 * log messages for refused lines, the definition and substitution of variables, subscripts run
 * with their own variables, the refusal of recursion and of over-deep nesting, and the reporting
 * of failures in nested files. Each test writes scripts under the listener's scripts folder and
 * parses main.txt. The listener records every reported state, so a test can pick out the last
 * ParseFailed message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "shell/automation/automation_script.h"
#include "shell/automation/file_commands.h"
#include "shell/automation/mouse_actions.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using automation::AutomationScript;
using automation::ScriptState;
using automation::VariableStore;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Hears the states of a script; supplies a scripts folder and one read-only
// session variable.
class RecordingListener : public automation::ScriptStateListener {
 public:
  // States may be reported from another thread than the one reading them, hence the lock.
  void OnScriptState(ScriptState state, const std::string& message, AutomationScript*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    states.push_back({state, message});
  }
  std::string GetScriptsFolder() override { return folder; }
  void AddSessionVariables(VariableStore* store) override {
    // The case that sets output_folder fails because of this entry, and substitution of
    // ${output_folder} yields "/out".
    store->SetString("${output_folder}", "/out", true);
  }
  std::vector<std::pair<ScriptState, std::string>> Reported() {
    std::lock_guard<std::mutex> lock(mutex_);
    return states;
  }
  std::string folder;

 private:
  std::mutex mutex_;
  std::vector<std::pair<ScriptState, std::string>> states;
};

class ScriptParseTest : public AutomationTest {
 protected:
  ScriptParseTest() { listener_.folder = folder_.Child("scripts"); }
  // Parses a script written to the scripts folder.
  bool ParseScript(const std::string& text) {
    script_ = std::make_unique<AutomationScript>(client_, &listener_);
    return script_->Parse(WriteScript("main.txt", text), nullptr);
  }
  // Pairs each command's source text with its line number, so a test can see which lines became
  // commands.
  std::vector<std::string> CommandLines() const {
    std::vector<std::string> lines;
    for (const auto& command : script_->commands()) {
      lines.push_back(command->GetLineText() + " @" + std::to_string(command->GetLineNumber()));
    }
    return lines;
  }
  // Returns the message of the last ParseFailed state, or an empty string if there was none.
  std::string LastParseFailure() {
    std::string message;
    for (const auto& [state, text] : listener_.Reported()) {
      if (state == ScriptState::ParseFailed) message = text;
    }
    return message;
  }
  RecordingListener listener_;
  std::unique_ptr<AutomationScript> script_;
};

TEST_F(ScriptParseTest, LinesAreDispatchedOrRefusedWithTheDesignedMessage) {
  const struct {
    const char* text;
    bool ok;
    const char* logged;  // a line the log must hold ("" for none checked)
  } cases[] = {
      {"MouseClick(left,10,20) // comment\n\n   \n// only a comment\nSleep(0)", true, ""},
      {"MouseMoveToControl(a//b)", true, ""},
      {"KeyPress ('a')", false, "Automation: Unknown command - KeyPress "},
      {"Run()", false, "Automation: Unknown command - Run"},
      {"Sleep 10", false, "Automation: Script command does not contain parenthesis around its arguments."},
      {"Sleep(-1)", false, "Automation: Failed to parse command parameters"},
      {"Sleep(${missing})", false, "Automation: No variable exists with name ${missing}"},
      {"SetNumber(n, 1x)", false, "Automation: Invalid number in automation variable. 1x"},
      {"SetString(output_folder, \"x\")", false, "Automation: Attempted to set a value that was read only"},
      {"SetString(a, b, c)", false, ""},
      {"/* open\nSleep(1)\n", true, ""},
  };
  for (const auto& c : cases) {
    // Clearing first destroys the old capture before the new one is made, so each case's log
    // checks see only its own messages.
    log_ = nullptr;
    log_ = std::make_unique<test_support::LogCapture>();
    EXPECT_EQ(ParseScript(c.text), c.ok) << c.text;
    if (*c.logged) {
      EXPECT_THAT(log_->Messages(), Contains(c.logged)) << c.text;
    }
    // Success leaves the script Ready. Failure leaves it ParseFailed.
    EXPECT_EQ(script_->GetState(), c.ok ? ScriptState::Ready : ScriptState::ParseFailed) << c.text;
  }
}

TEST_F(ScriptParseTest, VariablesAreDefinedInOrderAndSubstitutedIntoArguments) {
  // The Set lines define variables but do not become commands, so only two commands remain. A
  // quoted value keeps its comma, numbers keep their written text ("1.50" and "-3"), and
  // ${output_folder} adds "/out" after a slash. Line numbers count every line, so the commands are
  // at 5 and 6.
  ASSERT_TRUE(ParseScript(
      "SetString(dir, \"/tmp/a,b\")\n"
      "SetNumber(n, 1.50)\n"
      "SetNumber(m, -3)\n"
      "SetString(${dir}, literal)\n"
      "SetNextDialogPath(${dir}/${n}/${m}/${output_folder})\n"
      "SelectTool(button)\n"));
  ASSERT_EQ(script_->commands().size(), 2u);
  auto* dialog = dynamic_cast<automation::SetNextDialogPath*>(script_->commands()[0].get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->path(), "/tmp/a,b/1.50/-3//out");
  // "SelectTool" is a left click on the control.
  const auto& actions = script_->commands()[1]->actions();
  // The first of the two actions is the press on the control.
  ASSERT_EQ(actions.size(), 2u);
  auto* press = dynamic_cast<automation::MouseClickAction*>(actions[0].get());
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->controlId(), "button");
  EXPECT_EQ(press->button(), framework::MBT_LEFT);
  EXPECT_EQ(CommandLines(), (std::vector<std::string>{"SetNextDialogPath(${dir}/${n}/${m}/${output_folder}) @5",
                                                      "SelectTool(button) @6"}));
}

TEST_F(ScriptParseTest, SubscriptsGetTheirOwnVariablesAndAreAppendedInPlace) {
  WriteScript("sub/child.txt",
              "SetNextDialogPath(${given}-${copied}-${n})\n"
              "SetNextDialogPath(${output_folder})\n");
  // "given" and "n" are assigned in the Run line, and a bare "copied" passes the caller's value.
  // The subscript path is substituted ("sub/${name}.txt"), and a quoted value keeps its comma.
  ASSERT_TRUE(ParseScript(
      "SetString(copied, kept)\n"
      "SetString(name, child)\n"
      "Sleep(1)\n"
      "Run(\"sub/${name}.txt\", given=\"a, b\", copied, n = 7)\n"
      "Run(sub/child.txt, given=\"again\", copied, n=2.5)\n"
      "Sleep(2)\n"));
  std::vector<std::string> paths;
  for (const auto& command : script_->commands()) {
    if (auto* dialog = dynamic_cast<automation::SetNextDialogPath*>(command.get())) paths.push_back(dialog->path());
  }
  // Sibling runs of one subscript are both accepted.
  EXPECT_THAT(paths, ElementsAre("a, b-kept-7", "/out", "again-kept-2.5", "/out"));
  // commands[0] is Sleep(1), so commands[1] is the subscript's first line, spliced in place with
  // the subscript's own path and line number 1.
  EXPECT_EQ(script_->commands()[1]->GetScriptPath(), folder_.Child("scripts/sub/child.txt"));
  EXPECT_EQ(script_->commands()[1]->GetLineNumber(), 1);
  EXPECT_EQ(script_->GetPath(), folder_.Child("scripts/main.txt"));
  // Assignments that are refused fail the Run line.
  for (const char* line : {"Run(sub/child.txt, missing)", "Run(sub/child.txt, a=b=c)", "Run(sub/child.txt, x=1y)",
                           "Run(sub/child.txt, =1)", "Run(sub/child.txt, copied, copied)"}) {
    EXPECT_FALSE(ParseScript(std::string("SetString(copied, kept)\n") + line)) << line;
  }
}

// self.txt runs itself, and a.txt runs b.txt, which runs a.txt again.
TEST_F(ScriptParseTest, RecursionIsRefusedDirectlyAndThroughAnotherScript) {
  WriteScript("self.txt", "Run(self.txt)\n");
  WriteScript("a.txt", "Sleep(1)\nRun(b.txt)\n");
  WriteScript("b.txt", "Run(a.txt)\n");
  for (const char* name : {"self.txt", "a.txt"}) {
    log_ = nullptr;
    log_ = std::make_unique<test_support::LogCapture>();
    script_ = std::make_unique<AutomationScript>(client_, &listener_);
    EXPECT_FALSE(script_->Parse(folder_.Child("scripts/") + name, nullptr)) << name;
    EXPECT_THAT(log_->Messages(), Contains(HasSubstr("is executedrecursively"))) << name;
  }
}

TEST_F(ScriptParseTest, FailureInsideASubscriptIsReportedOnceWithTheSubscriptsLine) {
  const std::string inner = WriteScript("inner.txt", "Sleep(1)\nBogus(1)\n");
  WriteScript("middle.txt", "Run(inner.txt)\n");
  EXPECT_FALSE(ParseScript("Sleep(1)\n\nRun(middle.txt)\n"));
  // The single ParseFailed state carries the innermost failing line and its file.
  EXPECT_EQ(LastParseFailure(), "Line 2 - \"Bogus(1)\" file=" + inner);
  int parseFailures = 0;
  for (const auto& entry : listener_.Reported()) parseFailures += entry.first == ScriptState::ParseFailed;
  EXPECT_EQ(parseFailures, 1);
  // The log names the failing line of every enclosing file.
  const auto messages = log_->Messages();
  EXPECT_THAT(messages, Contains("Automation: Script failed to parse at line 2 - \"Bogus(1)\""));
  EXPECT_THAT(messages, Contains("Automation: Script failed to parse at line 1 - \"Run(inner.txt)\""));
  EXPECT_THAT(messages, Contains("Automation: Script failed to parse at line 3 - \"Run(middle.txt)\""));
  EXPECT_THAT(messages, Contains("Automation: Failed to parse subscript: " + inner));
}

TEST_F(ScriptParseTest, HostileScriptsEndWithAClearFailure) {
  // A chain of distinct subscripts deeper than the limit.
  for (size_t i = 0; i <= AutomationScript::kMaxSubscriptDepth; ++i)
    WriteScript("deep" + std::to_string(i) + ".txt", "Run(deep" + std::to_string(i + 1) + ".txt)\n");
  EXPECT_FALSE(ParseScript("Run(deep0.txt)"));
  EXPECT_THAT(log_->Messages(), Contains(HasSubstr("subscripts deep")));
  // A line of megabytes is quoted shortened in the failure message.
  EXPECT_FALSE(ParseScript("Bogus(" + std::string(4 << 20, 'x') + ")"));
  EXPECT_LT(LastParseFailure().size(), 5000u);
  // Unreadable and empty files.
  script_ = std::make_unique<AutomationScript>(client_, &listener_);
  // A file that cannot be read fails with its own message.
  EXPECT_FALSE(script_->Parse(folder_.Child("scripts/absent.txt"), nullptr));
  EXPECT_EQ(LastParseFailure(), "Unable to read script file.");
  // An empty script also fails to parse.
  EXPECT_FALSE(ParseScript(""));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
