/*
 * Builds process messages, each a name paired with a fresh argument list from ListValue::Create.
 * Copy makes a new message whose list is replaced by the list's own Copy, so the two messages
 * never hold the same list object.
 */
#include "shell/framework/process_message.h"

namespace quorl_authoring_tool_shell::framework {

ProcessMessage::ProcessMessage(std::string name)
    : name_(std::move(name)), arguments_(ListValue::Create()) {}

RefPtr<ProcessMessage> ProcessMessage::Create(const std::string& name) {
  if (name.empty()) return nullptr;
  return RefPtr<ProcessMessage>(new ProcessMessage(name));
}

RefPtr<ProcessMessage> ProcessMessage::Copy() const {
  RefPtr<ProcessMessage> copy(new ProcessMessage(name_));
  copy->arguments_ = arguments_->Copy();
  return copy;
}

std::string ProcessMessage::ToDebugString() const { return name_ + arguments_->ToDebugString(); }

}  // namespace quorl_authoring_tool_shell::framework
