/*
 * Builds the JSON parameters of the Input.dispatch* commands from framework key, mouse and drag
 * events. Key names and codes come from a US-layout table keyed by virtual-key code, plus computed
 * ranges for letters, digits, numpad digits and function keys. The same table is searched the
 * other way to find the key that types a given character. Modifier and held-button flags are
 * remapped to the protocol's bit values.
 */
#include "shell/framework/chromium/input_events.h"

#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// One row of the US key table: |key| and |code| are the DOM key and code, and |shifted_key| is
// null for keys that shift does not change.
struct KeyName {
  int vk;
  const char* key;
  const char* code;
  const char* shifted_key;  // for character keys: the key with shift held
};

// US layout: virtual-key code -> DOM key and code.
constexpr KeyName kKeys[] = {
    {0x08, "Backspace", "Backspace", nullptr}, {0x09, "Tab", "Tab", nullptr},
    {0x0D, "Enter", "Enter", nullptr},         {0x10, "Shift", "ShiftLeft", nullptr},
    {0x11, "Control", "ControlLeft", nullptr}, {0x12, "Alt", "AltLeft", nullptr},
    {0x13, "Pause", "Pause", nullptr},         {0x14, "CapsLock", "CapsLock", nullptr},
    {0x1B, "Escape", "Escape", nullptr},       {0x20, " ", "Space", " "},
    {0x21, "PageUp", "PageUp", nullptr},       {0x22, "PageDown", "PageDown", nullptr},
    {0x23, "End", "End", nullptr},             {0x24, "Home", "Home", nullptr},
    {0x25, "ArrowLeft", "ArrowLeft", nullptr}, {0x26, "ArrowUp", "ArrowUp", nullptr},
    {0x27, "ArrowRight", "ArrowRight", nullptr}, {0x28, "ArrowDown", "ArrowDown", nullptr},
    {0x2D, "Insert", "Insert", nullptr},       {0x2E, "Delete", "Delete", nullptr},
    {0x5B, "Meta", "MetaLeft", nullptr},       {0x5C, "Meta", "MetaRight", nullptr},
    {0x5D, "ContextMenu", "ContextMenu", nullptr},
    {0xBA, ";", "Semicolon", ":"},  {0xBB, "=", "Equal", "+"},   {0xBC, ",", "Comma", "<"},
    {0xBD, "-", "Minus", "_"},      {0xBE, ".", "Period", ">"},  {0xBF, "/", "Slash", "?"},
    {0xC0, "`", "Backquote", "~"},  {0xDB, "[", "BracketLeft", "{"},
    {0xDC, "\\", "Backslash", "|"}, {0xDD, "]", "BracketRight", "}"},
    {0xDE, "'", "Quote", "\""},
};

// The characters shift gives on the digit row, indexed by digit: index 1 is '!' and index 0 is
// ')'.
const char kShiftedDigits[] = ")!@#$%^&*(";

// Encodes a code point as one, two or three UTF-8 bytes: 'a' stays one byte, while 0xE9 becomes
// 0xC3 0xA9.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// DOM key and code of a virtual key; empty when unknown.
void DescribeKey(int vk, bool shift, std::string* key, std::string* code) {
  // Letter keys: 'A' gives key "a" and code "KeyA", or key "A" with shift.
  if (vk >= 'A' && vk <= 'Z') {
    *key = std::string(1, static_cast<char>(shift ? vk : vk - 'A' + 'a'));
    *code = std::string("Key") + static_cast<char>(vk);
    return;
  }
  // Digit row: '1' gives key "1", or "!" with shift, and code "Digit1" either way.
  if (vk >= '0' && vk <= '9') {
    *key = std::string(1, shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk));
    *code = std::string("Digit") + static_cast<char>(vk);
    return;
  }
  // Numpad digits 0x60 to 0x69 give keys "0" to "9" and codes "Numpad0" to "Numpad9", ignoring
  // shift.
  if (vk >= 0x60 && vk <= 0x69) {
    *key = std::string(1, static_cast<char>('0' + vk - 0x60));
    *code = "Numpad" + *key;
    return;
  }
  // Function keys: 0x70 gives "F1" and 0x87 gives "F24", with key and code the same.
  if (vk >= 0x70 && vk <= 0x87) {
    *key = "F" + std::to_string(vk - 0x6F);
    *code = *key;
    return;
  }
  // Anything else comes from the table; a code found nowhere leaves |key| and |code| as they were.
  for (const KeyName& k : kKeys) {
    if (k.vk != vk) continue;
    *key = shift && k.shifted_key ? k.shifted_key : k.key;
    *code = k.code;
    return;
  }
}

