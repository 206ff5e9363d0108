// Recording a script in the running shell: the toolbar's record button, a
// user's input injected through XTest into the page (the reference web
// application's automation answers), the script on the clipboard, and the
// same script played back giving the page the same result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/preference_keys.h"
#include "shell/core/window_placement.h"
#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

namespace fs = std::filesystem;
namespace keys = preferences;

constexpr char kProbeUrl[] = "https://static.quorl.invalid/e2e/recorder_probe.html";
constexpr char kStateMark[] = "recorder state ";
// The record button's centre on the toolbar (x 854, 28 x 24, 3 from the top).
constexpr int kRecordX = 854 + 14;
constexpr int kRecordFromToolbarTop = 3 + 12;

// The shell in developer mode showing the probe page.
void PrepareProfile(ShellProfile& profile) {
  profile.WriteWebAppFile("e2e/recorder_probe.html",
                          test_support::ReadFile(std::string(QUORL_SOURCE_DIR) +
                                                 "/tests/e2e/recorder/pages/recorder_probe.html"));
  auto& prefs = profile.preferences();
  prefs.SetBool(keys::kSettingsSection, keys::kDeveloperMode, true);
  prefs.SetBool(keys::kSettingsSection, keys::kVerboseLogging, true);
  prefs.SetString(keys::kSettingsSection, keys::kStartUrl, kProbeUrl);
  prefs.SetString(keys::kSettingsSection, keys::kAutomationScriptFolder, profile.root() + "/scripts");
  prefs.SetString(keys::kSettingsSection, keys::kAutomationOutputRootFolder, profile.root() + "/output");
  prefs.SetInt(keys::kSettingsSection, keys::kAutomationPlaybackSpeed, 2);
  fs::create_directories(profile.root() + "/scripts");
  // A window with room beside it on the screen.
  core::WindowPlacement placement{};
  placement.length = core::kWindowPlacementSize;
  placement.showCmd = 1;
  placement.normalLeft = 20;
  placement.normalTop = 20;
  placement.normalRight = 1220;
  placement.normalBottom = 820;
  prefs.SetBlob(keys::kWindowInfoSection, keys::kMainWindowPlacement, placement);
}

// The page's last report of what was done to it.
std::string PageState(const std::string& logPath) {
  std::string state;
  for (const std::string& line : LogLines(logPath)) {
    const size_t at = line.find(kStateMark);
    if (at == std::string::npos) continue;
    state = line.substr(at + sizeof(kStateMark) - 1);
    // The console line is quoted in the log.
    const size_t end = state.rfind('}');
    if (end != std::string::npos) state.resize(end + 1);
  }
  return state;
}

bool WaitForPageState(const std::string& logPath, const std::string& part, ShellProcess* shell) {
  return WaitForLog(logPath, part, shell, std::chrono::seconds(30));
}

// A user's input, through XTest, at points of the root window.
class FakeUser {
 public:
  FakeUser() : display_(XOpenDisplay(nullptr)) {}
  ~FakeUser() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    Sync();
  }
  void Button(unsigned int button, bool press) {
    XTestFakeButtonEvent(display_, button, press, 0);
    Sync();
  }
  void Click(int x, int y, unsigned int button = 1) {
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
  }
  void Key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press, 0);
    Sync();
  }
  void Tap(KeySym keysym) {
    Key(keysym, true);
    Key(keysym, false);
  }

 private:
  void Sync() { XSync(display_, False); }
  Display* display_;
};

// The clipboard's text as another X client reads it; nothing when no owner
// answers before the deadline.
std::optional<std::string> ReadClipboard(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "QUORL_TEST_CLIPBOARD", False);
  XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
  XFlush(display);
  std::optional<std::string> text;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    XEvent event;
    if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (event.xselection.property == None) break;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success &&
        data) {
      text = std::string(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    break;
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return text;
}

class RecorderE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display";
  }
};

TEST_F(RecorderE2eTest, RecordedInputBecomesAScriptThatPlaysBackTheSame) {
  ShellProfile recording;
  PrepareProfile(recording);
  std::string script;
  std::string recordedState;
  {
    ShellProcess shell(recording, {});
    ASSERT_TRUE(WaitForLog(recording.LogPath(), "Load end for main browser frame", &shell))
        << Diagnostics(recording.LogPath(), shell);
    const std::optional<WindowGeometry> window = WaitForMainWindow();
    ASSERT_TRUE(window.has_value());
    // The browser area is the largest native child; the toolbar lies above it.
    const std::optional<WindowGeometry> area = MainWindowBrowserArea();
    ASSERT_TRUE(area.has_value());
    const int viewX = window->x + area->x;
    const int viewY = window->y + area->y;
    const int recordX = window->x + kRecordX;
    const int recordY = viewY - 30 + kRecordFromToolbarTop;
    // A point of the screen outside the main window.
    const int outsideX = window->x + window->width + 20;
    ASSERT_LT(outsideX, 1600) << "the main window leaves no room beside it";

    FakeUser user;
    ASSERT_TRUE(user.ok());
    user.Click(recordX, recordY);
    ASSERT_TRUE(WaitForLog(recording.LogPath(), "Automation: Script recording started", &shell))
        << Diagnostics(recording.LogPath(), shell);

    // Each press and release waits for the page to see it, as a user's
    // pace would allow.
    const std::string& log = recording.LogPath();
    auto press = [&](int x, int y) {
      user.MoveTo(viewX + x, viewY + y);
      user.Button(1, true);
      return WaitForLog(log, "recorder press at " + std::to_string(x) + "," + std::to_string(y), &shell);
    };
    auto click = [&](int x, int y, const std::string& effect) {
      if (!press(x, y)) return false;
      user.Button(1, false);
      return WaitForPageState(log, effect, &shell);
    };
    ASSERT_TRUE(click(30, 35, "\"focus\":\"field\"")) << Diagnostics(log, shell);  // the field, 10, 15 inside
    user.Key(XK_Shift_L, true);
    user.Tap(XK_h);
    user.Key(XK_Shift_L, false);
    user.Tap(XK_i);
    ASSERT_TRUE(WaitForPageState(log, "\"field\":\"Hi\"", &shell)) << Diagnostics(log, shell);
    ASSERT_TRUE(click(30, 90, "\"button1\":1")) << Diagnostics(log, shell);  // button1, 10, 10 inside
    ASSERT_TRUE(click(210, 90, "\"tool\":true")) << Diagnostics(log, shell);  // the pen tool
    ASSERT_TRUE(click(400, 400, "\"clicks\":[[400,400]]")) << Diagnostics(log, shell);  // no control there
    // A drag where there is no control.
    ASSERT_TRUE(press(400, 450)) << Diagnostics(log, shell);
    user.MoveTo(viewX + 450, viewY + 460);
    user.MoveTo(viewX + 500, viewY + 470);
    user.Button(1, false);
    ASSERT_TRUE(WaitForPageState(log, "\"drags\":[[400,450,500,470]]", &shell)) << Diagnostics(log, shell);
    user.MoveTo(viewX + 100, viewY + 200);  // the wheel over the scroller
    user.Button(5, true);
    user.Button(5, false);
    user.Click(outsideX, window->y + 100);  // outside the main window
    user.Click(window->x + 1000, viewY - 15);  // the toolbar's status line
    // Every click in the page has asked the page for its control (two per click).
    ASSERT_TRUE(WaitForLog(recording.LogPath(), "Automation: Automation ID lookup started for", &shell,
                           std::chrono::seconds(30), 10))
        << Diagnostics(recording.LogPath(), shell);
    ASSERT_TRUE(WaitForPageState(recording.LogPath(), "\"scrolled\":true", &shell))
        << Diagnostics(recording.LogPath(), shell);
    ASSERT_TRUE(WaitForLog(recording.LogPath(), "Automation: Automation ID lookup failed for id", &shell,
                           std::chrono::seconds(30), 4))
        << Diagnostics(recording.LogPath(), shell);
    user.Click(recordX, recordY);
    ASSERT_TRUE(WaitForLog(recording.LogPath(), "Automation: Script recording stopped", &shell))
        << Diagnostics(recording.LogPath(), shell);
    // The clipboard keeps the script after the recording.
    const std::optional<std::string> clipboard = ReadClipboard();
    ASSERT_TRUE(clipboard.has_value()) << Diagnostics(recording.LogPath(), shell);
    script = *clipboard;
    recordedState = PageState(recording.LogPath());
    EXPECT_EQ(CountLogLines(recording.LogPath(), "Automation: Automation ID lookup started for"), 10);
    shell.Signal(SIGTERM);
    EXPECT_EQ(shell.WaitForExit(std::chrono::seconds(60)), 0) << Diagnostics(recording.LogPath(), shell);
  }
  EXPECT_EQ(script,
            "MouseClickControl(left, field, 10, 15)\r\n"
            "KeyPress('h', shift)\r\n"
            "KeyPress('i')\r\n"
            "MouseClickControl(left, button1, 10, 10)\r\n"
            "SelectTool(tool_pen)\r\n"
            "MouseClick(left, 400, 400)\r\n"
            "MouseDrag(left, 400, 450, 500, 470)\r\n"
            "MouseWheel(100, 200, 0, -120)\r\n");
  EXPECT_THAT(recordedState, ::testing::HasSubstr("\"field\":\"Hi\",\"button1\":1,\"tool\":true,"
                                                  "\"clicks\":[[400,400]],\"drags\":[[400,450,500,470]],"
                                                  "\"wheel\":[[\"scroller\",0,1]],\"scrolled\":true"));

  // Played back in a fresh shell, the script does the same to the page.
  ShellProfile playing;
  PrepareProfile(playing);
  ASSERT_TRUE(test_support::WriteFile(playing.root() + "/scripts/recorded.txt", script));
  ShellProcess player(playing, {"--automation-script=recorded.txt"});
  ASSERT_EQ(player.WaitForExit(std::chrono::seconds(200)), 0) << Diagnostics(playing.LogPath(), player);
  std::string playedState = PageState(playing.LogPath());
  // Focus comes from the first click in both runs.
  EXPECT_EQ(playedState, recordedState);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
