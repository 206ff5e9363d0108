// How recorded input becomes script lines: the condensing passes and the
// writing of what is left, as tables of input and expected lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/automation/recorded_script.h"

namespace quorl_authoring_tool_shell::automation {
namespace {

using Kind = RecordedEvent::Kind;

// Builds a character key event. Fields not set here keep RecordedEvent's defaults.
RecordedEvent Char(char16_t character, bool up) {
  RecordedEvent event;
  event.kind = Kind::kCharacterKey;
  event.character = character;
  event.keyAction = up ? RecordedEvent::kKeyUp : RecordedEvent::kKeyDown;
  return event;
}
RecordedEvent CharDown(char16_t character) { return Char(character, false); }
RecordedEvent CharUp(char16_t character) { return Char(character, true); }

// Builds a named key event, for example shift or home, with the key down or up.
RecordedEvent Named(KeyCode code, bool up) {
  RecordedEvent event;
  event.kind = Kind::kNamedKey;
  event.keyCode = code;
  event.keyAction = up ? RecordedEvent::kKeyUp : RecordedEvent::kKeyDown;
  return event;
}
RecordedEvent NamedDown(KeyCode code) { return Named(code, false); }
RecordedEvent NamedUp(KeyCode code) { return Named(code, true); }

// A control's automation id and its rectangle, in the same coordinates as the event's x and y. The
// default, with an empty id and zero size, means no control under the point.
struct Control {
  std::string id;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Builds a mouse button event. Button 0 is written as left, 1 as middle and 2 as right in the
// expected lines. The control fields carry what a lookup found under the point.
RecordedEvent Button(int x, int y, bool release, const Control& control = {}, int button = 0) {
  RecordedEvent event;
  event.kind = Kind::kMouseButton;
  event.x = x;
  event.y = y;
  event.release = release;
  event.button = button;
  event.automationId = control.id;
  event.controlLeft = control.left;
  event.controlTop = control.top;
  event.controlWidth = control.width;
  event.controlHeight = control.height;
  return event;
}
RecordedEvent Press(int x, int y, const Control& control = {}, int button = 0) {
  return Button(x, y, false, control, button);
}
RecordedEvent Release(int x, int y, const Control& control = {}, int button = 0) {
  return Button(x, y, true, control, button);
}

// Builds a wheel event at a point with its horizontal and vertical deltas.
RecordedEvent Wheel(int x, int y, int deltaX, int deltaY) {
  RecordedEvent event;
  event.kind = Kind::kMouseWheel;
  event.x = x;
  event.y = y;
  event.deltaX = deltaX;
  event.deltaY = deltaY;
  return event;
}

// Takes the events by value because CondenseEvents rewrites the list in place. Each event that is
// left then becomes one line through ScriptLine.
std::vector<std::string> Lines(RecordedEvents events) {
  CondenseEvents(&events);
  std::vector<std::string> lines;
  for (const RecordedEvent& event : events) lines.push_back(ScriptLine(event));
  return lines;
}

// Spans x 100 to 179 and y 200 to 229. A press at 105,206 is therefore written relative to the
// control as 5,6.
const Control kButton1{"button1", 100, 200, 80, 30};
// Clicks on this id become SelectTool, even when the release moves a pixel (15,20 to 16,21).
const Control kToolSelect{"tool_select", 10, 10, 24, 24};

struct Case {
  const char* name;
  RecordedEvents input;
  std::vector<std::string> lines;
};

TEST(RecordedScriptTest, CondensesEventsIntoScriptLines) {
  // Rules the table pins down: held modifiers fold into the next key, click or wheel line as
  // shift|control_command|alt. Repeated downs of a held key collapse into one line. Overlapping
  // keys stay as separate downs and ups. A press and release with the same button becomes a click
  // at one spot or a drag between two. Over a control, the positions are made relative to it, and
  // a press that moves stays a separate press and release.
  const Case cases[] = {
      {"shift and a typed together give one press with shift",
       {NamedDown(kKeyShift), CharDown(u'a'), CharUp(u'a'), NamedUp(kKeyShift)},
       {"KeyPress('a', shift)"}},
      {"a held key (auto-repeat) gives one line",
       {CharDown(u'x'), CharDown(u'x'), CharDown(u'x'), CharDown(u'x'), CharUp(u'x')},
       {"KeyPress('x')"}},
      {"a held named key gives one line",
       {NamedDown(kKeyBackspace), NamedDown(kKeyBackspace), NamedUp(kKeyBackspace)},
       {"KeyPress(backspace)"}},
      {"a key pressed again after its release counts again",
       {CharDown(u'b'), CharUp(u'b'), CharDown(u'b'), CharUp(u'b')},
       {"KeyPress('b')", "KeyPress('b')"}},
      {"control and y give the redo menu line",
       {NamedDown(kKeyControl), CharDown(u'y'), CharUp(u'y'), NamedUp(kKeyControl)},
       {"SelectMenuItem(menu_edit|menu_edit_redo)"}},
      {"control, shift and y is an ordinary press",
       {NamedDown(kKeyControl), NamedDown(kKeyShift), CharDown(u'y'), CharUp(u'y'), NamedUp(kKeyShift),
        NamedUp(kKeyControl)},
       {"KeyPress('y', shift|control_command)"}},
      {"modifier texts in order shift, control, alt",
       {NamedDown(kKeyAlt), NamedDown(kKeyControl), NamedDown(kKeyShift), NamedDown(kKeyHome), NamedUp(kKeyHome),
        NamedUp(kKeyShift), NamedUp(kKeyControl), NamedUp(kKeyAlt)},
       {"KeyPress(home, shift|control_command|alt)"}},
      {"a modifier applies only while held",
       {NamedDown(kKeyShift), CharDown(u'1'), CharUp(u'1'), NamedUp(kKeyShift), CharDown(u'1'), CharUp(u'1')},
       {"KeyPress('1', shift)", "KeyPress('1')"}},
      {"the windows key stays, without modifiers",
       {NamedDown(kKeyShift), NamedDown(kKeyWindows), NamedUp(kKeyWindows), NamedUp(kKeyShift)},
       {"KeyPress(windows)"}},
      {"overlapping keys stay downs and ups",
       {CharDown(u'a'), CharDown(u'b'), CharUp(u'a'), CharUp(u'b')},
       {"KeyDown('a')", "KeyDown('b')", "KeyUp('a')", "KeyUp('b')"}},
      {"a lone key up is written as it is",
       {NamedUp(kKeyEnter), CharUp(u'q')},
       {"KeyUp(enter)", "KeyUp('q')"}},
      {"quote and comma keys are written quoted",
       {CharDown(u'\''), CharUp(u'\''), CharDown(u','), CharUp(u',')},
       {"KeyPress(''')", "KeyPress(',')"}},
      {"a click on a tool selects the tool",
       {Press(15, 20, kToolSelect), Release(16, 21, kToolSelect)},
       {"SelectTool(tool_select)"}},
      {"a click in a control is relative to the control",
       {Press(105, 206, kButton1), Release(105, 206, kButton1)},
       {"MouseClickControl(left, button1, 5, 6)"}},
      {"a right click with control held",
       {NamedDown(kKeyControl), Press(105, 206, kButton1, 2), Release(105, 206, kButton1, 2), NamedUp(kKeyControl)},
       {"MouseClickControl(right, button1, 5, 6, control_command)"}},
      {"a click outside controls is a click at the point",
       {Press(400, 300), Release(400, 300)},
       {"MouseClick(left, 400, 300)"}},
      {"a press and release at two places outside controls is a drag",
       {Press(400, 300), Release(450, 320)},
       {"MouseDrag(left, 400, 300, 450, 320)"}},
      {"a shift-drag with the middle button",
       {NamedDown(kKeyShift), Press(1, 2, {}, 1), Release(3, 4, {}, 1), NamedUp(kKeyShift)},
       {"MouseDrag(middle, 1, 2, 3, 4, shift)"}},
      {"the same over a control stays a press and a release on it",
       {Press(105, 206, kButton1), Release(170, 220, kButton1)},
       {"MouseDownOnControl(left, button1, 5, 6)", "MouseUpOnControl(left, button1, 70, 20)"}},
      {"a press on a control released outside it",
       {Press(105, 206, kButton1), Release(500, 500)},
       {"MouseDownOnControl(left, button1, 5, 6)", "MouseUp(left, 500, 500)"}},
      {"different buttons are not one click",
       {Press(5, 5), Release(5, 5, {}, 2)},
       {"MouseDown(left, 5, 5)", "MouseUp(right, 5, 5)"}},
      {"a wheel turn between press and release keeps them apart",
       {Press(5, 5), Wheel(5, 5, 0, -120), Release(5, 5)},
       {"MouseDown(left, 5, 5)", "MouseWheel(5, 5, 0, -120)", "MouseUp(left, 5, 5)"}},
      {"wheel turns with alt held",
       {NamedDown(kKeyAlt), Wheel(7, 8, 120, 0), NamedUp(kKeyAlt)},
       {"MouseWheel(7, 8, 120, 0, alt)"}},
  };
  // The case name becomes the failure message, so a failing row can be identified.
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.input), c.lines) << c.name;
  }
}

// Every line, including the last, ends in CR LF. An empty list gives an empty text with no line
// ending.
TEST(RecordedScriptTest, TextEndsEveryLineWithCarriageReturnAndLineFeed) {
  RecordedEvents events = {CharDown(u'a'), CharUp(u'a'), Press(1, 1), Release(1, 1)};
  CondenseEvents(&events);
  // The key press and the click are condensed first, so only two lines remain.
  EXPECT_EQ(ScriptText(events), "KeyPress('a')\r\nMouseClick(left, 1, 1)\r\n");
  EXPECT_EQ(ScriptText({}), "");
}

// U+00E4 is written as its two UTF-8 bytes inside the quotes.
TEST(RecordedScriptTest, NonAsciiCharactersAreWrittenAsUtf8) {
  EXPECT_EQ(Lines({CharDown(u'\u00e4'), CharUp(u'\u00e4')}), std::vector<std::string>{"KeyPress('\xc3\xa4')"});
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation
