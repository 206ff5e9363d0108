/*
 * Turns X key symbols and pointer buttons into the recorder's terms using table lookups and range
 * checks. MapKeySym tries three things in order: the named-key table, then the F1 to F12 range,
 * then Latin-1 and Unicode-range symbols taken as characters. Anything else stays kUnmapped.
 * MapPointerButton switches on the X button number. Both functions return default-initialised
 * structs when nothing matches, so callers test kind before reading the other fields.
 */
#include "shell/linux/x11_input_mapping.h"

#include <X11/keysym.h>



namespace quorl_authoring_tool_shell {

namespace {

using automation::KeyCode;

// One row of the named-key table. Several X symbols may share one code; for example, both Shift
// keys give kKeyShift.
struct NamedKeySym {
  unsigned long keysym;
  KeyCode code;
};

constexpr NamedKeySym kNamedKeySyms[] = {
    {XK_BackSpace, automation::kKeyBackspace},
    {XK_Tab, automation::kKeyTab},
    {XK_ISO_Left_Tab, automation::kKeyTab},
    {XK_Return, automation::kKeyEnter},
    {XK_KP_Enter, automation::kKeyEnter},
    {XK_Escape, automation::kKeyEscape},
    {XK_Prior, automation::kKeyPageUp},
    {XK_Next, automation::kKeyPageDown},
    {XK_End, automation::kKeyEnd},
    {XK_Home, automation::kKeyHome},
    {XK_Left, automation::kKeyLeftArrow},
    {XK_Up, automation::kKeyUpArrow},
    {XK_Right, automation::kKeyRightArrow},
    {XK_Down, automation::kKeyDownArrow},
    {XK_Delete, automation::kKeyDelete},
    {XK_Super_L, automation::kKeyWindows},
    {XK_Super_R, automation::kKeyWindows},
    {XK_Shift_L, automation::kKeyShift},
    {XK_Shift_R, automation::kKeyShift},
    {XK_Control_L, automation::kKeyControl},
    {XK_Control_R, automation::kKeyControl},
    {XK_Alt_L, automation::kKeyAlt},
    {XK_Alt_R, automation::kKeyAlt},
    {XK_Meta_L, automation::kKeyAlt},
    {XK_Meta_R, automation::kKeyAlt},
    // The right alt key of many layouts.
    {XK_ISO_Level3_Shift, automation::kKeyAlt},
};

// Key symbols of Unicode characters carry the code point above this.
constexpr unsigned long kUnicodeKeySymBase = 0x1000000;

}  // namespace

MappedKey MapKeySym(unsigned long keysym, bool capsLock) {
  MappedKey key;
  // A linear scan in which the first matching row wins. Named keys are resolved before any range
  // check, so a symbol listed here never reaches the character branches.
  for (const NamedKeySym& named : kNamedKeySyms) {
    if (named.keysym == keysym) {
      key.kind = MappedKey::kNamed;
      key.code = named.code;
      return key;
    }
  }
  if (keysym >= XK_F1 && keysym <= XK_F12) {
    key.kind = MappedKey::kNamed;
    // The result is kKeyF1 plus the symbol's offset from XK_F1; for example, XK_F5 gives kKeyF1 +
    // 4.
    key.code = static_cast<KeyCode>(automation::kKeyF1 + static_cast<int>(keysym - XK_F1));
    return key;
  }
  unsigned long character = 0;
  // Latin-1 symbols are their characters.
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
    character = keysym;
  } else if (keysym > kUnicodeKeySymBase + 0x20 && keysym <= kUnicodeKeySymBase + 0xffff) {
    character = keysym - kUnicodeKeySymBase;
    // Surrogate halves are no characters.
    if (character >= 0xd800 && character <= 0xdfff) character = 0;
  }
  // character is still 0 for any symbol not matched above, so the key is returned as kUnmapped.
  if (character == 0) return key;
  // Only ASCII a to z is raised under caps lock. 'a' - 'A' is 32, so 'q' (0x71) becomes 'Q'
  // (0x51), while Latin-1 letters stay as given.
  if (capsLock && character >= 'a' && character <= 'z') character -= 'a' - 'A';
  key.kind = MappedKey::kCharacter;
  key.character = static_cast<char16_t>(character);
  return key;
}

MappedButton MapPointerButton(unsigned int button) {
  MappedButton mapped;
  switch (button) {
    case 1:
    case 2:
    case 3:
      mapped.kind = MappedButton::kButton;
      // X buttons 1, 2 and 3 become 0, 1 and 2.
      mapped.button = static_cast<int32_t>(button) - 1;
      break;
    case 4:
    case 5:
      mapped.kind = MappedButton::kWheel;
      // Button 4 gives +120 and button 5 gives -120 on deltaY, leaving deltaX at 0.
      mapped.deltaY = button == 4 ? kWheelNotch : -kWheelNotch;
      break;
    case 6:
    case 7:
      mapped.kind = MappedButton::kWheel;
      mapped.deltaX = button == 6 ? kWheelNotch : -kWheelNotch;
      break;
    // Button 0 and buttons 8 and up keep the defaults: kIgnored with zero deltas.
    default:
      break;
  }
  return mapped;
}

}  // namespace quorl_authoring_tool_shell
