// The X input monitor on a real display: input injected through XTest, a
// window of the test standing in for the main browser window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/linux/input_monitor_linux.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// What the monitor reported, one text per call.
class ReportedInput : public automation::InputReceiver {
 public:
  // Formats a button report as, for example, "down 0 10,20" or "up 2 299,199". The two trailing
  // values are dropped, so the expected lists do not depend on them.
  void OnMouseButton(int32_t x, int32_t y, int32_t button, bool release, uint32_t, uint32_t) override {
    Add((release ? "up " : "down ") + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Formats a wheel report as, for example, "wheel 5,6 0,-120": the point first, then the
  // horizontal and vertical deltas.
  void OnMouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint32_t, uint32_t) override {
    Add("wheel " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(deltaX) + "," +
        std::to_string(deltaY));
  }
  // The cast keeps only the low byte of the character. That is enough for the ASCII letters these
  // tests type, such as "char down B".
  void OnCharacterKey(bool release, char16_t character, uint32_t, uint32_t) override {
    Add(std::string(release ? "char up " : "char down ") + static_cast<char>(character));
  }
  // Named keys are written with KeyCodeName, so Home appears as "key up home".
  void OnNamedKey(bool release, automation::KeyCode key, uint32_t, uint32_t) override {
    Add(std::string(release ? "key up " : "key down ") + automation::KeyCodeName(key));
  }

  // Waits until `text` has been reported; false at the deadline.
  bool WaitFor(const std::string& text, std::chrono::milliseconds deadline = 20s) {
    // The predicate is checked before the first wait and after every notify. A text reported
    // before WaitFor is called is therefore still found, and the result is the predicate's last
    // value when the deadline passes.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
      for (const std::string& reported : reported_) {
        if (reported == text) return true;
      }
      return false;
    });
  }
  // Returns a copy taken under the lock, so the test reads a consistent snapshot while the monitor
  // may still be adding reports.
  std::vector<std::string> reported() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reported_;
  }

 private:
  // Called from the receiver callbacks, possibly on the monitor's thread. notify_all runs after
  // the push so that every WaitFor rechecks with the new text present.
  void Add(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    reported_.push_back(std::move(text));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> reported_;
};

