#include "shell/framework/chromium/input_events.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

TEST(InputEventsTest, ModifierFlagsBecomeProtocolBits) {
  const struct {
    uint32_t flags;
    int bits;
  } cases[] = {
      {EVENTFLAG_NONE, 0},
      {EVENTFLAG_ALT_DOWN, 1},
      {EVENTFLAG_CONTROL_DOWN, 2},
      {EVENTFLAG_COMMAND_DOWN, 4},
      {EVENTFLAG_SHIFT_DOWN, 8},
      {EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_IS_LEFT | EVENTFLAG_LEFT_MOUSE_BUTTON, 10},
      {EVENTFLAG_ALT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_COMMAND_DOWN | EVENTFLAG_SHIFT_DOWN, 15},
  };
  for (const auto& c : cases) EXPECT_EQ(ToProtocolModifiers(c.flags), c.bits) << c.flags;
}

TEST(InputEventsTest, KeyEventsCarryKeyCodeAndText) {
  const struct {
    KeyEventType type;
    int code;
    char16_t character;
    uint32_t modifiers;
    const char* expected;
  } cases[] = {
      {KEYEVENT_RAWKEYDOWN, 'A', 0, 0, R"({"code":"KeyA","key":"a","modifiers":0,"nativeVirtualKeyCode":65,"type":"rawKeyDown","windowsVirtualKeyCode":65})"},
      {KEYEVENT_RAWKEYDOWN, 'A', 0, EVENTFLAG_SHIFT_DOWN, R"({"code":"KeyA","key":"A","modifiers":8,"nativeVirtualKeyCode":65,"type":"rawKeyDown","windowsVirtualKeyCode":65})"},
      {KEYEVENT_KEYUP, '2', 0, EVENTFLAG_SHIFT_DOWN, R"({"code":"Digit2","key":"@","modifiers":8,"nativeVirtualKeyCode":50,"type":"keyUp","windowsVirtualKeyCode":50})"},
      {KEYEVENT_RAWKEYDOWN, 0x70, 0, 0, R"({"code":"F1","key":"F1","modifiers":0,"nativeVirtualKeyCode":112,"type":"rawKeyDown","windowsVirtualKeyCode":112})"},
      {KEYEVENT_RAWKEYDOWN, 0x26, 0, EVENTFLAG_CONTROL_DOWN, R"({"code":"ArrowUp","key":"ArrowUp","modifiers":2,"nativeVirtualKeyCode":38,"type":"rawKeyDown","windowsVirtualKeyCode":38})"},
      {KEYEVENT_CHAR, 'x', 0, 0, R"({"code":"KeyX","key":"x","modifiers":0,"text":"x","type":"char","unmodifiedText":"x"})"},
      {KEYEVENT_CHAR, 13, 0, 0, R"({"code":"Enter","key":"Enter","modifiers":0,"text":"\r","type":"char","unmodifiedText":"\r"})"},
      {KEYEVENT_CHAR, 8, 0, 0, R"({"code":"Backspace","key":"Backspace","modifiers":0,"text":"\b","type":"char","unmodifiedText":"\b"})"},
      {KEYEVENT_CHAR, '<', 0, EVENTFLAG_SHIFT_DOWN, R"({"code":"Comma","key":"<","modifiers":8,"text":"<","type":"char","unmodifiedText":"<"})"},
      {KEYEVENT_CHAR, ' ', 0, 0, R"({"code":"Space","key":" ","modifiers":0,"text":" ","type":"char","unmodifiedText":" "})"},
      // The character a key types is its key, also without shift held.
      {KEYEVENT_RAWKEYDOWN, 'H', u'H', 0, R"({"code":"KeyH","key":"H","modifiers":0,"nativeVirtualKeyCode":72,"type":"rawKeyDown","windowsVirtualKeyCode":72})"},
      {KEYEVENT_KEYUP, 0, u'\u00e9', 0, R"({"key":"\u00e9","modifiers":0,"nativeVirtualKeyCode":0,"type":"keyUp","windowsVirtualKeyCode":0})"},
      {KEYEVENT_RAWKEYDOWN, 0x0D, u'\r', 0, R"({"code":"Enter","key":"Enter","modifiers":0,"nativeVirtualKeyCode":13,"type":"rawKeyDown","windowsVirtualKeyCode":13})"},
      {KEYEVENT_CHAR, 0, u'\u00e9', 0, R"({"key":"\u00e9","modifiers":0,"text":"\u00e9","type":"char","unmodifiedText":"\u00e9"})"},
  };
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  for (const auto& c : cases) {
    KeyEvent event;
    event.type = c.type;
    event.windows_key_code = c.code;
    event.character = c.character;
    event.modifiers = c.modifiers;
    Json::Value expected;
    std::istringstream(c.expected) >> expected;
    EXPECT_EQ(KeyEventParams(event), expected) << Json::writeString(builder, KeyEventParams(event));
  }
}

TEST(InputEventsTest, MouseEventsCarryButtonsClickCountAndScrollDirection) {
  MouseEvent event;
  event.x = 10;
  event.y = 20;
  event.modifiers = EVENTFLAG_CONTROL_DOWN;
  Json::Value press = MouseClickParams(event, MBT_RIGHT, false, 2);
  EXPECT_EQ(press["type"], "mousePressed");
  EXPECT_EQ(press["button"], "right");
  EXPECT_EQ(press["buttons"], 2);
  EXPECT_EQ(press["clickCount"], 2);
  EXPECT_EQ(press["modifiers"], 2);
  event.modifiers = EVENTFLAG_LEFT_MOUSE_BUTTON;
  Json::Value release = MouseClickParams(event, MBT_LEFT, true, 0);
  EXPECT_EQ(release["type"], "mouseReleased");
  EXPECT_EQ(release["buttons"], 0);
  EXPECT_EQ(release["clickCount"], 1);
  Json::Value drag = MouseMoveParams(event);
  EXPECT_EQ(drag["button"], "left");
  EXPECT_EQ(drag["buttons"], 1);
  // Wheel: positive framework delta scrolls up/left, the page's deltas are negative.
  Json::Value wheel = MouseWheelParams(event, 0, 120);
  EXPECT_EQ(wheel["deltaX"], 0);
  EXPECT_EQ(wheel["deltaY"], -120);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
