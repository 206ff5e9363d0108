// The command of a script keyword.
#ifndef QUORL_SHELL_AUTOMATION_COMMAND_FACTORY_H_
#define QUORL_SHELL_AUTOMATION_COMMAND_FACTORY_H_

#include <memory>
#include <string>

#include "shell/automation/script_command_base.h"

namespace quorl_authoring_tool_shell::automation {

// "SelectTool" is a left click on a control: its arguments get "LEFT, " first.
inline constexpr char kSelectToolCommand[] = "SelectTool";
inline constexpr char kSelectToolPrefix[] = "LEFT, ";

// A new command for the keyword (case-sensitive), or null for an unknown one.
std::unique_ptr<ScriptCommandBase> CreateScriptCommand(const std::string& name);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_COMMAND_FACTORY_H_
