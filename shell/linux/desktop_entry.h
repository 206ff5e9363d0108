// Desktop entries (".desktop" files): the "[Desktop Entry]" group of one file
// and the program line of its "Exec" key, split into arguments.
#ifndef QUORL_SHELL_LINUX_DESKTOP_ENTRY_H_
#define QUORL_SHELL_LINUX_DESKTOP_ENTRY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell {

struct DesktopEntry {
  std::string type;
  std::vector<std::string> exec;  // arguments, field codes removed
  std::string tryExec;
  bool hidden = false;
  std::vector<std::string> categories;
  std::vector<std::string> mimeTypes;
};

// The entry in `text`, or nothing when it has no "[Desktop Entry]" group or
// its "Exec" line cannot be split (an unterminated quote).
std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text);

// Reads and parses the file; nothing for an unreadable or oversized file.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path);

// Splits an "Exec" value into arguments: blanks separate, double quotes group
// (inside them a backslash escapes the next character), field codes such as
// "%u" and "%F" are dropped and "%%" is a percent sign. False when a quote is
// left open.
bool SplitExecLine(std::string_view value, std::vector<std::string>* arguments);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_DESKTOP_ENTRY_H_
