/*
 * Tests mouse actions and commands: the events sent for clicks, double clicks, drags and releases,
 * the interpolation of moves in steps with their pauses, relative and current-position moves,
 * wheel events, control lookup through the page with its retries and time-outs, and the mouse
 * command grammar. The current mouse position and held buttons persist from one action to the
 * next, so tests set or reset them before relying on them. Recorded framework calls become one
 * short text per event, and Paced actions expose the waits they made. Commands and lookups run
 * through OffUi.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/automation/command_factory.h"
#include "shell/automation/mouse_actions.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using automation::ControlLookupAction;
using automation::MouseClickAction;
using automation::MouseMoveAction;
using automation::MousePosition;
using automation::MouseWheelAction;
using ::testing::Contains;
using ::testing::ElementsAre;

class MouseTest : public AutomationTest {
 protected:
  // The mouse input so far, one text per event, then forgotten.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const RecordedCall& call : Input()) {
      std::string text;
      const std::string at = std::to_string(call.mouse.x) + "," + std::to_string(call.mouse.y);
      const std::string flags = " m" + std::to_string(call.mouse.modifiers);
      if (call.what == "SendMouseMoveEvent") {
        text = "move " + at + flags;
      } else if (call.what == "SendMouseClickEvent") {
        // A true flag marks the release, a false one the press.
        text = std::string(call.flag ? "up " : "down ") + at + " b" + std::to_string(call.button) + " c" +
               std::to_string(call.click_count) + flags;
      } else if (call.what == "SendMouseWheelEvent") {
        text = "wheel " + at + " " + std::to_string(call.delta_x) + "/" + std::to_string(call.delta_y) + flags;
      }
      events.push_back(text);
    }
    framework_->calls().Clear();
    return events;
  }
  // Returns false for an unknown name or unparsable arguments, without running anything.
  bool RunCommand(const std::string& name, const std::string& arguments) {
    std::unique_ptr<automation::ScriptCommandBase> command = automation::CreateScriptCommand(name);
    if (!command || !command->ParseParameters(arguments)) return false;
    return OffUi([&] { return command->Run(client_); });
  }
};

TEST_F(MouseTest, ClicksDoubleClicksAndDragsAsAUsersMouse) {
  // The first action of a process moves straight to its point.
  ASSERT_TRUE(RunCommand("MouseClick", "left, 10, 20"));
  // The press and release carry different modifier values, and a move to the same point follows
  // the release.
  EXPECT_THAT(Events(), ElementsAre("move 10,20 m0", "down 10,20 b0 c1 m16", "up 10,20 b0 c1 m0", "move 10,20 m0"));
  // A double click is one press and one release, both with click count 2.
  ASSERT_TRUE(RunCommand("MouseDoubleClick", "right,10,20,shift"));
  // The mouse is already at 10,20, so no move comes first. The shift value is added to the press
  // and release modifiers.
  EXPECT_THAT(Events(), ElementsAre("down 10,20 b2 c2 m1090", "up 10,20 b2 c2 m1026", "move 10,20 m1026"));
  // A drag: the release moves in steps with the held button's flag.
  automation::SetCurrentMousePosition(MousePosition{0, 20});
  ASSERT_TRUE(RunCommand("MouseDrag", "left, 0, 20, 100, 20"));
  // 100 pixels in eight steps of 12.5, rounded half up: 13, 25, 38 and so on to 100.
  EXPECT_THAT(Events(), ElementsAre("down 0,20 b0 c1 m16", "move 13,20 m16", "move 25,20 m16",
                                    "move 38,20 m16", "move 50,20 m16", "move 63,20 m16", "move 75,20 m16",
                                    "move 88,20 m16", "move 100,20 m16", "up 100,20 b0 c1 m0", "move 100,20 m0"));
  // The drag leaves no button held.
  EXPECT_EQ(automation::GetHeldMouseButtons(), 0u);
  // A release at the current position.
  ASSERT_TRUE(RunCommand("MouseUp", "middle"));
  EXPECT_THAT(Events(), ElementsAre("up 100,20 b1 c1 m0", "move 100,20 m0"));
}

// In these cases the step count equals the straight-line length capped at eight: 1 for (1,0), 5
// for (5,0) and for (-3,4), 8 for (0,100). Each step waits 50 and the last waits 200.
TEST_F(MouseTest, MovesAreInterpolatedInAtMostEightSteps) {
  const struct {
    int x;
    int y;
    std::vector<std::string> moves;
    std::vector<int> waits;
  } cases[] = {
      {1, 0, {"move 1,0 m0"}, {200}},
      {5, 0, {"move 1,0 m0", "move 2,0 m0", "move 3,0 m0", "move 4,0 m0", "move 5,0 m0"}, {50, 50, 50, 50, 200}},
      {-3, 4, {"move 0,1 m0", "move 0,2 m0", "move -1,2 m0", "move -1,3 m0", "move -3,4 m0"}, {50, 50, 50, 50, 200}},
      {0, 100,
       {"move 0,13 m0", "move 0,25 m0", "move 0,38 m0", "move 0,50 m0", "move 0,63 m0", "move 0,75 m0", "move 0,88 m0",
        "move 0,100 m0"},
       {50, 50, 50, 50, 50, 50, 50, 200}},
  };
  for (const auto& c : cases) {
    // Every case starts from the origin, so the targets are absolute.
    automation::SetCurrentMousePosition(MousePosition{0, 0});
    Paced<MouseMoveAction> move(c.x, c.y, 0, false);
    ASSERT_TRUE(move.Execute(client_));
    EXPECT_EQ(Events(), c.moves) << c.x << "," << c.y;
    EXPECT_EQ(move.waits(), c.waits) << c.x << "," << c.y;
    // After the move the stored position equals the target.
    EXPECT_EQ(automation::GetCurrentMousePosition(), (MousePosition{c.x, c.y}));
  }
}

// With no known position, a relative move fails, sends nothing and logs why. From 10,10 the offset
// 5,-5 ends at 15,5.
TEST_F(MouseTest, RelativeMovesNeedAKnownPosition) {
  Paced<MouseMoveAction> relative(5, -5, 0, true);
  EXPECT_FALSE(relative.Execute(client_));
  EXPECT_TRUE(Events().empty());
  EXPECT_THAT(log_->Messages(), Contains("Automation: The first mouse move cannot be relative."));
  automation::SetCurrentMousePosition(MousePosition{10, 10});
  ASSERT_TRUE(relative.Execute(client_));
  EXPECT_EQ(automation::GetCurrentMousePosition(), (MousePosition{15, 5}));
  EXPECT_FALSE(Events().empty());
  // Releasing or turning the wheel "here" needs a position too.
  ResetMouse();
  Paced<MouseClickAction> up(automation::kCurrentPosition, automation::kCurrentPosition, 0, framework::MBT_LEFT, true, 1);
  EXPECT_FALSE(up.Execute(client_));
  Paced<MouseWheelAction> wheel(automation::kCurrentPosition, automation::kCurrentPosition, 0, 0, 120);
  EXPECT_FALSE(wheel.Execute(client_));
  EXPECT_TRUE(Events().empty());
}

TEST_F(MouseTest, WheelTurnsAtItsPointWithTheDesignedDeltas) {
  Paced<MouseWheelAction> wheel(50, 60, 0, 0, -120);
  ASSERT_TRUE(wheel.Execute(client_));
  Paced<MouseWheelAction> again(automation::kCurrentPosition, automation::kCurrentPosition, 4, 120, 240);
  ASSERT_TRUE(again.Execute(client_));
  // Only the first wheel turn is preceded by a move. The second turns at the stored 50,60 with
  // modifiers 4 and both deltas as given.
  EXPECT_THAT(Events(), ElementsAre("move 50,60 m0", "wheel 50,60 0/-120 m0", "wheel 50,60 120/240 m4"));
  // The second action waits once, for 20.
  EXPECT_EQ(again.waits(), std::vector<int>{20});
}

// The rectangle values are truncated toward zero (10.9 becomes 10, -5.9 becomes -5). Offsets of -1
// give the centre: 10+30/2 is 25 and 20+40/2 is 40. Other offsets are added to the left and top,
// then clamped to the rectangle: 100 becomes the right edge 40, and -7 becomes the top 20. For -5
// with 4 and 0 with 2, the point is -1,2.
TEST_F(MouseTest, ControlLookupReadsTheRectangleAndClampsOffsets) {
  const struct {
    LookupAnswer answer;
    int xOffset;
    int yOffset;
    framework::Point expected;
  } cases[] = {
      {{10.9, 20.2, 30.7, 40.0, true}, -1, -1, {25, 40}},
      {{10, 20, 30, 40, false}, 100, -7, {40, 20}},
      {{-5.9, 0, 11, 3, true}, 4, 2, {-1, 2}},
  };
  for (const auto& c : cases) {
    AnswerLookups({c.answer});
    Paced<ControlLookupAction> lookup("ctl", c.xOffset, c.yOffset);
    framework::Point point;
    ASSERT_TRUE(OffUi([&] { return lookup.LookupPoint(client_, &point); }));
    EXPECT_EQ(point, c.expected) << c.answer.left;
  }
  EXPECT_THAT(log_->Messages(), Contains("Automation: Control location lookup returned left=10 top=20 width=30 height=40"));
  // Each lookup is a request to the page named initiateControlLookup.
  EXPECT_THAT(RequestsToPage(), Contains("initiateControlLookup"));
}

// Six answers of width 0 are each rejected. The click fails after six requests with five
// one-second waits between them, and no mouse event is sent.
TEST_F(MouseTest, EmptyRectanglesAreRetriedThenTheLookupFails) {
  AnswerLookups(std::vector<LookupAnswer>(6, LookupAnswer{10, 10, 0, 5, false}));
  Paced<MouseClickAction> click("ghost", -1, -1, 0, framework::MBT_LEFT, false, 1);
  EXPECT_FALSE(OffUi([&] { return click.Execute(client_); }));
  EXPECT_EQ(RequestsToPage().size(), 6u);
  EXPECT_EQ(click.waits(), std::vector<int>(5, 1000));
  EXPECT_TRUE(Events().empty());
  const auto messages = log_->Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Automation:   Control location lookup returned an empty rect"), 6);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Automation:    Control location lookup being retried for ghost"), 5);
  EXPECT_THAT(messages, Contains("Automation: Control location lookup failed for id ghost. No control found."));
}

TEST_F(MouseTest, AnUnansweredLookupTimesOutAndIsRetried) {
  // The second answer gives the centre 100+20/2 by 50+10/2, which is 110,55.
  AnswerLookups({LookupAnswer{0, 0, 0, 0, false, false}, LookupAnswer{100, 50, 20, 10, false}});
  // The first answer never comes; a short time-out keeps the test quick.
  Paced<ControlLookupAction> lookup("late", -1, -1, 200);
  framework::Point point;
  ASSERT_TRUE(OffUi([&] { return lookup.LookupPoint(client_, &point); }));
  EXPECT_EQ(point, (framework::Point{110, 55}));
  EXPECT_THAT(log_->Messages(), Contains("Automation:   Control location lookup timed out"));
}

TEST_F(MouseTest, ControlClicksPressAtTheControlAndReleaseWhereTheMouseIs) {
  // The mouse already sits at the control's centre, so no move precedes the press. The click count
  // is 3.
  automation::SetCurrentMousePosition(MousePosition{110, 55});
  AnswerLookups({LookupAnswer{100, 50, 20, 10, false}});
  ASSERT_TRUE(RunCommand("MouseTripleClickControl", "left, my control"));
  EXPECT_THAT(Events(), ElementsAre("down 110,55 b0 c3 m16", "up 110,55 b0 c3 m0", "move 110,55 m0"));
}

// MouseClick refuses leading or trailing spaces and a -1 coordinate. MouseUp and MouseWheel take
// -1,-1 as the current position but refuse a mixed -1,2, and MouseDown refuses it entirely.
// Relative is matched in any case, negative absolute moves are allowed, and SelectTool accepts an
// upper-case button.
TEST_F(MouseTest, MouseCommandGrammar) {
  const struct {
    const char* name;
    const char* arguments;
    bool ok;
  } cases[] = {
      {"MouseClick", "left, 10, 20", true},     {"MouseClick", " left,10,20", false},
      {"MouseClick", "left,-1,20", false},      {"MouseClick", "left,10,20 ", false},
      {"MouseClick", "left,10", false},         {"MouseClick", "left,1,2,shift|alt", true},
      {"MouseClick", "left,1,2,super", false},  {"MouseUp", "left,-1,-1", true},
      {"MouseUp", "left", true},                {"MouseUp", "left,-1,2", false},
      {"MouseDown", "left,-1,-1", false},       {"MouseDrag", "left,1,2,3", false},
      {"MouseDrag", "left,-1,2,3,4", true},     {"MouseMove", "1,2, Relative", true},
      {"MouseMove", "1,2,sideways", false},     {"MouseMove", "-5,-5", true},
      {"MouseMoveToControl", " ", false},       {"MouseMoveToControl", "a b,1,2,control", true},
      {"MouseClickControl", "left", false},     {"MouseClickControl", "left,x,1,2,shift,extra", false},
      {"MouseWheel", "-1,5,0,120", false},      {"MouseWheel", "-1,-1,0,120", true},
      {"MouseWheel", "1,2,3", false},           {"SelectTool", "LEFT, tool", true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<automation::ScriptCommandBase> command = automation::CreateScriptCommand(c.name);
    ASSERT_NE(command, nullptr) << c.name;
    EXPECT_EQ(command->ParseParameters(c.arguments), c.ok) << c.name << "(" << c.arguments << ")";
  }
  // Logged while refusing "left,-1,20".
  EXPECT_THAT(log_->Messages(), Contains("Automation: Invalid mouse coordinates in script.-1, 20"));
  // Inner spaces of a control id are dropped.
  std::unique_ptr<automation::ScriptCommandBase> command = automation::CreateScriptCommand("MouseClickControl");
  ASSERT_TRUE(command->ParseParameters("left, save  button "));
  // The click action is the command's first action, and it holds the id with its inner spaces
  // removed.
  EXPECT_EQ(dynamic_cast<MouseClickAction*>(command->actions()[0].get())->controlId(), "savebutton");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
