#include "shell/automation/script_text.h"

#include <gtest/gtest.h>

namespace quorl_authoring_tool_shell::automation {
namespace {

TEST(ScriptTextTest, LinesAreCutAtNulAndLoseCarriageReturnsAndTabs) {
  // Explicit lengths keep the embedded NUL. The expected lines show that everything after the NUL
  // is dropped, including the final line feed, and that a tab is removed rather than turned into a
  // space.
  const std::string bytes = std::string("a\r\n\tb c\t\n", 9) + std::string("x\0ignored\n", 10);
  EXPECT_EQ(ScriptFileLines(bytes), (std::vector<std::string>{"a", "b c", "x"}));
  // A final line feed gives one more, empty, line (line numbers count it).
  EXPECT_EQ(ScriptFileLines("one\n"), (std::vector<std::string>{"one", ""}));
  // Bytes that are not UTF-8 never reach the commands as such.
  EXPECT_EQ(ScriptFileLines("\xff("), (std::vector<std::string>{"\xef\xbf\xbd("}));
}

TEST(ScriptTextTest, BlockCommentsAreRemovedAcrossLines) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  } cases[] = {
      {{"a", "b", "c /* x", "inside", "y */ d", "e"}, {"a", "b", "c ", "", " d", "e"}},
      {{"k /* one */ m /* two */ n"}, {"k  m  n"}},
      {{"/* never closed", "gone", "gone too"}, {"", "", ""}},
      {{"p */ q /* r"}, {"p */ q "}},
      {{"/* a */ b /* c", "d */ e"}, {" b ", " e"}},
      {{"/*/ still a comment */ z"}, {" z"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.lines;
    RemoveBlockComments(&lines);
    EXPECT_EQ(lines, c.expected) << c.lines.front();
  }
}

TEST(ScriptTextTest, LinesSplitIntoNameAndArguments) {
  const struct {
    const char* line;
    LineSplit result;
    const char* name;
    const char* arguments;
  } cases[] = {
      {"MouseClick(left,10,20) // click it", LineSplit::kCommand, "MouseClick", "left,10,20"},
      {"MouseMoveToControl(a//b) // c", LineSplit::kCommand, "MouseMoveToControl", "a//b"},
      {"  KeyPress( 'a' )  ", LineSplit::kCommand, "KeyPress", " 'a' "},
      {"KeyPress (x)", LineSplit::kCommand, "KeyPress ", "x"},
      {"Run()", LineSplit::kCommand, "Run", ""},
      {"EnterText(\"(a)\")", LineSplit::kCommand, "EnterText", "\"(a)\""},
      {"    ", LineSplit::kBlank, "", ""},
      {"// only a comment", LineSplit::kBlank, "", ""},
      {"Sleep 100", LineSplit::kNoParentheses, "", ""},
      {"Sleep(100", LineSplit::kNoParentheses, "", ""},
      {")(", LineSplit::kNoParentheses, "", ""},
      {"(x)", LineSplit::kEmptyName, "", ""},
  };
  // Leading blanks are dropped, but a blank before "(" stays in the name. Inner parentheses and
  // quotes stay in the arguments, and "//" only starts a comment after the close. For every
  // non-command result both outputs are expected empty.
  for (const auto& c : cases) {
    std::string name;
    std::string arguments;
    EXPECT_EQ(SplitCommandLine(c.line, &name, &arguments), c.result) << c.line;
    EXPECT_EQ(name, c.name) << c.line;
    EXPECT_EQ(arguments, c.arguments) << c.line;
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation
