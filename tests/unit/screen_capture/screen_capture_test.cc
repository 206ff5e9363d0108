// Screenshots of real X windows (the test command provides a virtual display).
#include "shell/linux/screen_capture.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/framework/ref_counted.h"
#include "tests/support/log_capture.h"
#include "tests/support/png_reader.h"
#include "tests/support/scoped_temp_dir.h"

// Xlib's macros (None, Bool, Status ...) clash with other headers: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorl_authoring_tool_shell {
namespace {

using framework::RefPtr;
using test_support::DecodedPng;
using test_support::LogCapture;
using test_support::ScopedTempDir;

// Used directly as pixel values. The expected PNG colours therefore assume a visual that stores
// red in the high byte and blue in the low byte.
constexpr unsigned long kRed = 0xff0000;
constexpr unsigned long kBlue = 0x0000ff;

// A top-level window filled red with a blue square in its top-left corner.
class TestWindow {
 public:
  // The window is created but not mapped. Only Exposure events are selected, which is what Show
  // waits for.
  TestWindow(Display* display, int x, int y, int width, int height) : display_(display) {
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;  // placed exactly, whatever manages windows
    attributes.background_pixel = kRed;
    window_ = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(display, window_, ExposureMask);
  }
  // XSync makes the destruction take effect before the next window or capture.
  ~TestWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }

  // Maps the window and draws once it is exposed; false at the deadline.
  bool Show() {
    // The blue square is drawn only after the first Expose, because drawing into a window that is
    // not yet viewable has no lasting effect. XSync then makes sure the pixels are on screen
    // before any capture.
    XMapRaised(display_, window_);
    XFlush(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == Expose && event.xexpose.window == window_) {
          GC gc = XCreateGC(display_, window_, 0, nullptr);
          XSetForeground(display_, gc, kBlue);
          XFillRectangle(display_, window_, gc, 0, 0, 10, 10);
          XFreeGC(display_, gc);
          XSync(display_, False);
          return true;
        }
      }
      // Waits up to 100 ms for the connection to become readable, rather than spinning between
      // drains of the queue.
      pollfd descriptor = {ConnectionNumber(display_), POLLIN, 0};
      poll(&descriptor, 1, 100);
    }
    return false;
  }

  Window id() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

// Each test gets its own display connection and an initialised ScreenCapture, which TearDown shuts
// down.
class ScreenCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test.sh provides one)";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    // The RefPtr holds the capture, and TearDown calls Shutdown on it.
    capture_ = new ScreenCapture();
    ASSERT_TRUE(capture_->Initialize());
  }
  void TearDown() override {
    if (capture_) capture_->Shutdown();
    if (display_) XCloseDisplay(display_);
  }

  // A decode failure fails the test and prints the decoder's error, but still returns the png as
  // it stands.
  DecodedPng ReadPng(const std::string& path) {
    DecodedPng png;
    std::string error;
    EXPECT_TRUE(test_support::DecodePng(test_support::ReadFile(path), &png, &error)) << error;
    return png;
  }

  Display* display_ = nullptr;
  RefPtr<ScreenCapture> capture_;
  ScopedTempDir folder_;
};

// The window is 64 by 48 at 40,30. The file already holds other content, so the checks show that
// the capture replaced it.
TEST_F(ScreenCaptureTest, WritesTheWindowsPixelsAtItsSize) {
  TestWindow window(display_, 40, 30, 64, 48);
  ASSERT_TRUE(window.Show());
  const std::string path = folder_.Child("shot.png");
  ASSERT_TRUE(test_support::WriteFile(path, "an older file"));

  ASSERT_TRUE(capture_->TakeScreenshot(window.id(), path));

  DecodedPng png = ReadPng(path);
  EXPECT_EQ(png.width, 64);
  EXPECT_EQ(png.height, 48);
  // Pixels compare as RGBA, so 0x0000ffff is opaque blue and 0xff0000ff is opaque red.
  EXPECT_EQ(png.Pixel(2, 2), 0x0000ffffu);    // the blue corner: top left, not mirrored
  EXPECT_EQ(png.Pixel(12, 2), 0xff0000ffu);   // red beside it
  EXPECT_EQ(png.Pixel(63, 47), 0xff0000ffu);  // red up to the last pixel: no border included
}

// The window starts at x=-20, so its first 20 columns lie off the screen. Column 5 is in that
// part, while column 30 is root x 10.
TEST_F(ScreenCaptureTest, PartOutsideTheScreenIsBlack) {
  TestWindow window(display_, -20, 10, 50, 30);
  ASSERT_TRUE(window.Show());
  const std::string path = folder_.Child("clipped.png");

  ASSERT_TRUE(capture_->TakeScreenshot(window.id(), path));

  DecodedPng png = ReadPng(path);
  EXPECT_EQ(png.width, 50);
  EXPECT_EQ(png.height, 30);
  // The off-screen part comes out opaque black, and the image keeps the window's full size.
  EXPECT_EQ(png.Pixel(5, 15), 0x000000ffu);
  EXPECT_EQ(png.Pixel(30, 15), 0xff0000ffu);
}

// Window 0 and an empty path fail without any log line. The other failures log "TakeScreenshot
// failed. File: " followed by the path.
TEST_F(ScreenCaptureTest, FailuresAndTheirLogLines) {
  TestWindow shown(display_, 0, 0, 20, 20);
  ASSERT_TRUE(shown.Show());
  // XSync makes the server create this window before it is used in a case.
  TestWindow unmapped(display_, 0, 0, 20, 20);  // never mapped, like a minimised window
  XSync(display_, False);
  const std::string missingFolder = folder_.Child("missing/shot.png");
  const std::string ok = folder_.Child("ok.png");

  struct Case {
    const char* name;
    unsigned long window;
    std::string path;
    bool logged;
  } cases[] = {
      {"no window", 0, ok, false},
      {"empty path", shown.id(), "", false},
      {"unmapped window", unmapped.id(), ok, true},
      {"window that does not exist", 0x7ffffff0ul, ok, true},
      {"folder that does not exist", shown.id(), missingFolder, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture per case, so only the messages of that case's call are compared.
    LogCapture log;
    EXPECT_FALSE(capture_->TakeScreenshot(c.window, c.path));
    std::vector<std::string> expected;
    if (c.logged) expected.push_back("TakeScreenshot failed. File: " + c.path);
    EXPECT_EQ(log.Messages(), expected);
  }
  // The failing cases left ok.png empty. The final capture to the same path succeeds, showing the
  // path itself was usable.
  EXPECT_EQ(test_support::ReadFile(ok), "");
  EXPECT_TRUE(capture_->TakeScreenshot(shown.id(), ok));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