class InputMonitorLinuxTest : public ::testing::Test {
 protected:
  // The test is skipped without a display. It is also skipped without XTEST, because every click
  // and key here is injected through that extension.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test.sh provides one)";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
    // The stand-in for the browser window, without a window manager's frame.
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window exactly at kLeft,kTop. StructureNotifyMask makes the
    // server send the MapNotify that WaitForMap looks for.
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    // The window is 300 by 200 at (40,60) in root coordinates, so the points inside it run from
    // 0,0 to 299,199 relative to the window.
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), kLeft, kTop, 300, 200, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display_, window_);
    // Clicks are injected only after the window is viewable; otherwise they could land on whatever
    // lies beneath it.
    ASSERT_TRUE(WaitForMap());
  }
  // display_ stays null when SetUp skipped before opening the display, so there is nothing to
  // close.
  void TearDown() override {
    if (!display_) return;
    if (window_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  // Polls the event queue without blocking, every 10 ms for up to 10 s. XFlush first sends the
  // pending create and map requests to the server.
  bool WaitForMap() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    XFlush(display_);
    while (std::chrono::steady_clock::now() < deadline) {
      XEvent event;
      if (XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Moves the pointer in root coordinates, then presses and releases the button. XSync returns
  // only after the server has handled all three requests. X buttons 4 to 7 are wheel turns, so
  // Click(…, 5) and Click(…, 6) produce wheel reports.
  void Click(int rootX, int rootY, unsigned int button) {
    XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
    XTestFakeButtonEvent(display_, button, True, 0);
    XTestFakeButtonEvent(display_, button, False, 0);
    XSync(display_, False);
  }
  // The keysym is translated through the server's current keymap. XSync orders each key event
  // before the next injected one.
  void Key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press ? True : False, 0);
    XSync(display_, False);
  }
  void Tap(KeySym keysym) {
    Key(keysym, true);
    Key(keysym, false);
  }

  // Stops the monitor; false when that did not end within the deadline.
  static bool StopsInTime(InputMonitorLinux* monitor) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> stopped = done->get_future();
    std::thread([monitor, done] {
      monitor->Stop();
      done->set_value();
    }).detach();
    return stopped.wait_for(20s) == std::future_status::ready;
  }

  // The window origin in root coordinates. Reports are relative to it: a click at kLeft+10,
  // kTop+20 is reported as "10,20".
  static constexpr int kLeft = 40;
  static constexpr int kTop = 60;
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST_F(InputMonitorLinuxTest, ReportsButtonsInsideTheWindowWheelTurnsAndKeys) {
  ReportedInput input;
  InputMonitorLinux monitor(window_, &input);
  ASSERT_TRUE(monitor.Start());

  // X=kLeft+500 lies beyond the window's 300-pixel width.
  Click(kLeft + 500, kTop + 10, 1);  // outside: not reported
  Click(kLeft + 10, kTop + 20, 1);
  // 299,199 is the last pixel inside the window. X button 3 is reported as button 2.
  Click(kLeft + 299, kTop + 199, 3);
  // X=300 is the first column past the window's right edge.
  Click(kLeft + 300, kTop + 20, 1);  // just outside: not reported
  // Button 5 is reported as the wheel turn 0,-120, and button 6 as 120,0. Each gives one wheel
  // report for its press and release.
  Click(kLeft + 5, kTop + 6, 5);
  Click(kLeft + 5, kTop + 6, 6);
  // While shift is held, the letter is still reported as the unshifted "a".
  Key(XK_Shift_L, true);
  Tap(XK_a);
  Key(XK_Shift_L, false);
  // Caps lock on makes the next letter arrive as "B". It is tapped again afterwards so the display
  // is not left with caps lock on.
  Tap(XK_Caps_Lock);
  Tap(XK_b);
  // Caps lock counts as the recorded keys left it, however late they are read.
  Tap(XK_Caps_Lock);
  Tap(XK_Home);
  // "key up home" is the last expected report, so waiting for it means the earlier ones have
  // arrived. The full list is printed if the wait fails.
  ASSERT_TRUE(input.WaitFor("key up home")) << ::testing::PrintToString(input.reported());
  // The monitor is stopped before the comparison, so the list cannot grow while it is being
  // checked.
  ASSERT_TRUE(StopsInTime(&monitor));

  // The caps lock key has no character: it is left out with a warning.
  EXPECT_THAT(input.reported(),
              ElementsAre("down 0 10,20", "up 0 10,20", "down 2 299,199", "up 2 299,199", "wheel 5,6 0,-120",
                          "wheel 5,6 120,0", "key down shift", "char down a", "char up a", "key up shift",
                          "char down B", "char up B", "key down home", "key up home"));
}

TEST_F(InputMonitorLinuxTest, StopsPromptlyWithoutInputAndReportsNothingAfterwards) {
  ReportedInput first;
  InputMonitorLinux monitor(window_, &first);
  ASSERT_TRUE(monitor.Start());
  // Stopping must finish within the deadline even when no input ever arrived.
  ASSERT_TRUE(StopsInTime(&monitor));
  // A second Stop on a monitor that is already stopped returns false.
  EXPECT_FALSE(monitor.Stop());
  // This click happens while no monitor runs. The final check that `first` is empty shows the
  // stopped monitor did not report it.
  Click(kLeft + 10, kTop + 20, 1);
  // A later monitor sees the next click; the stopped one saw nothing.
  ReportedInput second;
  InputMonitorLinux next(window_, &second);
  ASSERT_TRUE(next.Start());
  Click(kLeft + 11, kTop + 21, 1);
  ASSERT_TRUE(second.WaitFor("up 0 11,21"));
  ASSERT_TRUE(StopsInTime(&next));
  EXPECT_THAT(second.reported(), ElementsAre("down 0 11,21", "up 0 11,21"));
  EXPECT_TRUE(first.reported().empty());
}

TEST_F(InputMonitorLinuxTest, WithoutABrowserWindowOnlyKeysCount) {
  ReportedInput input;
  // Window 0 means there is no browser window: the click in the test window is not reported, but
  // the key taps are.
  InputMonitorLinux monitor(0, &input);
  ASSERT_TRUE(monitor.Start());
  Click(kLeft + 10, kTop + 20, 1);
  Tap(XK_Escape);
  // Waiting for the key up guarantees the earlier click had its chance to be reported.
  ASSERT_TRUE(input.WaitFor("key up escape"));
  ASSERT_TRUE(StopsInTime(&monitor));
  EXPECT_THAT(input.reported(), ElementsAre("key down escape", "key up escape"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
