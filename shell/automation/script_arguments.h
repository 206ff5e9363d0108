// Pieces of command arguments shared by the command parsers.
#ifndef QUORL_SHELL_AUTOMATION_SCRIPT_ARGUMENTS_H_
#define QUORL_SHELL_AUTOMATION_SCRIPT_ARGUMENTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::automation {

// The text split at every comma (quotes not respected), pieces untrimmed.
std::vector<std::string> SplitAtCommas(std::string_view text);
// A whole decimal integer: leading white space and a sign allowed, nothing
// after the digits, within the int range.
bool ParseWholeInteger(std::string_view text, int* value);
// "left", "middle" or "right" in any letter case, nothing else.
bool ParseMouseButton(std::string_view text, framework::MouseButtonType* button);
// The text without any space.
std::string WithoutSpaces(std::string_view text);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCRIPT_ARGUMENTS_H_
