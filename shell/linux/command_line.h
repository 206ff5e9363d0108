// What the user asked for on the command line of a browser-process launch:
// run (with the switches of startup_switches.h), print the help or the version,
// or a usage error for an option the program does not know or a stray argument.
#ifndef QUORL_SHELL_LINUX_COMMAND_LINE_H_
#define QUORL_SHELL_LINUX_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace quorl_authoring_tool_shell {

enum class CommandLineAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLineRequest {
  CommandLineAction action = CommandLineAction::kRun;
  std::string problem;  // kUsageError: one line naming the argument
};

// Reads argv (element 0 is the program). "--help"/"-h" and "--version" win
// over everything after them; the first argument that is none of these and
// not "--template=", "--automation-script=" or "--type=" is a usage error.
CommandLineRequest ParseCommandLine(const std::vector<std::string>& arguments);

// The text printed by --help.
std::string UsageText(const std::string& program);

// The text printed by --version: the program name and its four-part version.
std::string VersionText();

// A template path as the running instance needs it: a relative path becomes
// absolute against |workingFolder| (the caller's, which the running instance
// does not share); absolute paths and URLs ("scheme://...") stay as they are.
std::string ResolveTemplatePath(const std::string& value, const std::string& workingFolder);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_COMMAND_LINE_H_
