/*
 * Tests the script keyboard commands. Each command is built by name through CreateScriptCommand
 * and run on the fixture client, and the key events the framework recorded are compared with the
 * expected sequences. The file also checks the argument grammar of the key, text, Sleep and
 * SelectMenuItem commands, and that key commands fail without a usable browser. After each command
 * the recorded calls are cleared, so every case sees only its own events.
 */
#include "shell/automation/key_commands.h"

#include <gtest/gtest.h>

#include "shell/automation/command_factory.h"
#include "shell/automation/misc_commands.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using framework::KEYEVENT_CHAR;
using framework::KEYEVENT_KEYUP;
using framework::KEYEVENT_RAWKEYDOWN;

// One key event as the browser host received it.
struct Key {
  framework::KeyEventType type;
  int code;
  char16_t character;
  uint32_t modifiers;
  // Defaulted equality lets whole vectors of keys be compared with EXPECT_EQ.
  bool operator==(const Key&) const = default;
};

// Lets gtest print a Key readably in failure messages. The character is printed as a number so
// control characters stay visible.
void PrintTo(const Key& key, std::ostream* out) {
  *out << "{type " << key.type << ", code " << key.code << ", char " << static_cast<int>(key.character)
       << ", modifiers " << key.modifiers << "}";
}

class KeyCommandsTest : public AutomationTest {
 protected:
  // Parse and run are both checked, with the name and arguments in the message, and "command &&"
  // keeps an unknown name from being dereferenced. Each recorded input call becomes a Key, and the
  // calls are then cleared for the next case.
  std::vector<Key> Play(const std::string& name, const std::string& arguments) {
    std::unique_ptr<automation::ScriptCommandBase> command = automation::CreateScriptCommand(name);
    EXPECT_TRUE(command && command->ParseParameters(arguments)) << name << "(" << arguments << ")";
    EXPECT_TRUE(command && command->Run(client_)) << name << "(" << arguments << ")";
    std::vector<Key> keys;
    for (const RecordedCall& call : Input())
      keys.push_back({call.key.type, call.key.windows_key_code, call.key.character, call.key.modifiers});
    framework_->calls().Clear();
    return keys;
  }
};

TEST_F(KeyCommandsTest, KeyCommandsSendTheDesignedEventSequences) {
  // Modifier value that shifted key events are expected to carry.
  constexpr uint32_t kShift = 2 | 1024;
  const struct {
    const char* name;
    const char* arguments;
    std::vector<Key> expected;
  } cases[] = {
      {"KeyPress", "'a', shift",
       {{KEYEVENT_RAWKEYDOWN, 'A', u'A', kShift}, {KEYEVENT_CHAR, 'A', u'A', kShift}, {KEYEVENT_KEYUP, 'A', u'A', kShift}}},
      {"KeyPress", "','", {{KEYEVENT_RAWKEYDOWN, 0xBC, u',', 0}, {KEYEVENT_CHAR, ',', u',', 0}, {KEYEVENT_KEYUP, 0xBC, u',', 0}}},
      {"KeyPress", "',',shift",
       {{KEYEVENT_RAWKEYDOWN, 0xBC, u'<', kShift}, {KEYEVENT_CHAR, '<', u'<', kShift}, {KEYEVENT_KEYUP, 0xBC, u'<', kShift}}},
      {"KeyPress", "Enter", {{KEYEVENT_RAWKEYDOWN, 0x0D, u'\r', 0}, {KEYEVENT_CHAR, 13, u'\r', 0}, {KEYEVENT_KEYUP, 0x0D, u'\r', 0}}},
      {"KeyPress", "home", {{KEYEVENT_RAWKEYDOWN, 0x24, 0, 0}, {KEYEVENT_KEYUP, 0x24, 0, 0}}},
      {"KeyPress", "F12, control | alt", {{KEYEVENT_RAWKEYDOWN, 0x7B, 0, 4 | 8 | 1024}, {KEYEVENT_KEYUP, 0x7B, 0, 4 | 8 | 1024}}},
      {"KeyDown", "shift", {{KEYEVENT_RAWKEYDOWN, 0x10, 0, 0}}},
      {"KeyUp", "'1', shift", {{KEYEVENT_CHAR, '!', u'!', kShift}, {KEYEVENT_KEYUP, '1', u'!', kShift}}},
      {"KeyUp", "backspace", {{KEYEVENT_CHAR, 8, u'\b', 0}, {KEYEVENT_KEYUP, 0x08, u'\b', 0}}},
      {"EnterText", "\"H\"\"",
       {{KEYEVENT_RAWKEYDOWN, 'H', u'H', 0}, {KEYEVENT_CHAR, 'H', u'H', 0}, {KEYEVENT_KEYUP, 'H', u'H', 0},
        {KEYEVENT_RAWKEYDOWN, 0xDE, u'"', 0}, {KEYEVENT_CHAR, '"', u'"', 0}, {KEYEVENT_KEYUP, 0xDE, u'"', 0}}},
  };
  // The command and its arguments are named in any failure so the broken case is identifiable.
  for (const auto& c : cases) EXPECT_EQ(Play(c.name, c.arguments), c.expected) << c.name << "(" << c.arguments << ")";
}

// Each case is refused at parse time: an unquoted or multi-character key, a leading space, an
// unknown modifier, too many or no arguments, function keys outside F1 to F12, empty or unquoted
// text, a negative, fractional, trailing-spaced or oversized Sleep, and an empty or blank menu
// path segment.
TEST_F(KeyCommandsTest, MalformedArgumentsFailToParse) {
  const struct {
    const char* name;
    const char* arguments;
  } cases[] = {
      {"KeyPress", "a"},           {"KeyPress", "'ab'"},        {"KeyPress", " enter"},
      {"KeyPress", "enter, meta"}, {"KeyPress", "'a', b, c"},   {"KeyPress", ""},
      {"KeyPress", "F13"},         {"KeyPress", "F0"},          {"EnterText", "\"\""},
      {"EnterText", "abc"},        {"EnterText", " \"abc\""},   {"Sleep", "-1"},
      {"Sleep", "1.5"},            {"Sleep", "10 "},            {"Sleep", "99999999999"},
      {"SelectMenuItem", "a||b"},  {"SelectMenuItem", " "},
  };
  for (const auto& c : cases) {
    std::unique_ptr<automation::ScriptCommandBase> command = automation::CreateScriptCommand(c.name);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->ParseParameters(c.arguments)) << c.name << "(" << c.arguments << ")";
  }
  // Accepted forms of the same commands.
  for (const auto& [name, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"Sleep", "0"}, {"Sleep", " 25"}, {"KeyPress", "ESCAPE,"}, {"KeyPress", "'a',control_command|command"},
           {"SelectMenuItem", "file | save as"}}) {
    EXPECT_TRUE(automation::CreateScriptCommand(name)->ParseParameters(arguments)) << name << "(" << arguments << ")";
  }
}

TEST_F(KeyCommandsTest, KeysWithoutABrowserFail) {
  std::unique_ptr<automation::ScriptCommandBase> command = automation::CreateScriptCommand("KeyPress");
  // With a null client, and then with the browser closed, the key press fails.
  ASSERT_TRUE(command->ParseParameters("'x'"));
  EXPECT_FALSE(command->Run(nullptr));
  framework_->Close(browser_, true);
  EXPECT_FALSE(command->Run(client_));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
