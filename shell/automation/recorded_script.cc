/*
 * Turns a list of recorded input events into script text. CondenseEvents runs four passes in a
 * fixed order: it drops key auto-repeat, folds modifier keys into the modifiers of later events,
 * merges adjacent key down/up pairs into KeyPress lines, and merges adjacent button press/release
 * pairs into click, drag or SelectTool lines. Modifiers must be folded before KeyPress lines are
 * built, since those lines embed each event's modifiers. Merged events become kScriptLine events
 * holding finished text, and ScriptText writes one line per event, ending each in CRLF. Each pass
 * builds a new list, moving kept events out of the old one.
 */
#include "shell/automation/recorded_script.h"

#include <set>
#include <utility>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

using Kind = RecordedEvent::Kind;

constexpr char kToolPrefix[] = "tool_";
constexpr char kRedoMenuLine[] = "SelectMenuItem(menu_edit|menu_edit_redo)";

bool IsKey(const RecordedEvent& event) { return event.kind == Kind::kCharacterKey || event.kind == Kind::kNamedKey; }

bool IsKeyDown(const RecordedEvent& event) { return IsKey(event) && event.keyAction == RecordedEvent::kKeyDown; }

bool IsKeyUp(const RecordedEvent& event) { return IsKey(event) && event.keyAction == RecordedEvent::kKeyUp; }

bool SameKey(const RecordedEvent& a, const RecordedEvent& b) {
  if (a.kind != b.kind) return false;
  return a.kind == Kind::kCharacterKey ? a.character == b.character : a.keyCode == b.keyCode;
}

// A key as the set of held keys knows it.
std::pair<int, int> KeyIdentity(const RecordedEvent& event) {
  // The kind is part of the pair, so a character key and a named key with the same number stay
  // apart.
  return {event.kind, event.kind == Kind::kCharacterKey ? static_cast<int>(event.character) : event.keyCode};
}

bool IsNamed(const RecordedEvent& event, KeyCode code) { return event.kind == Kind::kNamedKey && event.keyCode == code; }

uint32_t ModifierOfKey(const RecordedEvent& event) {
  if (event.kind != Kind::kNamedKey) return 0;
  switch (event.keyCode) {
    case kKeyControl:
      return kModifierControl;
    case kKeyAlt:
      return kModifierAlt;
    case kKeyShift:
      return kModifierShift;
    default:
      return 0;
  }
}

// 1 reads middle and 2 reads right; any other value, 0 included, reads left.
std::string ButtonName(int32_t button) {
  switch (button) {
    case 1:
      return "middle";
    case 2:
      return "right";
    default:
      return "left";
  }
}

std::string KeyText(const RecordedEvent& event) {
  // The character goes in single quotes, the form KeyArgument reads back.
  if (event.kind == Kind::kCharacterKey) return "'" + core::ToUtf8(std::u16string(1, event.character)) + "'";
  return KeyCodeName(event.keyCode);
}

// "name(arguments[, modifiers])".
std::string Line(const std::string& name, const std::string& arguments, uint32_t modifiers) {
  std::string line = name + "(" + arguments;
  const std::string modifierText = ModifierText(modifiers);
  // ", modifiers" is added only when some flag has a name, e.g. Line("KeyPress", "'a'", shift
  // flag) gives "KeyPress('a', shift)".
  if (!modifierText.empty()) line += ", " + modifierText;
  return line + ")";
}

std::string Join(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

RecordedEvent LineEvent(std::string line) {
  RecordedEvent event;
  event.kind = Kind::kScriptLine;
  event.line = std::move(line);
  return event;
}

// The line for a press directly followed by its release, or nothing when the
// two stay separate (pressed and released at two points of one control).
bool ClickLine(const RecordedEvent& down, const RecordedEvent& up, std::string* line) {
  const std::string button = ButtonName(down.button);
  const bool samePoint = down.x == up.x && down.y == up.y;
  // rfind from position 0 is a starts-with test, so a "tool_" id becomes SelectTool whatever the
  // button or release point.
  if (down.automationId.rfind(kToolPrefix, 0) == 0) {
    *line = "SelectTool(" + down.automationId + ")";
  } else if (!down.automationId.empty()) {
    // Offsets are relative to the control: a press at (130, 45) on a control at left 100, top 40
    // writes offsets 30, 5.
    if (!samePoint) return false;
    *line = Line("MouseClickControl",
                 Join({button, down.automationId, std::to_string(down.x - down.controlLeft),
                       std::to_string(down.y - down.controlTop)}),
                 down.modifiers);
  } else if (samePoint) {
    *line = Line("MouseClick", Join({button, std::to_string(down.x), std::to_string(down.y)}), down.modifiers);
  } else {
    *line = Line("MouseDrag",
                 Join({button, std::to_string(down.x), std::to_string(down.y), std::to_string(up.x),
                       std::to_string(up.y)}),
                 down.modifiers);
  }
  return true;
}

}  // namespace

std::string ModifierText(uint32_t modifiers) {
  std::string text;
  auto add = [&text](const char* name) {
    if (!text.empty()) text += "|";
    text += name;
  };
  if (modifiers & kModifierShift) add("shift");
  // Control and command share one name, so either flag reads back as "control_command".
  if (modifiers & (kModifierControl | kModifierCommand)) add("control_command");
  if (modifiers & kModifierAlt) add("alt");
  return text;
}

