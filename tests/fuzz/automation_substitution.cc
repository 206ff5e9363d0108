// Variable values and argument texts come from scripts: substitution always
// ends, with the text expanded or a failure, never looping or growing without
// bound, whatever the values refer to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/automation/variable_store.h"

using namespace quorl_authoring_tool_shell::automation;

// Input: lines "name=value" define variables (numbers as numbers), the last
// line is the text substituted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  VariableStore variables;
  std::string text;
  while (true) {
    const size_t end = input.find('\n');
    if (end == std::string_view::npos) {
      text = std::string(input);
      break;
    }
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string token = VariableStore::MakeToken(line.substr(0, equals));
    const std::string value(line.substr(equals + 1));
    if (!variables.SetNumber(token, value, false)) variables.SetString(token, value, line.size() % 2 == 0);
  }
  const size_t before = text.size();
  const bool ok = variables.Substitute(&text);
  if (ok && text.find("${") != std::string::npos) {
    // A success leaves no complete token behind.
    const size_t start = text.find("${");
    if (text.find('}', start) != std::string::npos) __builtin_trap();
  }
  if (text.size() > VariableStore::kMaxSubstitutedLength + before) __builtin_trap();
  return 0;
}
