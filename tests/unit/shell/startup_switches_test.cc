/*
 * Checks how GetSwitchValue finds a --name=value switch in the arguments after the program name,
 * and how GetProcessType reads --type and falls back to browser.
 */
#include "shell/linux/startup_switches.h"

#include <gtest/gtest.h>

namespace quorl_authoring_tool_shell {
namespace {

TEST(StartupSwitchesTest, ReadsSwitchValues) {
  struct Case {
    std::vector<std::string> arguments;
    bool found;
    std::string value;
  };
  // Paired double or single quotes around the value are stripped, and text after the closing quote
  // is dropped. An unclosed quote, a bare switch, a longer name, or a match inside another
  // argument or in the program name all fail. When two switches match, the first one wins.
  const Case cases[] = {
      {{"quorl-studio", "--template=/home/a/t.html"}, true, "/home/a/t.html"},
      {{"quorl-studio", "--template=\"/home/a/My Templates/t.html\""}, true, "/home/a/My Templates/t.html"},
      {{"quorl-studio", "--template='/tmp/x y.html'"}, true, "/tmp/x y.html"},
      {{"quorl-studio", "--template="}, true, ""},
      {{"quorl-studio", "--template=\"unclosed"}, false, ""},
      {{"quorl-studio", "--template"}, false, ""},
      {{"quorl-studio", "--templates=/x"}, false, ""},
      {{"quorl-studio", "/home/--template=/x/--template=y"}, false, ""},
      {{"--template=/program/name/is/not/searched"}, false, ""},
      {{"quorl-studio", "--template=a", "--template=b"}, true, "a"},
      {{"quorl-studio", "--other", "--template=\"a\"b\""}, true, "a"},
  };
  for (const Case& c : cases) {
    // value is compared only when found is true, so what a failed lookup leaves in it is not
    // checked.
    std::string value = "unchanged";
    EXPECT_EQ(GetSwitchValue(c.arguments, kTemplateSwitch, &value), c.found) << c.arguments.back();
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.arguments.back();
    }
  }
  std::string value;
  // An empty switch name is refused even for an argument that starts with =.
  EXPECT_FALSE(GetSwitchValue({"p", "=x"}, "", &value));
}

TEST(StartupSwitchesTest, ProcessTypeDefaultsToBrowser) {
  EXPECT_EQ(GetProcessType({"quorl-studio"}), "browser");
  EXPECT_EQ(GetProcessType({"quorl-studio", "--template=x"}), "browser");
  EXPECT_EQ(GetProcessType({"quorl-studio", "--type=renderer", "--lang=de"}), "renderer");
  EXPECT_EQ(GetProcessType({"quorl-studio", "--type=gpu-process"}), "gpu-process");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
