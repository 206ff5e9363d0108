// The X input the recorder sees, in its receiver's terms: key symbols as
// named keys or unshifted characters, pointer buttons as buttons or wheel turns.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "shell/linux/x11_input_mapping.h"

namespace quorl_authoring_tool_shell {
namespace {

using automation::KeyCode;

// Letters map to their unshifted character, and caps lock only uppercases letters. Keysyms in X's
// Unicode range (0x1000000 plus the code point) map to that character. A surrogate, or a code
// point beyond 16 bits, cannot fit one char16_t and is unmapped. AltGr (ISO_Level3_Shift) counts
// as alt.
TEST(X11InputMappingTest, KeySymsBecomeNamedKeysOrCharacters) {
  struct Case {
    unsigned long keysym;
    bool capsLock;
    MappedKey::Kind kind;
    KeyCode code;
    char16_t character;
  };
  const Case cases[] = {
      {XK_a, false, MappedKey::kCharacter, automation::kKeyNone, u'a'},
      {XK_a, true, MappedKey::kCharacter, automation::kKeyNone, u'A'},
      {XK_1, true, MappedKey::kCharacter, automation::kKeyNone, u'1'},
      {XK_comma, false, MappedKey::kCharacter, automation::kKeyNone, u','},
      {XK_space, false, MappedKey::kCharacter, automation::kKeyNone, u' '},
      {XK_adiaeresis, false, MappedKey::kCharacter, automation::kKeyNone, u'\u00e4'},
      {0x10020ac, false, MappedKey::kCharacter, automation::kKeyNone, u'\u20ac'},
      {XK_Shift_L, false, MappedKey::kNamed, automation::kKeyShift, 0},
      {XK_Shift_R, false, MappedKey::kNamed, automation::kKeyShift, 0},
      {XK_Control_R, false, MappedKey::kNamed, automation::kKeyControl, 0},
      {XK_Alt_L, false, MappedKey::kNamed, automation::kKeyAlt, 0},
      {XK_ISO_Level3_Shift, false, MappedKey::kNamed, automation::kKeyAlt, 0},
      {XK_Super_L, false, MappedKey::kNamed, automation::kKeyWindows, 0},
      {XK_BackSpace, false, MappedKey::kNamed, automation::kKeyBackspace, 0},
      {XK_Return, false, MappedKey::kNamed, automation::kKeyEnter, 0},
      {XK_KP_Enter, false, MappedKey::kNamed, automation::kKeyEnter, 0},
      {XK_Tab, false, MappedKey::kNamed, automation::kKeyTab, 0},
      {XK_Escape, false, MappedKey::kNamed, automation::kKeyEscape, 0},
      {XK_Prior, false, MappedKey::kNamed, automation::kKeyPageUp, 0},
      {XK_Next, false, MappedKey::kNamed, automation::kKeyPageDown, 0},
      {XK_Home, false, MappedKey::kNamed, automation::kKeyHome, 0},
      {XK_End, false, MappedKey::kNamed, automation::kKeyEnd, 0},
      {XK_Delete, false, MappedKey::kNamed, automation::kKeyDelete, 0},
      {XK_Left, false, MappedKey::kNamed, automation::kKeyLeftArrow, 0},
      {XK_Down, false, MappedKey::kNamed, automation::kKeyDownArrow, 0},
      {XK_F1, false, MappedKey::kNamed, automation::kKeyF1, 0},
      {XK_F12, false, MappedKey::kNamed, automation::kKeyF12, 0},
      // Keys without a character or name.
      {XK_Caps_Lock, false, MappedKey::kUnmapped, automation::kKeyNone, 0},
      {XK_F13, false, MappedKey::kUnmapped, automation::kKeyNone, 0},
      {0, false, MappedKey::kUnmapped, automation::kKeyNone, 0},
      {0x100d800, false, MappedKey::kUnmapped, automation::kKeyNone, 0},
      {0x101f600, false, MappedKey::kUnmapped, automation::kKeyNone, 0},
  };
  // The keysym is printed in hex in any failure message, to identify the row.
  for (const Case& c : cases) {
    const MappedKey key = MapKeySym(c.keysym, c.capsLock);
    EXPECT_EQ(key.kind, c.kind) << std::hex << c.keysym;
    EXPECT_EQ(key.code, c.code) << std::hex << c.keysym;
    EXPECT_EQ(key.character, c.character) << std::hex << c.keysym;
  }
}

// X buttons 1 to 3 become buttons 0 to 2. Buttons 4 and 5 become vertical turns of +120 and -120,
// and 6 and 7 horizontal turns of +120 and -120. Button 8 is ignored.
TEST(X11InputMappingTest, PointerButtonsBecomeButtonsOrWheelTurns) {
  struct Case {
    unsigned int button;
    MappedButton::Kind kind;
    int32_t mapped;
    int32_t deltaX;
    int32_t deltaY;
  };
  const Case cases[] = {
      {1, MappedButton::kButton, 0, 0, 0},   {2, MappedButton::kButton, 1, 0, 0},
      {3, MappedButton::kButton, 2, 0, 0},   {4, MappedButton::kWheel, 0, 0, 120},
      {5, MappedButton::kWheel, 0, 0, -120}, {6, MappedButton::kWheel, 0, 120, 0},
      {7, MappedButton::kWheel, 0, -120, 0}, {8, MappedButton::kIgnored, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const MappedButton button = MapPointerButton(c.button);
    EXPECT_EQ(button.kind, c.kind) << c.button;
    EXPECT_EQ(button.button, c.mapped) << c.button;
    EXPECT_EQ(button.deltaX, c.deltaX) << c.button;
    EXPECT_EQ(button.deltaY, c.deltaY) << c.button;
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
