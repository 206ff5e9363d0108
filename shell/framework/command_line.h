// The switches the application adds to the browser's command line in
// App::OnBeforeCommandLineProcessing ("proxy-server", "disable-gpu", ...).
// Names have no leading dashes.
#ifndef QUORL_SHELL_FRAMEWORK_COMMAND_LINE_H_
#define QUORL_SHELL_FRAMEWORK_COMMAND_LINE_H_

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

class CommandLine : public virtual RefCounted {
 public:
  using SwitchList = std::vector<std::pair<std::string, std::string>>;
  static RefPtr<CommandLine> Create();

  void AppendSwitch(const std::string& name);
  // A later value for the same name replaces the earlier one in place.
  void AppendSwitchWithValue(const std::string& name, const std::string& value);
  bool HasSwitch(const std::string& name) const;
  std::string GetSwitchValue(const std::string& name) const;
  // In the order they were first appended; a plain switch has an empty value.
  SwitchList GetSwitches() const;
  // "--name" or "--name=value" for each switch, in order.
  std::vector<std::string> GetArguments() const;

 private:
  CommandLine() = default;
  mutable std::mutex mutex_;
  SwitchList switches_;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_COMMAND_LINE_H_
