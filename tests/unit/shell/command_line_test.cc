/*
 * Tests the command-line parser and template-path resolution. ParseCommandLine turns an argument
 * vector into an action (run, help, version or usage error), with a problem text for errors.
 * ResolveTemplatePath joins a relative template path onto the caller's folder. UsageText and
 * VersionText are checked only for key fragments.
 */
#include "shell/linux/command_line.h"

#include <gtest/gtest.h>

namespace quorl_authoring_tool_shell {
namespace {

TEST(CommandLineTest, DecidesWhatTheUserAskedFor) {
  struct Case {
    std::vector<std::string> arguments;
    CommandLineAction action;
    const char* problemPart;  // kUsageError only
  };
  // "--help" or "-h" wins over an unknown option on either side, and "--version" wins over a later
  // unknown option. An empty "--template=" still runs. A bare "--template" or the near-miss
  // "--templates=/x" is an unknown option. With several problems, the first argument is the one
  // reported, so "a" is reported before "--bogus".
  const Case cases[] = {
      {{"quorl-studio"}, CommandLineAction::kRun, ""},
      {{"quorl-studio", "--template=/t.html", "--automation-script=a.txt"}, CommandLineAction::kRun, ""},
      {{"quorl-studio", "--template="}, CommandLineAction::kRun, ""},
      {{"quorl-studio", "--help"}, CommandLineAction::kHelp, ""},
      {{"quorl-studio", "-h", "--version"}, CommandLineAction::kHelp, ""},
      {{"quorl-studio", "--version", "--bogus"}, CommandLineAction::kVersion, ""},
      {{"quorl-studio", "--bogus", "--help"}, CommandLineAction::kHelp, ""},
      {{"quorl-studio", "--bogus"}, CommandLineAction::kUsageError, "unknown option '--bogus'"},
      {{"quorl-studio", "--template"}, CommandLineAction::kUsageError, "unknown option '--template'"},
      {{"quorl-studio", "--templates=/x"}, CommandLineAction::kUsageError, "unknown option '--templates=/x'"},
      {{"quorl-studio", "page.html"}, CommandLineAction::kUsageError, "unexpected argument 'page.html'"},
      {{"quorl-studio", "a", "--bogus"}, CommandLineAction::kUsageError, "unexpected argument 'a'"},
  };
  for (const Case& c : cases) {
    // Each row is labelled by its last argument, which is enough to tell the rows apart.
    SCOPED_TRACE(c.arguments.back());
    const CommandLineRequest request = ParseCommandLine(c.arguments);
    EXPECT_EQ(request.action, c.action);
    if (c.action == CommandLineAction::kUsageError) {
      // Only a fragment of the problem text is required, so its wording around the quoted argument
      // can change.
      EXPECT_NE(request.problem.find(c.problemPart), std::string::npos) << request.problem;
    }
  }
  EXPECT_NE(UsageText("quorl-studio").find("--template=<path>"), std::string::npos);
  // rfind at position 0 is a starts-with test: the version text must begin with "quorl-studio ".
  EXPECT_EQ(VersionText().rfind("quorl-studio ", 0), 0u);
}

// Relative values are joined onto the folder and normalised, so "../t.html" under "/home/a/site"
// gives "/home/a/t.html". Absolute paths and URLs pass through unchanged, an empty value stays
// empty, and an empty folder leaves the value as it is.
TEST(CommandLineTest, RelativeTemplatePathsFollowTheCallersFolder) {
  struct Case {
    const char* value;
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"page.html", "/home/a/site", "/home/a/site/page.html"},
      {"./My Templates/t.html", "/home/a", "/home/a/My Templates/t.html"},
      {"../t.html", "/home/a/site", "/home/a/t.html"},
      {"/abs/t.html", "/home/a", "/abs/t.html"},
      {"https://static.quorl.invalid/t.html", "/home/a", "https://static.quorl.invalid/t.html"},
      {"", "/home/a", ""},
      {"t.html", "", "t.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveTemplatePath(c.value, c.folder), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
