// How the X input the recorder sees maps to its receiver's terms: key symbols
// to named keys or unshifted characters, pointer buttons to mouse buttons or
// wheel turns. Pure functions.
#ifndef QUORL_SHELL_LINUX_X11_INPUT_MAPPING_H_
#define QUORL_SHELL_LINUX_X11_INPUT_MAPPING_H_

#include <cstdint>

#include "shell/automation/key_codes.h"

namespace quorl_authoring_tool_shell {

struct MappedKey {
  enum Kind { kUnmapped, kNamed, kCharacter };
  Kind kind = kUnmapped;
  automation::KeyCode code = automation::kKeyNone;
  char16_t character = 0;
};

// The key whose first (unshifted) key symbol is `keysym`; letters upper case
// only with caps lock on.
MappedKey MapKeySym(unsigned long keysym, bool capsLock);

// One wheel notch, as the browser's wheel events count it.
inline constexpr int32_t kWheelNotch = 120;

struct MappedButton {
  enum Kind { kIgnored, kButton, kWheel };
  Kind kind = kIgnored;
  int32_t button = 0;  // automation::RecordedButton
  int32_t deltaX = 0;
  int32_t deltaY = 0;
};

// X pointer buttons 1-3 are left, middle, right; 4/5 turn the wheel up/down
// and 6/7 left/right (signed as the browser's wheel events: up and left are
// positive); the others are ignored.
MappedButton MapPointerButton(unsigned int button);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_X11_INPUT_MAPPING_H_
