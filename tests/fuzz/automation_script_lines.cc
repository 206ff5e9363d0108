// Script files come from anyone who hands the tester a script: every line is
// split, its command made and its arguments parsed without crashing, hanging
// or growing beyond what the text holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/automation/command_factory.h"
#include "shell/automation/script_text.h"
#include "shell/automation/variable_store.h"

using namespace quorl_authoring_tool_shell::automation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  VariableStore variables;
  variables.SetString("${output_folder}", "/out", true);
  variables.SetString("${loop}", "${loop}", false);
  variables.SetFloat("${f}", 1.25, 2, false);
  for (const std::string& line : ScriptFileLines(bytes)) {
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) __builtin_trap();
    std::string name;
    std::string arguments;
    const LineSplit split = SplitCommandLine(line, &name, &arguments);
    if (split != LineSplit::kCommand) continue;
    if (name.size() + arguments.size() + 2 > line.size()) __builtin_trap();
    std::unique_ptr<ScriptCommandBase> command = CreateScriptCommand(name);
    if (!command) continue;
    if (name == kSelectToolCommand) arguments.insert(0, kSelectToolPrefix);
    if (!variables.Substitute(&arguments)) continue;
    if (command->ParseParameters(arguments)) {
      // Every action comes from the text: at most three per character typed.
      if (command->actions().size() > 3 * arguments.size() + 2) __builtin_trap();
      for (const auto& action : command->actions()) {
        if (!action) __builtin_trap();
      }
    }
  }
  return 0;
}
