// The main browser's callbacks in the running shell: files dropped from
// another program, the context menu, the status text, the storage quota and
// the minimised window. Input comes through XTest as a user's would; the page
// (pages/callbacks_probe.html) reports what reached it through console lines
// in the shell's log.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "shell/core/preference_keys.h"
#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kMainWindowClass[] = "Quorl_Studio_Shell_Main_Window_Class";
constexpr char kBrowserClassPrefix[] = "QuorlStudioBrowser";

// Retries `check` (cheap X or log queries) until it holds or the deadline passes.
bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds deadline = 20s) {
  const auto end = Clock::now() + deadline;
  while (true) {
    if (check()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// One connection to the test's X display, with the queries the tests need.
class Desktop {
 public:
  // Windows come and go while the tests look at them (menus, Chromium's own):
  // a query of one that just went answers nothing instead of ending the test.
  Desktop() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Desktop() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  Window root() const { return DefaultRootWindow(display_); }
  int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }

  // The first window below `from` (itself included) that satisfies `match`.
  Window Find(Window from, const std::function<bool(Window)>& match) {
    if (match(from)) return from;
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, from, &rootOut, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = Find(children[i], match);
    if (children) XFree(children);
    return found;
  }
  bool ClassStartsWith(Window w, const char* prefix) {
    XClassHint hint{};
    if (!XGetClassHint(display_, w, &hint)) return false;
    const bool match = hint.res_class && std::strncmp(hint.res_class, prefix, std::strlen(prefix)) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
  }
  std::string Title(Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display_, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
  }
  XWindowAttributes Attributes(Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, w, &attributes);
    return attributes;
  }
  bool Viewable(Window w) { return w && Attributes(w).map_state == IsViewable; }
  long Pid(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
      pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
  }
  // Screen position of a point in the window.
  std::pair<int, int> OnScreen(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(display_, w, root(), x, y, &sx, &sy, &child);
    return {sx, sy};
  }

  Window MainWindow() {
    return Find(root(), [this](Window w) { return Viewable(w) && ClassStartsWith(w, kMainWindowClass); });
  }
  // The embedded Chromium window inside the main window.
  Window BrowserWindow(Window main) {
    return Find(main, [this, main](Window w) { return w != main && ClassStartsWith(w, kBrowserClassPrefix); });
  }
  // A pop-up (override-redirect) window of the process, shown.
  Window PopupOf(pid_t pid) {
    return Find(root(), [this, pid](Window w) {
      XWindowAttributes a = Attributes(w);
      return w != root() && a.override_redirect && a.map_state == IsViewable && Pid(w) == pid;
    });
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XSync(display_, False);
  }
  void Button(unsigned int button, bool press) {
    XTestFakeButtonEvent(display_, button, press, 0);
    XSync(display_, False);
  }
  void Key(const char* name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XSync(display_, False);
  }
  // What a window manager does to iconify a window and to bring it back.
  void SetIconic(Window w, bool iconic) {
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    long state[2] = {iconic ? IconicState : NormalState, None};
    XChangeProperty(display_, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
    if (iconic) {
      XUnmapWindow(display_, w);
    } else {
      XMapWindow(display_, w);
    }
    XSync(display_, False);
  }

 private:
  Display* display_;
};

// The drag source tool, its standard output read line by line.
class DragSource {
 public:
  DragSource(int x, int y, const std::vector<std::string>& files) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {std::string(QUORL_BINARY_DIR) + "/tools/quorl-drag-source", std::to_string(x),
                                     std::to_string(y)};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    out_ = pipeFds[0];
  }
  ~DragSource() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  bool started() const { return pid_ > 0; }
  // The next line the tool printed; "" at the deadline or its end.
  std::string NextLine(std::chrono::milliseconds deadline = 20s) {
    const auto end = Clock::now() + deadline;
    while (buffer_.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{out_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::string();
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::string();
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    const size_t end_of_line = buffer_.find('\n');
    std::string line = buffer_.substr(0, end_of_line);
    buffer_.erase(0, end_of_line + 1);
    return line;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

class BrowserCallbacksE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display and no Xvfb";
    ASSERT_TRUE(desktop_.ok());
  }

  // Starts the shell on the callbacks probe page; false when it did not load.
  bool Start(const std::string& query, bool developerMode = false) {
    profile_->UseProbePage(query);
    profile_->WriteWebAppFile(
        "e2e/shell_probe.html",
        test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/tests/e2e/shell/pages/callbacks_probe.html"));
    if (developerMode) profile_->preferences().SetBool(preferences::kSettingsSection, preferences::kDeveloperMode, true);
    shell_ = std::make_unique<ShellProcess>(*profile_, std::vector<std::string>{});
    if (!WaitForLog(profile_->LogPath(), "CM: \"probe loaded\"", shell_.get())) return false;
    main_ = 0;
    return Eventually([this] {
      main_ = desktop_.MainWindow();
      browser_ = main_ ? desktop_.BrowserWindow(main_) : 0;
      return desktop_.Viewable(browser_);
    });
  }
  // A point of the page (view coordinates) on the screen.
  std::pair<int, int> PagePoint(int x, int y) { return desktop_.OnScreen(browser_, x, y); }
  std::string Log() const { return profile_->LogPath(); }
  int Lines(const std::string& text) const { return CountLogLines(Log(), text); }
  bool Logged(const std::string& text, std::chrono::milliseconds deadline = 30s) {
    return WaitForLog(Log(), text, shell_.get(), deadline);
  }
  std::string Why() const { return Diagnostics(Log(), *shell_); }
  void Stop() {
    if (shell_ && shell_->Running()) {
      shell_->Signal(SIGTERM);
      shell_->WaitForExit(30s);
    }
    shell_.reset();
  }
  void TearDown() override { Stop(); }

  Desktop desktop_;
  std::unique_ptr<ShellProfile> profile_ = std::make_unique<ShellProfile>();
  std::unique_ptr<ShellProcess> shell_;
  Window main_ = 0;
  Window browser_ = 0;
};

TEST_F(BrowserCallbacksE2eTest, FilesDroppedFromAnotherProgramReachThePage) {
  ASSERT_TRUE(Start("")) << Why();
  test_support::ScopedTempDir files;
  const std::string first = files.Child("a b.html");
  const std::string second = files.Child("say \"hi\".css");
  ASSERT_TRUE(test_support::WriteFile(first, "first"));
  ASSERT_TRUE(test_support::WriteFile(second, "second"));

  // The source's window lies over the shell's; the drag goes from it to the page.
  const auto [targetX, targetY] = PagePoint(600, 400);
  const auto [mainX, mainY] = desktop_.OnScreen(main_, 0, 0);
  const int sourceX = mainX + 900, sourceY = mainY + 500;
  DragSource source(sourceX, sourceY, {first, second});
  ASSERT_TRUE(source.started());
  ASSERT_TRUE(Eventually([&] {
    return desktop_.Find(desktop_.root(), [&](Window w) { return desktop_.Viewable(w) && desktop_.Title(w) == "drag source"; }) != 0;
  }));
  desktop_.MoveTo(sourceX + 60, sourceY + 40);
  desktop_.Button(1, true);
  ASSERT_EQ(source.NextLine(), "dragging");
  // Each move is a new position for the target; keep moving until the page
  // has seen the drag over it.
  int step = 0;
  ASSERT_TRUE(Eventually([&] {
    desktop_.MoveTo(targetX + (step++ % 2), targetY);
    return Lines("CM: \"probe dragover\"") > 0;
  })) << Why();
  desktop_.Button(1, false);
  EXPECT_EQ(source.NextLine(), "dropped copy");

  ASSERT_TRUE(Logged("CM: \"probe drop:a b.html=first|say \"hi\".css=second\"")) << Why();
  EXPECT_EQ(Lines("CM: \"probe dragenter\""), 1);
  // The shell's own event: the full paths, each quote escaped.
  const std::string data = "[\"" + first + "\",\"" + files.path() + "/say \\\"hi\\\".css\"]";
  EXPECT_TRUE(Logged("CM: \"probe shellDragEnter:" + data + "\"")) << Why();
  EXPECT_EQ(Lines("probe shellDragEnter:"), 1);
}

TEST_F(BrowserCallbacksE2eTest, StorageBeyondTheGrantedQuotaIsRefused) {
  struct Case {
    const char* query;
    bool asks;
    const char* bigStore;
  };
  // Without a request the browser's own quota applies (the control); a grant
  // of 30 MiB becomes the origin's quota.
  for (const Case& c : {Case{"?quota", true, "refused QuotaExceededError"}, Case{"?quota-unasked", false, "accepted"}}) {
    SCOPED_TRACE(c.query);
    profile_ = std::make_unique<ShellProfile>();
    ASSERT_TRUE(Start(c.query)) << Why();
    ASSERT_TRUE(Logged("CM: \"probe store 33554432 ")) << Why();
    EXPECT_EQ(Lines("CM: \"probe quota refused QuotaExceededError\""), c.asks ? 1 : 0);
    EXPECT_EQ(Lines("CM: \"probe quota granted 31457280\""), c.asks ? 1 : 0);
    EXPECT_EQ(Lines("CM: \"probe store 1048576 accepted\""), 1);
    EXPECT_EQ(Lines(std::string("CM: \"probe store 33554432 ") + c.bigStore + "\""), 1) << Why();
    Stop();
  }
}

TEST_F(BrowserCallbacksE2eTest, StandardModeStatusTextNoMenuAndMinimise) {
  ASSERT_TRUE(Start("")) << Why();

  // The link under the pointer is the status text.
  const auto [linkX, linkY] = PagePoint(150, 50);
  desktop_.MoveTo(linkX, linkY);
  EXPECT_TRUE(Logged("Status Message: https://static.quorl.invalid/e2e/elsewhere.html")) << Why();

  // No context menu: the page sees its event, the shell shows nothing. The
  // page's line is logged after the shell has decided about the menu.
  const auto [pageX, pageY] = PagePoint(600, 400);
  desktop_.MoveTo(pageX, pageY);
  desktop_.Button(3, true);
  desktop_.Button(3, false);
  ASSERT_TRUE(Logged("CM: \"probe contextmenu\"")) << Why();
  EXPECT_EQ(Lines("Context menu shown"), 0);
  EXPECT_EQ(desktop_.PopupOf(shell_->pid()), 0u);

  // Minimised, the browser's window takes no room; restored, it fills its area.
  const XWindowAttributes area = desktop_.Attributes(browser_);
  desktop_.SetIconic(main_, true);
  ASSERT_TRUE(Logged("Main window minimised: browser hidden")) << Why();
  EXPECT_TRUE(Eventually([&] { return desktop_.Attributes(browser_).map_state == IsUnmapped; }));
  desktop_.SetIconic(main_, false);
  ASSERT_TRUE(Logged("Main window restored: browser shown")) << Why();
  EXPECT_TRUE(Eventually([&] {
    const XWindowAttributes now = desktop_.Attributes(browser_);
    return now.map_state == IsViewable && now.width == area.width && now.height == area.height;
  }));
}

TEST_F(BrowserCallbacksE2eTest, DeveloperContextMenuRefreshesAndOpensTheTools) {
  profile_->preferences().SetBool(preferences::kSettingsSection, preferences::kUseBuiltInDevTools, true);
  ASSERT_TRUE(Start("", true)) << Why();
  // The page takes pointer input once it reports the link under the pointer.
  const auto [linkX, linkY] = PagePoint(150, 50);
  desktop_.MoveTo(linkX, linkY);
  ASSERT_TRUE(Logged("Status Message: https://static.quorl.invalid/e2e/elsewhere.html")) << Why();
  const auto [pageX, pageY] = PagePoint(600, 400);
  desktop_.MoveTo(pageX, pageY);
  desktop_.Button(3, true);
  desktop_.Button(3, false);
  ASSERT_TRUE(Logged("CM: \"probe contextmenu\"")) << Why();
  // The page's items (back, forward, a separator, reload), then the shell's two.
  ASSERT_TRUE(Logged("Context menu shown with 6 items")) << Why();
  Window menu = 0;
  ASSERT_TRUE(Eventually([&] { return (menu = desktop_.PopupOf(shell_->pid())) != 0; }));
  const auto [menuX, menuY] = desktop_.OnScreen(menu, 0, 0);
  EXPECT_NEAR(menuX, pageX, 2);
  EXPECT_NEAR(menuY, pageY, 2);
  // "Refresh" is the second item from the end: from no item, or from the first
  // (under the pointer), Up goes to the last one.
  desktop_.Key("Up");
  desktop_.Key("Up");
  desktop_.Key("Return");
  EXPECT_TRUE(WaitForLog(Log(), "CM: \"probe loaded\"", shell_.get(), 30s, 2)) << Why();
  EXPECT_TRUE(Eventually([&] { return desktop_.PopupOf(shell_->pid()) == 0; }));

  // "Open Dev Tools URL" (the last item) with the built-in tools: their own
  // window on the screen, titled "Dev Tools", showing a browser window.
  // The reloaded page takes pointer input once it reports the link again.
  int wiggle = 0;
  ASSERT_TRUE(Eventually([&] {
    if (wiggle++ % 2) {
      desktop_.MoveTo(pageX, pageY);
    } else {
      desktop_.MoveTo(linkX + wiggle % 7, linkY);
    }
    return Lines("Status Message: https://static.quorl.invalid/e2e/elsewhere.html") >= 2;
  })) << Why();
  desktop_.MoveTo(pageX, pageY);
  desktop_.Button(3, true);
  desktop_.Button(3, false);
  ASSERT_TRUE(WaitForLog(Log(), "Context menu shown with 6 items", shell_.get(), 30s, 2)) << Why();
  ASSERT_TRUE(Eventually([&] { return desktop_.PopupOf(shell_->pid()) != 0; }));
  desktop_.Key("Up");
  desktop_.Key("Return");
  Window tools = 0;
  Window toolsBrowser = 0;
  EXPECT_TRUE(Eventually([&] {
    tools = desktop_.Find(desktop_.root(), [&](Window w) { return desktop_.Viewable(w) && desktop_.Title(w) == "Dev Tools"; });
    toolsBrowser = tools ? desktop_.BrowserWindow(tools) : 0;
    return desktop_.Viewable(toolsBrowser);
  })) << Why();
  if (tools) {
    const XWindowAttributes a = desktop_.Attributes(tools);
    const auto [x, y] = desktop_.OnScreen(tools, 0, 0);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + a.width, desktop_.ScreenWidth());
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
