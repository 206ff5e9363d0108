// What an input monitor reports: the user's real mouse buttons, wheel turns
// and keys, in the main browser window's client coordinates. Called on the
// monitor's thread.
#ifndef QUORL_SHELL_AUTOMATION_INPUT_RECEIVER_H_
#define QUORL_SHELL_AUTOMATION_INPUT_RECEIVER_H_

#include <cstdint>

#include "shell/automation/key_codes.h"

namespace quorl_authoring_tool_shell::automation {

enum RecordedButton : int32_t { kButtonLeft = 0, kButtonMiddle = 1, kButtonRight = 2 };

class InputReceiver {
 public:
  virtual ~InputReceiver() = default;

  // button: kButtonLeft, kButtonMiddle or kButtonRight; time in milliseconds
  // from the input source.
  virtual void OnMouseButton(int32_t x, int32_t y, int32_t button, bool release, uint32_t modifiers,
                             uint32_t time) = 0;
  virtual void OnMouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint32_t modifiers,
                            uint32_t time) = 0;
  // A key that types `character` without shift (letters lower case unless
  // caps lock is on).
  virtual void OnCharacterKey(bool release, char16_t character, uint32_t modifiers, uint32_t time) = 0;
  virtual void OnNamedKey(bool release, KeyCode key, uint32_t modifiers, uint32_t time) = 0;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_INPUT_RECEIVER_H_
