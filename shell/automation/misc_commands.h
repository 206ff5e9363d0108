// Sleep and SelectMenuItem.
#ifndef QUORL_SHELL_AUTOMATION_MISC_COMMANDS_H_
#define QUORL_SHELL_AUTOMATION_MISC_COMMANDS_H_

#include <string>

#include "shell/automation/script_command_base.h"

namespace quorl_authoring_tool_shell::automation {

// A whole, non-negative number of milliseconds.
class Sleep : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// Control ids separated by "|": a left click on each, 500 ms apart, without
// moving the mouse first.
class SelectMenuItem : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_MISC_COMMANDS_H_
