// The recorder's events and how they become script lines: four condensing
// passes (auto-repeat, modifiers, key presses, clicks) and the writing of
// what is left, one line per event. Pure functions on an event list.
#ifndef QUORL_SHELL_AUTOMATION_RECORDED_SCRIPT_H_
#define QUORL_SHELL_AUTOMATION_RECORDED_SCRIPT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "shell/automation/key_codes.h"

namespace quorl_authoring_tool_shell::automation {

struct RecordedEvent {
  enum Kind { kMouseButton = 1, kMouseWheel = 2, kCharacterKey = 3, kNamedKey = 4, kScriptLine = 5 };
  enum KeyAction { kKeyDown = 0, kKeyUp = 1 };

  Kind kind = kScriptLine;
  // Client coordinates of the main browser window.
  int32_t x = 0;
  int32_t y = 0;
  int32_t deltaX = 0;
  int32_t deltaY = 0;
  int32_t button = 0;
  bool release = false;
  // The control under the mouse (empty when none) and its rectangle.
  std::string automationId;
  int32_t controlLeft = 0;
  int32_t controlTop = 0;
  int32_t controlWidth = 0;
  int32_t controlHeight = 0;
  KeyAction keyAction = kKeyDown;
  char16_t character = 0;
  KeyCode keyCode = kKeyNone;
  uint32_t modifiers = 0;
  // From the input source; kept, never written.
  uint32_t time = 0;
  std::string line;
};

using RecordedEvents = std::vector<RecordedEvent>;

// Later downs of a held key are dropped until its up.
void RemoveAutoRepeat(RecordedEvents* events);
// Control, alt and shift become modifier flags of the events made while they
// are held.
void ApplyModifiers(RecordedEvents* events);
// A key's down directly followed by its up becomes one KeyPress line.
void CondenseKeyPresses(RecordedEvents* events);
// A button's press directly followed by its release on the same control (or
// on none) becomes a SelectTool, MouseClickControl, MouseClick or MouseDrag line.
void CondenseClicks(RecordedEvents* events);
// The four passes in order.
void CondenseEvents(RecordedEvents* events);

// The script line of one event, without its line end.
std::string ScriptLine(const RecordedEvent& event);
// Every event's line, each ended by CR LF.
std::string ScriptText(const RecordedEvents& events);

// "shift|control_command|alt" for the flags set (empty for none).
std::string ModifierText(uint32_t modifiers);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_RECORDED_SCRIPT_H_
