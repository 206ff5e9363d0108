// Watches the user's keyboard and mouse on a thread of its own and reports to
// an InputReceiver. The platform layer installs the factory that makes one
// (automation itself knows no window system).
#ifndef QUORL_SHELL_AUTOMATION_INPUT_MONITOR_H_
#define QUORL_SHELL_AUTOMATION_INPUT_MONITOR_H_

#include <functional>
#include <memory>

#include "shell/automation/input_receiver.h"
#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::automation {

class InputMonitor {
 public:
  virtual ~InputMonitor() = default;
  // Starts watching; false (logged) when the input cannot be watched.
  virtual bool Start() = 0;
  // Stops watching and ends the thread before returning; no receiver call
  // follows. False when it was not watching.
  virtual bool Stop() = 0;
};

using ClientRef = framework::RefPtr<cef_objects::QuorlCefClient>;

// Makes a monitor for the client's main browser window reporting to receiver
// (which outlives it); null when it cannot.
using InputMonitorFactory = std::function<std::unique_ptr<InputMonitor>(ClientRef client, InputReceiver* receiver)>;

void SetInputMonitorFactory(InputMonitorFactory factory);
// Null when no factory is installed or it made nothing.
std::unique_ptr<InputMonitor> CreateInputMonitor(ClientRef client, InputReceiver* receiver);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_INPUT_MONITOR_H_
