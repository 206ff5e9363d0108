// The text form of script files: lines, block comments, and the split of one
// line into command name and argument text.
#ifndef QUORL_SHELL_AUTOMATION_SCRIPT_TEXT_H_
#define QUORL_SHELL_AUTOMATION_SCRIPT_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell::automation {

// The bytes of a script file up to the first NUL, as UTF-8 (invalid sequences
// replaced), split at every line feed (a final line feed yields one more,
// empty, line), carriage returns and tabs removed, block comments removed.
std::vector<std::string> ScriptFileLines(std::string_view bytes);

// Removes "/*" ... "*/" spans across the lines; an unterminated comment ends
// with the text. Lines stay in place (a commented line becomes empty).
void RemoveBlockComments(std::vector<std::string>* lines);

enum class LineSplit {
  kBlank,           // nothing but spaces or a "//" comment
  kCommand,         // name and arguments found
  kNoParentheses,   // "(" or ")" missing
  kEmptyName,       // nothing before the "("
};
// Drops a "//" comment (one between the first "(" and the last ")" belongs to
// the arguments), trims spaces and splits "name(arguments)".
LineSplit SplitCommandLine(std::string_view line, std::string* name, std::string* arguments);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCRIPT_TEXT_H_