// Control characters below space and DEL are not printable; every other code point, non-ASCII ones
// included, is.
bool IsPrintable(char32_t c) { return c >= 0x20 && c != 0x7F; }

// US layout: the virtual key that types c, 0 when none does.
int VirtualKeyOfCharacter(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<int>(c);
  // A shifted digit-row symbol maps to its digit key, so '@' gives '2'.
  for (int digit = 0; digit < 10; ++digit) {
    if (static_cast<char32_t>(kShiftedDigits[digit]) == c) return '0' + digit;
  }
  switch (c) {
    case '\b': return 0x08;
    case '\t': return 0x09;
    case '\r': return 0x0D;
    case 0x1B: return 0x1B;
    default: break;
  }
  // Only the space row and the punctuation rows from 0xBA up are searched, matching either the
  // plain or the shifted character, so '+' finds 0xBB.
  for (const KeyName& k : kKeys) {
    if (k.vk < 0xBA && k.vk != 0x20) continue;
    if (std::string(k.key) == Utf8(c) || (k.shifted_key && std::string(k.shifted_key) == Utf8(c))) return k.vk;
  }
  return 0;
}

// Whether the US layout needs shift to type c.
bool IsShiftedCharacter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  for (char shifted : std::string_view(kShiftedDigits)) {
    if (static_cast<char32_t>(shifted) == c) return true;
  }
  for (const KeyName& k : kKeys) {
    // Space is skipped because its shifted key is also " ", which would otherwise make space count
    // as shifted.
    if (k.shifted_key && k.vk != 0x20 && std::string(k.shifted_key) == Utf8(c)) return true;
  }
  return false;
}

const char* ButtonName(MouseButtonType button) {
  switch (button) {
    case MBT_LEFT: return "left";
    case MBT_MIDDLE: return "middle";
    case MBT_RIGHT: return "right";
  }
  return "none";
}

// The bits match ToProtocolButtons, so a click can add or clear its own button in the held set.
int ButtonBit(MouseButtonType button) {
  switch (button) {
    case MBT_LEFT: return 1;
    case MBT_RIGHT: return 2;
    case MBT_MIDDLE: return 4;
  }
  return 0;
}

Json::Value MouseBase(const char* type, const MouseEvent& event) {
  Json::Value p;
  p["type"] = type;
  p["x"] = event.x;
  p["y"] = event.y;
  p["modifiers"] = ToProtocolModifiers(event.modifiers);
  return p;
}

}  // namespace

// With Ctrl and Shift held the result is 2 | 8 = 10; flags without a protocol bit are dropped.
int ToProtocolModifiers(uint32_t flags) {
  int m = 0;
  if (flags & EVENTFLAG_ALT_DOWN) m |= 1;
  if (flags & EVENTFLAG_CONTROL_DOWN) m |= 2;
  if (flags & EVENTFLAG_COMMAND_DOWN) m |= 4;
  if (flags & EVENTFLAG_SHIFT_DOWN) m |= 8;
  return m;
}

int ToProtocolButtons(uint32_t flags) {
  int b = 0;
  if (flags & EVENTFLAG_LEFT_MOUSE_BUTTON) b |= 1;
  if (flags & EVENTFLAG_RIGHT_MOUSE_BUTTON) b |= 2;
  if (flags & EVENTFLAG_MIDDLE_MOUSE_BUTTON) b |= 4;
  return b;
}

