/*
 * Reads "name=value" switches from argv-style vectors; GetProcessType gives "browser" when --type
 * is absent.
 */
#include "shell/linux/startup_switches.h"

namespace quorl_authoring_tool_shell {

std::string GetProcessType(const std::vector<std::string>& arguments) {
  std::string type;
  if (GetSwitchValue(arguments, kTypeSwitch, &type)) return type;
  return "browser";
}

bool GetSwitchValue(const std::vector<std::string>& arguments, const std::string& name,
                    std::string* out) {
  if (name.empty() || out == nullptr) return false;
  const std::string prefix = name + "=";
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& element = arguments[i];
    // The prefix includes "=", so "--typex=1" does not match "--type", and a bare "--type" is
    // skipped.
    if (element.compare(0, prefix.size(), prefix) != 0) continue;
    std::string value = element.substr(prefix.size());
    if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
      const size_t close = value.find(value[0], 1);
      // An unclosed quote ends the search with false instead of trying later elements; text after
      // the closing quote is dropped, so --template='a b'c gives a b.
      if (close == std::string::npos) return false;
      value = value.substr(1, close - 1);
    }
    *out = std::move(value);
    return true;
  }
  return false;
}

}  // namespace quorl_authoring_tool_shell