void RemoveAutoRepeat(RecordedEvents* events) {
  std::set<std::pair<int, int>> held;
  RecordedEvents kept;
  for (RecordedEvent& event : *events) {
    if (IsKeyDown(event)) {
      // A repeated down of a held key is dropped: down a, down a, down a, up a keeps one down and
      // the up.
      if (!held.insert(KeyIdentity(event)).second) continue;
    } else if (IsKeyUp(event)) {
      // An up for a key that is not held is still kept; the erase then does nothing.
      held.erase(KeyIdentity(event));
    }
    kept.push_back(std::move(event));
  }
  *events = std::move(kept);
}

void ApplyModifiers(RecordedEvents* events) {
  uint32_t held = 0;
  RecordedEvents kept;
  for (RecordedEvent& event : *events) {
    // Modifier keys are named keys, and both their downs and ups are removed from the list once
    // their flag is tracked.
    if (const uint32_t flag = ModifierOfKey(event)) {
      if (event.keyAction == RecordedEvent::kKeyDown) {
        held |= flag;
      } else {
        held &= ~flag;
      }
      continue;
    }
    // The held set replaces the recorded modifiers rather than adding to them; with nothing held,
    // or for the Windows key, the event keeps its own.
    if (held != 0 && !IsNamed(event, kKeyWindows)) event.modifiers = held;
    kept.push_back(std::move(event));
  }
  *events = std::move(kept);
}

void CondenseKeyPresses(RecordedEvents* events) {
  RecordedEvents kept;
  for (size_t i = 0; i < events->size(); ++i) {
    RecordedEvent& event = (*events)[i];
    // Only directly adjacent pairs merge: down a, down b, up b, up a becomes down a,
    // KeyPress('b'), up a.
    if (i + 1 < events->size() && IsKeyDown(event) && IsKeyUp((*events)[i + 1]) && SameKey(event, (*events)[i + 1])) {
      // Only a lowercase 'y' with exactly the control flag becomes the redo menu line; control
      // plus shift with 'y' stays a KeyPress.
      if (event.kind == Kind::kCharacterKey && event.character == u'y' && event.modifiers == kModifierControl) {
        kept.push_back(LineEvent(kRedoMenuLine));
      } else {
        kept.push_back(LineEvent(Line("KeyPress", KeyText(event), event.modifiers)));
      }
      ++i;
      continue;
    }
    kept.push_back(std::move(event));
  }
  *events = std::move(kept);
}

void CondenseClicks(RecordedEvents* events) {
  RecordedEvents kept;
  for (size_t i = 0; i < events->size(); ++i) {
    RecordedEvent& event = (*events)[i];
    // The release must follow the press at once with the same button and automation id, and
    // ClickLine must also accept the pair.
    if (i + 1 < events->size() && event.kind == Kind::kMouseButton && !event.release) {
      const RecordedEvent& next = (*events)[i + 1];
      std::string line;
      if (next.kind == Kind::kMouseButton && next.release && next.button == event.button &&
          next.automationId == event.automationId && ClickLine(event, next, &line)) {
        kept.push_back(LineEvent(std::move(line)));
        ++i;
        continue;
      }
    }
    kept.push_back(std::move(event));
  }
  *events = std::move(kept);
}

void CondenseEvents(RecordedEvents* events) {
  RemoveAutoRepeat(events);
  ApplyModifiers(events);
  CondenseKeyPresses(events);
  CondenseClicks(events);
}

std::string ScriptLine(const RecordedEvent& event) {
  const bool down = !event.release;
  switch (event.kind) {
    case Kind::kMouseButton:
      // The control forms are used only with an id and a nonzero control width and height;
      // otherwise raw coordinates are written.
      if (!event.automationId.empty() && event.controlWidth != 0 && event.controlHeight != 0) {
        return Line(down ? "MouseDownOnControl" : "MouseUpOnControl",
                    Join({ButtonName(event.button), event.automationId, std::to_string(event.x - event.controlLeft),
                          std::to_string(event.y - event.controlTop)}),
                    event.modifiers);
      }
      return Line(down ? "MouseDown" : "MouseUp",
                  Join({ButtonName(event.button), std::to_string(event.x), std::to_string(event.y)}), event.modifiers);
    case Kind::kMouseWheel:
      return Line("MouseWheel",
                  Join({std::to_string(event.x), std::to_string(event.y), std::to_string(event.deltaX),
                        std::to_string(event.deltaY)}),
                  event.modifiers);
    case Kind::kCharacterKey:
    case Kind::kNamedKey:
      // Any key action other than kKeyDown is written as KeyUp.
      return Line(event.keyAction == RecordedEvent::kKeyDown ? "KeyDown" : "KeyUp", KeyText(event), event.modifiers);
    case Kind::kScriptLine:
      break;
  }
  // Merged kScriptLine events give back their stored text.
  return event.line;
}

std::string ScriptText(const RecordedEvents& events) {
  std::string text;
  for (const RecordedEvent& event : events) text += ScriptLine(event) + "\r\n";
  return text;
}

}  // namespace quorl_authoring_tool_shell::automation