Json::Value KeyEventParams(const KeyEvent& event) {
  Json::Value p;
  const bool shift = event.modifiers & EVENTFLAG_SHIFT_DOWN;
  p["modifiers"] = ToProtocolModifiers(event.modifiers);
  if (event.modifiers & EVENTFLAG_IS_KEY_PAD) p["isKeypad"] = true;
  if (event.is_system_key) p["isSystemKey"] = true;
  if (event.type == KEYEVENT_CHAR) {
    // A char event falls back to the virtual-key code for its character, and to that character for
    // the unmodified one.
    char32_t c = event.character ? event.character : static_cast<char32_t>(event.windows_key_code);
    char32_t unmodified = event.unmodified_character ? event.unmodified_character : c;
    p["type"] = "char";
    p["text"] = Utf8(c);
    p["unmodifiedText"] = Utf8(unmodified);
    // The keypress a user's key gives carries the key's name and position too.
    std::string key, code;
    // The key and code come from the US key that would type the character: '!' finds '1' with
    // shift and gives code "Digit1". '\r' gets key "Enter" because it is not printable.
    const int vk = VirtualKeyOfCharacter(c);
    if (vk != 0) DescribeKey(vk, IsShiftedCharacter(c), &key, &code);
    p["key"] = IsPrintable(c) || key.empty() ? Utf8(c) : key;
    if (!code.empty()) p["code"] = code;
    return p;
  }
  // Every type other than key-up is sent as rawKeyDown, and the native code repeats the Windows
  // one.
  p["type"] = event.type == KEYEVENT_KEYUP ? "keyUp" : "rawKeyDown";
  p["windowsVirtualKeyCode"] = event.windows_key_code;
  p["nativeVirtualKeyCode"] = event.windows_key_code;
  std::string key, code;
  DescribeKey(event.windows_key_code, shift, &key, &code);
  // The character the key types is its DOM key ("A" for a capital typed
  // without shift, "\u00e9" for a key the US layout lacks).
  if (IsPrintable(event.character)) key = Utf8(event.character);
  // A key found nowhere that types nothing printable is sent without "key" and "code".
  if (!key.empty()) p["key"] = key;
  if (!code.empty()) p["code"] = code;
  return p;
}

Json::Value MouseClickParams(const MouseEvent& event, MouseButtonType button, bool mouse_up,
                             int click_count) {
  Json::Value p = MouseBase(mouse_up ? "mouseReleased" : "mousePressed", event);
  p["button"] = ButtonName(button);
  p["clickCount"] = click_count < 1 ? 1 : click_count;
  // Held buttons come from the flags, with the event's own button added on press and removed on
  // release: a left press with nothing held sends 1, and its release sends 0.
  int buttons = ToProtocolButtons(event.modifiers);
  if (mouse_up)
    buttons &= ~ButtonBit(button);
  else
    buttons |= ButtonBit(button);
  p["buttons"] = buttons;
  return p;
}

Json::Value MouseMoveParams(const MouseEvent& event) {
  Json::Value p = MouseBase("mouseMoved", event);
  int buttons = ToProtocolButtons(event.modifiers);
  p["buttons"] = buttons;
  // The reported button is the first held one in the order left, right, middle, or "none".
  p["button"] = (buttons & 1) ? "left" : (buttons & 2) ? "right" : (buttons & 4) ? "middle" : "none";
  return p;
}

Json::Value MouseWheelParams(const MouseEvent& event, int delta_x, int delta_y) {
  Json::Value p = MouseBase("mouseWheel", event);
  // The signs flip: a delta_y of 120 from the framework is sent as -120.
  p["deltaX"] = -delta_x;
  p["deltaY"] = -delta_y;
  p["buttons"] = ToProtocolButtons(event.modifiers);
  return p;
}

Json::Value DragEventParams(const std::string& type, const MouseEvent& event,
                            const std::vector<std::string>& files, uint32_t allowed_operations) {
  Json::Value params;
  params["type"] = type;
  params["x"] = event.x;
  params["y"] = event.y;
  params["modifiers"] = ToProtocolModifiers(event.modifiers);
  Json::Value data;
  data["items"] = Json::Value(Json::arrayValue);
  data["files"] = Json::Value(Json::arrayValue);
  // Only file paths are carried; the item list stays empty.
  for (const std::string& file : files) data["files"].append(file);
  // The protocol's operation bits are the framework's: copy 1, link 2, move 16.
  data["dragOperationsMask"] = static_cast<Json::UInt>(allowed_operations & (1 | 2 | 16));
  params["data"] = data;
  return params;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
