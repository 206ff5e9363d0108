/*
 * Runs a script command by executing its owned actions in insertion order against one client.
 */
#include "shell/automation/script_command_base.h"

#include "shell/automation/automation_log.h"
#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::automation {

bool ScriptCommandBase::Run(ClientRef client) {
  if (!client || actions_.empty()) return false;
  for (const std::unique_ptr<BrowserActionBase>& action : actions_) {
    if (!action) {
      AUTOMATION_LOG(ERROR) << "Null browser action pointer found in ScriptCommandBase::Run().";
      return false;
    }
    // The first failure ends the run, so later actions never execute; earlier actions are not
    // undone.
    if (!action->Execute(client)) return false;
  }
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
