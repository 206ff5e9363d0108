#include "shell/automation/keyboard_action.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

constexpr int kPauseAfterKeyMs = 20;

}  // namespace

KeyboardAction::KeyboardAction(EventKind kind, char16_t character, uint32_t modifiers, KeyCode keyCode)
    : kind_(kind), character_(character), modifiers_(modifiers), key_code_(keyCode) {}

framework::KeyEvent KeyboardAction::BuildEvent() const {
  framework::KeyEvent event;
  event.modifiers = modifiers_;
  const bool shift = (modifiers_ & kModifierShift) != 0;
  char16_t typed;
  int virtualKey;
  if (key_code_ != kKeyNone) {
    virtualKey = VirtualKeyOfKeyCode(key_code_);
    event.is_system_key = key_code_ == kKeyAlt;
    // Only backspace, tab, enter and escape type a character (8, 9, 13, 27).
    typed = KeyCodeProducesCharacter(key_code_) ? static_cast<char16_t>(virtualKey) : 0;
  } else {
    virtualKey = VirtualKeyOfCharacter(character_, nullptr) & 0xFF;
    typed = shift ? ShiftedCharacter(character_) : character_;
  }
  // The browser host needs the character fields on this platform: they give
  // the page its "key" and the text an editable element receives.
  event.character = typed;
  event.unmodified_character = key_code_ != kKeyNone ? typed : character_;
  switch (kind_) {
    case kKeyDown:
      event.type = framework::KEYEVENT_RAWKEYDOWN;
      event.windows_key_code = virtualKey;
      break;
    case kKeyUp:
      event.type = framework::KEYEVENT_KEYUP;
      event.windows_key_code = virtualKey;
      break;
    case kCharacter:
      event.type = framework::KEYEVENT_CHAR;
      event.windows_key_code = typed;
      break;
  }
  event.native_key_code = virtualKey;
  return event;
}

bool KeyboardAction::Execute(ClientRef client) {
  framework::RefPtr<framework::BrowserHost> host = GetHost(client);
  if (!host) return false;
  host->SendKeyEvent(BuildEvent());
  Wait(kPauseAfterKeyMs);
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
