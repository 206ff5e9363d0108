/*
 * Parses the key commands into KeyboardAction events, which are added as actions while the
 * parameters are parsed. A key argument is a quoted single character or a key name, optionally
 * followed by a modifier list. KeyDown adds a down event, KeyUp adds a character event when the
 * key types one and then an up event, and KeyPress adds all three. EnterText adds down, character
 * and up for each UTF-16 unit of its quoted text.
 */
#include "shell/automation/key_commands.h"

#include <memory>

#include "shell/automation/automation_log.h"
#include "shell/automation/keyboard_action.h"
#include "shell/automation/script_arguments.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

// Longest EnterText text, in UTF-16 units: three events and 60 ms each.
constexpr size_t kMaxEnterTextLength = 100000;

bool ProducesCharacter(const KeyArgument& key) {
  // A quoted character always types; of the named keys, only the four that
  // KeyCodeProducesCharacter accepts do.
  return key.keyCode == kKeyNone || KeyCodeProducesCharacter(key.keyCode);
}

void AddKeyEvent(ScriptCommandBase* command, KeyboardAction::EventKind kind, const KeyArgument& key) {
  command->AddAction(std::make_unique<KeyboardAction>(kind, key.character, key.modifiers, key.keyCode));
}

}  // namespace

bool ParseKeyArgument(const std::string& text, KeyArgument* key) {
  std::vector<std::string> pieces = SplitAtCommas(text);
  // The comma key is written quoted: ',' splits into two halves.
  if (text.compare(0, 3, "','") == 0 && pieces.size() > 1) {
    pieces[0] = "','";
    pieces.erase(pieces.begin() + 1);
  }
  if (pieces.empty() || pieces.size() > 2) return false;
  KeyArgument parsed;
  const std::u16string first = core::FromUtf8(pieces[0]);
  // Exactly three UTF-16 units are required; a character outside the basic plane takes two units,
  // so it falls through to the name lookup, which fails.
  if (first.size() == 3 && first[0] == u'\'' && first[2] == u'\'') {
    parsed.character = first[1];
    if (parsed.character == 0) return false;
  } else {
    parsed.keyCode = KeyCodeFromName(pieces[0]);
    if (parsed.keyCode == kKeyNone) return false;
  }
  // Modifiers are optional, and `key` is written only when every part parsed.
  if (pieces.size() == 2 && !ParseModifierList(pieces[1], &parsed.modifiers)) return false;
  if (key) *key = parsed;
  return true;
}

bool KeyDown::ParseParameters(const std::string& text) {
  KeyArgument key;
  if (!ParseKeyArgument(text, &key)) return false;
  AddKeyEvent(this, KeyboardAction::kKeyDown, key);
  return true;
}

bool KeyUp::ParseParameters(const std::string& text) {
  KeyArgument key;
  if (!ParseKeyArgument(text, &key)) return false;
  if (ProducesCharacter(key)) AddKeyEvent(this, KeyboardAction::kCharacter, key);
  AddKeyEvent(this, KeyboardAction::kKeyUp, key);
  return true;
}

bool KeyPress::ParseParameters(const std::string& text) {
  KeyArgument key;
  if (!ParseKeyArgument(text, &key)) return false;
  AddKeyEvent(this, KeyboardAction::kKeyDown, key);
  if (ProducesCharacter(key)) AddKeyEvent(this, KeyboardAction::kCharacter, key);
  AddKeyEvent(this, KeyboardAction::kKeyUp, key);
  return true;
}

bool EnterText::ParseParameters(const std::string& text) {
  // The text must be quoted with at least one character between the quotes, so two quotes alone
  // fail.
  if (text.size() <= 2 || text.front() != '"' || text.back() != '"') return false;
  const std::u16string typed = core::FromUtf8(std::string_view(text).substr(1, text.size() - 2));
  if (typed.size() > kMaxEnterTextLength) {
    AUTOMATION_LOG(ERROR) << "EnterText text is longer than " << kMaxEnterTextLength << " characters";
    return false;
  }
  for (char16_t c : typed) {
    // Typed characters carry no modifiers, and a surrogate pair is sent as two separate units.
    const KeyArgument key{c, kKeyNone, 0};
    AddKeyEvent(this, KeyboardAction::kKeyDown, key);
    AddKeyEvent(this, KeyboardAction::kCharacter, key);
    AddKeyEvent(this, KeyboardAction::kKeyUp, key);
  }
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
