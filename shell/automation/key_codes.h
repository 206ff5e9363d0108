// The named keys of the script language, the modifier names, and the US-layout
// facts key events need: virtual-key codes and the characters shift produces.
#ifndef QUORL_SHELL_AUTOMATION_KEY_CODES_H_
#define QUORL_SHELL_AUTOMATION_KEY_CODES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::automation {

enum KeyCode : int {
  kKeyNone = 0,
  kKeyControl = 1,
  kKeyAlt = 2,
  kKeyWindows = 3,
  kKeyShift = 4,
  kKeyUpArrow = 5,
  kKeyDownArrow = 6,
  kKeyLeftArrow = 7,
  kKeyRightArrow = 8,
  kKeyHome = 9,
  kKeyEnd = 10,
  kKeyDelete = 11,
  kKeyBackspace = 12,
  kKeyTab = 13,
  kKeyEnter = 14,
  kKeyPageUp = 15,
  kKeyPageDown = 16,
  kKeyEscape = 17,
  kKeyF1 = 18,
  kKeyF12 = 29,
};

// Modifier flags carried by key and mouse events (the framework's event flags).
inline constexpr uint32_t kModifierShift = 2;
inline constexpr uint32_t kModifierControl = 4;
inline constexpr uint32_t kModifierAlt = 8;
inline constexpr uint32_t kModifierCommand = 128;
// Added whenever one of the modifiers above is set.
inline constexpr uint32_t kModifierIsLeft = 1024;

// The key of a parser name (case-insensitive, no spaces); kKeyNone when unknown.
KeyCode KeyCodeFromName(std::string_view name);
// The name the recorder writes for a key; empty for kKeyNone.
std::string KeyCodeName(KeyCode code);
// The Windows virtual-key code of a named key (0 for kKeyNone).
int VirtualKeyOfKeyCode(KeyCode code);
// Backspace, tab, enter and escape also produce a character.
bool KeyCodeProducesCharacter(KeyCode code);

// A modifier list "shift|control": parts split at "|", spaces removed, each a
// modifier name (case-insensitive). An empty list is no modifiers. False for an
// unknown name.
bool ParseModifierList(std::string_view text, uint32_t* flags);

// US layout: the virtual-key code of the key that types `character` (0 when no
// key does), and whether that key needs shift.
int VirtualKeyOfCharacter(char16_t character, bool* needsShift);
// The character a key types with shift held on a US layout (letters upper
// case, the punctuation and digit table); other characters unchanged.
char16_t ShiftedCharacter(char16_t character);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_KEY_CODES_H_
