// The methods of window.quorlShell and the arguments each one accepts.
//
// The table is the one source of truth for the argument checks: the V8 handler
// applies it to every call and hands it to the page bridge, which refuses bad
// calls in the page so that they throw synchronously.
#ifndef QUORL_SHELL_CEF_OBJECTS_SHELL_METHOD_TABLE_H_
#define QUORL_SHELL_CEF_OBJECTS_SHELL_METHOD_TABLE_H_

#include <string_view>
#include <vector>

#include "shell/framework/v8_value.h"

namespace quorl_authoring_tool_shell::cef_objects {

// Exception text of a call whose arguments do not match its rule.
inline constexpr char kInvalidParametersException[] =
    "V8 Handler Execute method called with invalid parameters";

struct ShellMethodSignature {
  const char* name;
  framework::V8ArgumentRule rule;
};

// The sixteen methods in the order they are added to window.quorlShell.
const std::vector<ShellMethodSignature>& ShellMethods();

// The signature of |name|, or null when it is not one of the sixteen methods.
const ShellMethodSignature* FindShellMethod(std::string_view name);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_SHELL_METHOD_TABLE_H_
