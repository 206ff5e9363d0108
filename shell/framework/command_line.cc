/*
 * Keeps switches as name/value pairs in first-append order behind one mutex, so each accessor sees
 * a whole list; GetArguments renders it as "--name" or "--name=value" strings.
 */
#include "shell/framework/command_line.h"

#include <algorithm>

namespace quorl_authoring_tool_shell::framework {

RefPtr<CommandLine> CommandLine::Create() { return RefPtr<CommandLine>(new CommandLine); }

// A plain switch is just an empty value, so appending it over an existing "a=1" clears that value
// in place.
void CommandLine::AppendSwitch(const std::string& name) { AppendSwitchWithValue(name, std::string()); }

void CommandLine::AppendSwitchWithValue(const std::string& name, const std::string& value) {
  // Empty names are dropped silently.
  if (name.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(switches_.begin(), switches_.end(), [&](const auto& s) { return s.first == name; });
  if (it != switches_.end()) {
    it->second = value;
  } else {
    switches_.emplace_back(name, value);
  }
}

bool CommandLine::HasSwitch(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(switches_.begin(), switches_.end(), [&](const auto& s) { return s.first == name; });
}

std::string CommandLine::GetSwitchValue(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& s : switches_) {
    if (s.first == name) return s.second;
  }
  // A missing switch and a plain one both read as "", so only HasSwitch tells them apart.
  return std::string();
}

CommandLine::SwitchList CommandLine::GetSwitches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return switches_;
}

std::vector<std::string> CommandLine::GetArguments() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> arguments;
  for (const auto& [name, value] : switches_) {
    // An empty value prints bare: {"proxy-server","h:8080"} gives "--proxy-server=h:8080",
    // {"disable-gpu",""} gives "--disable-gpu".
    arguments.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
  }
  return arguments;
}

}  // namespace quorl_authoring_tool_shell::framework
