/*
 * Maps script keywords to commands through a static table of function pointers, each of which
 * builds one command class with its default constructor. CreateScriptCommand looks up the keyword
 * and returns a newly made command, so repeated lines of a script never share a command object.
 */
#include "shell/automation/command_factory.h"

#include <functional>
#include <map>

#include "shell/automation/file_commands.h"
#include "shell/automation/key_commands.h"
#include "shell/automation/misc_commands.h"
#include "shell/automation/mouse_commands.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

template <class Command>
std::unique_ptr<ScriptCommandBase> Make() {
  return std::make_unique<Command>();
}

using Maker = std::unique_ptr<ScriptCommandBase> (*)();

const std::map<std::string, Maker>& Table() {
  // As a function-local static, the table is built once on the first call, and the language makes
  // that initialization thread-safe; map lookup is exact, so keywords are case-sensitive.
  static const std::map<std::string, Maker> table = {
      {"MouseDown", &Make<MouseDown>},
      {"MouseUp", &Make<MouseUp>},
      {"MouseMove", &Make<MouseMove>},
      {"MouseMoveToControl", &Make<MouseMoveToControl>},
      {"MouseClick", &Make<MouseClick>},
      {"MouseDoubleClick", &Make<MouseDoubleClick>},
      {"MouseDrag", &Make<MouseDrag>},
      {"MouseClickControl", &Make<MouseClickControl>},
      {"MouseDoubleClickControl", &Make<MouseDoubleClickControl>},
      {"MouseTripleClickControl", &Make<MouseTripleClickControl>},
      {"MouseDownOnControl", &Make<MouseDownOnControl>},
      {"MouseWheel", &Make<MouseWheel>},
      {"MouseUpOnControl", &Make<MouseUpOnControl>},
      {"KeyDown", &Make<KeyDown>},
      {"KeyUp", &Make<KeyUp>},
      {"KeyPress", &Make<KeyPress>},
      {"EnterText", &Make<EnterText>},
      {kSelectToolCommand, &Make<MouseClickControl>},
      {"Sleep", &Make<Sleep>},
      {"SelectMenuItem", &Make<SelectMenuItem>},
      {"CompareFiles", &Make<CompareFiles>},
      {"CreateDirectory", &Make<CreateDirectory>},
      {"SetNextDialogPath", &Make<SetNextDialogPath>},
      {"SaveScreenshot", &Make<SaveScreenshot>},
  };
  return table;
}

}  // namespace

std::unique_ptr<ScriptCommandBase> CreateScriptCommand(const std::string& name) {
  auto found = Table().find(name);
  // SelectTool yields the same class as MouseClickControl, and the "LEFT, " prefix is not added
  // here; unknown names give null.
  return found == Table().end() ? nullptr : found->second();
}

}  // namespace quorl_authoring_tool_shell::automation
