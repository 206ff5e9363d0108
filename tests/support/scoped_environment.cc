/*
 * Applies environment settings while remembering each variable's earlier value, or its absence,
 * and puts them back when destroyed.
 */
#include "tests/support/scoped_environment.h"

#include <stdlib.h>

namespace quorl_authoring_tool_shell::test_support {
namespace {

void Apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::initializer_list<Setting> settings) {
  for (const Setting& setting : settings) Set(setting.first, setting.second);
}

ScopedEnvironment::~ScopedEnvironment() {
  // Restoring in reverse means a name set twice ends with the value it had before the first Set.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value) {
  // Captured before Apply changes it.
  const char* old = getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  Apply(name, value);
}

}  // namespace quorl_authoring_tool_shell::test_support
