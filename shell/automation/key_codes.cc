/*
 * Implements the key lookups used by script parsing and key events. Named keys come from one table
 * searched by name, alias or code, and F1 to F12 are computed from their number. Modifier lists
 * become flag bits. Characters map to US-layout virtual keys and shifted forms through letter and
 * digit ranges, a shifted-digit string and a punctuation table.
 */
#include "shell/automation/key_codes.h"

#include <algorithm>
#include <cctype>

namespace quorl_authoring_tool_shell::automation {

namespace {

struct NamedKey {
  const char* name;  // as the recorder writes it
  const char* alias;  // another name the parser accepts, or null
  KeyCode code;
  int virtualKey;
};

constexpr NamedKey kNamedKeys[] = {
    {"control", "control_command", kKeyControl, 0x11},
    {"alt", "option", kKeyAlt, 0x12},
    {"windows", "command", kKeyWindows, 0x5B},
    {"shift", nullptr, kKeyShift, 0x10},
    {"up_arrow", nullptr, kKeyUpArrow, 0x26},
    {"down_arrow", nullptr, kKeyDownArrow, 0x28},
    {"left_arrow", nullptr, kKeyLeftArrow, 0x25},
    {"right_arrow", nullptr, kKeyRightArrow, 0x27},
    {"home", nullptr, kKeyHome, 0x24},
    {"end", nullptr, kKeyEnd, 0x23},
    {"delete", nullptr, kKeyDelete, 0x2E},
    {"backspace", nullptr, kKeyBackspace, 0x08},
    {"tab", nullptr, kKeyTab, 0x09},
    {"enter", nullptr, kKeyEnter, 0x0D},
    {"page_up", nullptr, kKeyPageUp, 0x21},
    {"page_down", nullptr, kKeyPageDown, 0x22},
    {"escape", nullptr, kKeyEscape, 0x1B},
};

// US layout: the punctuation keys, their virtual-key codes and shifted forms.
struct PunctuationKey {
  char16_t plain;
  char16_t shifted;
  int virtualKey;
};

constexpr PunctuationKey kPunctuation[] = {
    {u'\'', u'"', 0xDE}, {u',', u'<', 0xBC}, {u'-', u'_', 0xBD}, {u'.', u'>', 0xBE},
    {u'/', u'?', 0xBF},  {u';', u':', 0xBA}, {u'=', u'+', 0xBB}, {u'[', u'{', 0xDB},
    {u'\\', u'|', 0xDC}, {u']', u'}', 0xDD}, {u'`', u'~', 0xC0},
};

// Indexed by digit: entry 1 is what shift+1 types, and entry 0 what shift+0 types.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The unsigned char cast keeps std::tolower defined for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    // Names and aliases match case-insensitively, and the table is searched before the F-key rule
    // applies.
    if (EqualsIgnoringCase(name, key.name) || (key.alias && EqualsIgnoringCase(name, key.alias))) return key.code;
  }
  // "F1" ... "F12".
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int number = 0;
    for (char c : name.substr(1)) {
      // Any non-digit after the F ends the lookup, and a leading zero, zero or a number above 12
      // is rejected below. So "F05", "F0" and "F13" give kKeyNone, while "f7" gives kKeyF1 + 6.
      if (c < '0' || c > '9') return kKeyNone;
      number = number * 10 + (c - '0');
    }
    if (name[1] != '0' && number >= 1 && number <= 12) return static_cast<KeyCode>(kKeyF1 + number - 1);
  }
  return kKeyNone;
}

std::string KeyCodeName(KeyCode code) {
  for (const NamedKey& key : kNamedKeys) {
    // Always the primary name, never the alias; F keys come back upper case, so kKeyF1 + 9 gives
    // "F10".
    if (key.code == code) return key.name;
  }
  if (code >= kKeyF1 && code <= kKeyF12) return "F" + std::to_string(code - kKeyF1 + 1);
  return std::string();
}

int VirtualKeyOfKeyCode(KeyCode code) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.code == code) return key.virtualKey;
  }
  // F keys are consecutive codes, so kKeyF3 gives 0x70 + 2 = 0x72.
  if (code >= kKeyF1 && code <= kKeyF12) return 0x70 + (code - kKeyF1);
  return 0;
}

bool KeyCodeProducesCharacter(KeyCode code) {
  return code == kKeyBackspace || code == kKeyTab || code == kKeyEnter || code == kKeyEscape;
}

bool ParseModifierList(std::string_view text, uint32_t* flags) {
  uint32_t result = 0;
  if (!text.empty()) {
    size_t start = 0;
    while (true) {
      const size_t bar = text.find('|', start);
      // Each part runs to the next bar or the end; an empty part, as in "shift|" or "|shift",
      // matches no name and fails.
      std::string part(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      // Spaces anywhere inside a part are removed, so " Shift " matches.
      part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
      if (EqualsIgnoringCase(part, "shift")) {
        result |= kModifierShift;
      } else if (EqualsIgnoringCase(part, "control") || EqualsIgnoringCase(part, "control_command")) {
        result |= kModifierControl;
      } else if (EqualsIgnoringCase(part, "alt")) {
        result |= kModifierAlt;
      } else if (EqualsIgnoringCase(part, "command")) {
        result |= kModifierCommand;
      } else {
        return false;
      }
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  }
  // For example, "Shift | control" gives 2 | 4 | 1024 = 1030, while the empty list gives 0 without
  // the left flag. Key aliases such as option are not accepted as modifier names here.
  if (result != 0) result |= kModifierIsLeft;
  if (flags) *flags = result;
  return true;
}

int VirtualKeyOfCharacter(char16_t character, bool* needsShift) {
  bool shift = false;
  int key = 0;
  if (character >= u'a' && character <= u'z') {
    // Lower-case letters map to the upper-case letter code without shift; upper-case letters use
    // the same code with shift.
    key = 'A' + (character - u'a');
  } else if (character >= u'A' && character <= u'Z') {
    key = character;
    shift = true;
  } else if (character >= u'0' && character <= u'9') {
    key = character;
  } else if (character == u' ') {
    key = 0x20;
  } else {
    // Shifted digits and punctuation are searched in full; for example, '!' is entry 1 and gives
    // key '1' with shift, and ';' gives 0xBA without it.
    for (int digit = 0; digit < 10; ++digit) {
      if (kShiftedDigits[digit] == character) {
        key = '0' + digit;
        shift = true;
      }
    }
    for (const PunctuationKey& p : kPunctuation) {
      if (p.plain == character) key = p.virtualKey;
      if (p.shifted == character) {
        key = p.virtualKey;
        shift = true;
      }
    }
  }
  // A character no key types, such as a non-ASCII letter, gives 0 and never reports shift.
  if (needsShift) *needsShift = key != 0 && shift;
  return key;
}

char16_t ShiftedCharacter(char16_t character) {
  if (character >= u'a' && character <= u'z') return static_cast<char16_t>(character - u'a' + u'A');
  // For example, '2' gives '@'; upper-case letters and characters that are already shifted come
  // back unchanged.
  if (character >= u'0' && character <= u'9') return kShiftedDigits[character - u'0'];
  for (const PunctuationKey& p : kPunctuation) {
    if (p.plain == character) return p.shifted;
  }
  return character;
}

}  // namespace quorl_authoring_tool_shell::automation
