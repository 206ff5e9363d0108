// Commands that press keys and type text: KeyDown, KeyUp, KeyPress, EnterText.
#ifndef QUORL_SHELL_AUTOMATION_KEY_COMMANDS_H_
#define QUORL_SHELL_AUTOMATION_KEY_COMMANDS_H_

#include <cstdint>
#include <string>

#include "shell/automation/key_codes.h"
#include "shell/automation/script_command_base.h"

namespace quorl_authoring_tool_shell::automation {

// "key [, modifiers]": a character in single quotes ('a', ',') or a key name.
struct KeyArgument {
  char16_t character = 0;
  KeyCode keyCode = kKeyNone;
  uint32_t modifiers = 0;
};
bool ParseKeyArgument(const std::string& text, KeyArgument* key);

class KeyDown : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

class KeyUp : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

class KeyPress : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

// A double-quoted text typed character by character.
class EnterText : public ScriptCommandBase {
 public:
  bool ParseParameters(const std::string& text) override;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_KEY_COMMANDS_H_
