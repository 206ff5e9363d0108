// One key event sent to the main browser: a key down, a key up or a character.
#ifndef QUORL_SHELL_AUTOMATION_KEYBOARD_ACTION_H_
#define QUORL_SHELL_AUTOMATION_KEYBOARD_ACTION_H_

#include <cstdint>

#include "shell/automation/browser_action_base.h"
#include "shell/automation/key_codes.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::automation {

class KeyboardAction : public BrowserActionBase {
 public:
  enum EventKind : int { kKeyDown = 0, kKeyUp = 1, kCharacter = 2 };

  // A character key (`keyCode` kKeyNone) or a named key (`character` 0).
  KeyboardAction(EventKind kind, char16_t character, uint32_t modifiers, KeyCode keyCode);

  bool Execute(ClientRef client) override;
  // The event Execute sends (without sending it).
  framework::KeyEvent BuildEvent() const;

  EventKind kind() const { return kind_; }
  char16_t character() const { return character_; }
  uint32_t modifiers() const { return modifiers_; }
  KeyCode keyCode() const { return key_code_; }

 private:
  EventKind kind_;
  char16_t character_;
  uint32_t modifiers_;
  KeyCode key_code_;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_KEYBOARD_ACTION_H_
