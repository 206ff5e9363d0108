// Messages between the browser side and the page-bridge (renderer) side:
// a name and a list of arguments. Send them with Browser::SendProcessMessage;
// they arrive at Client::OnProcessMessageReceived (from the renderer, on the
// UI thread) or RenderProcessHandler::OnProcessMessageReceived (from the
// browser, on the renderer thread). The layer delivers a copy, so the sender
// may keep changing its message.
#ifndef QUORL_SHELL_FRAMEWORK_PROCESS_MESSAGE_H_
#define QUORL_SHELL_FRAMEWORK_PROCESS_MESSAGE_H_

#include <string>

#include "shell/framework/list_value.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

class ProcessMessage : public virtual RefCounted {
 public:
  // Null for an empty name.
  static RefPtr<ProcessMessage> Create(const std::string& name);

  bool IsValid() const { return !name_.empty(); }
  RefPtr<ProcessMessage> Copy() const;
  const std::string& GetName() const { return name_; }
  RefPtr<ListValue> GetArgumentList() const { return arguments_; }

  // "name[args]" for logs and test messages.
  std::string ToDebugString() const;

 private:
  explicit ProcessMessage(std::string name);

  std::string name_;
  RefPtr<ListValue> arguments_;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_PROCESS_MESSAGE_H_
