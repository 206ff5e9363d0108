// Log lines of automation carry the "Automation: " prefix.
#ifndef QUORL_SHELL_AUTOMATION_AUTOMATION_LOG_H_
#define QUORL_SHELL_AUTOMATION_AUTOMATION_LOG_H_

#include "shell/core/logging.h"

// AUTOMATION_LOG(ERROR) << "text": one line of the main log with the prefix.
#define AUTOMATION_LOG(severity) QLOG(severity) << ::quorl_authoring_tool_shell::core::kAutomationLogPrefix

#endif  // QUORL_SHELL_AUTOMATION_AUTOMATION_LOG_H_
