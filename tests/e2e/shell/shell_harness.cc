/*
 * Gives the end-to-end tests an X display, starting a private Xvfb when DISPLAY is unset. It
 * builds a throwaway profile folder that the shell's HOME and XDG variables point into, and spawns
 * the shell with stdout and stderr captured in a file. A ShellProfile is set up first, optionally
 * with the probe page or the studio driver, and then a ShellProcess launches with its
 * Environment(). The log and X helpers then poll against steady_clock deadlines; the waits given a
 * process stop early once it has exited. Each X helper opens and closes its own display
 * connection.
 */
#include "tests/e2e/shell/shell_harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <map>

#include "shell/core/preference_keys.h"
#include "shell/core/utils.h"
#include "tests/support/log_capture.h"

// The inherited environment, handed to Xvfb and copied into each shell's environment.
extern char** environ;

namespace quorl_authoring_tool_shell::e2e {

namespace {

// The X class by which the main window is found.
constexpr char kMainWindowClass[] = "Quorl_Studio_Shell_Main_Window_Class";

std::chrono::steady_clock::time_point Deadline(std::chrono::milliseconds span) {
  return std::chrono::steady_clock::now() + span;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  // Clamped at 0 because a negative poll timeout would block forever.
  return left > 0 ? static_cast<int>(left) : 0;
}

// The private Xvfb of this test program, when it had to start one.
struct PrivateDisplay {
  // Held in a static inside EnsureDisplay, so its destructor stops and reaps Xvfb at program exit.
  pid_t pid = -1;
  ~PrivateDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

bool StartXvfb(PrivateDisplay* display) {
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of Xvfb; the dup2 below gives it the write end as fd 3, and the
  // duplicate does not inherit the flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // "-displayfd 3" has Xvfb write its display number to that descriptor.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"),          const_cast<char*>("-displayfd"),
                  const_cast<char*>("3"),             const_cast<char*>("-screen"),
                  const_cast<char*>("0"),             const_cast<char*>("1600x1000x24"),
                  const_cast<char*>("-nolisten"),     const_cast<char*>("tcp"),
                  const_cast<char*>("-noreset"),      nullptr};
  const int spawned = posix_spawnp(&display->pid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read returns 0 if Xvfb dies without writing.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    display->pid = -1;
    return false;
  }
  // Xvfb writes its display number once it takes clients.
  std::string number;
  const auto deadline = Deadline(20s);
  for (;;) {
    pollfd waiter{pipeFds[0], POLLIN, 0};
    // Reading stops at the deadline, end of file, an error, or the newline after the number.
    if (poll(&waiter, 1, RemainingMs(deadline)) <= 0) break;
    char c = 0;
    if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(pipeFds[0]);
  if (number.empty()) return false;
  // Set in this process's environment, so every later spawn inherits the display.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

bool HasClass(Display* display, Window window, const char* wanted) {
  XClassHint hint{};
  // XGetClassHint allocates both strings, which are freed below whether or not they match.
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool match = hint.res_class && std::strcmp(hint.res_class, wanted) == 0;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

bool HasName(Display* display, Window window, const char* wanted) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || name == nullptr) return false;
  const bool match = std::strcmp(name, wanted) == 0;
  XFree(name);
  return match;
}

// Depth-first search for the first viewable window whose class (or, with byName, title) equals
// wanted. It descends into unmapped windows too, and returns 0 when nothing matches.
Window FindMapped(Display* display, Window window, const char* wanted, bool byName = false) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      (byName ? HasName(display, window, wanted) : HasClass(display, window, wanted))) {
    return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindMapped(display, children[i], wanted, byName);
  if (children) XFree(children);
  return found;
}

// Waits (at most 200 ms, never past |end|) for an event of the display and
// takes every pending one.
void WaitForChangeBelowRoot(Display* display, std::chrono::steady_clock::time_point end) {
  pollfd waiter{ConnectionNumber(display), POLLIN, 0};
  // Polls only when nothing is queued. The events are drained and dropped, since they serve only
  // to wake the caller for another search; the 200 ms cap repeats the search even without events.
  if (XPending(display) == 0) poll(&waiter, 1, std::min(200, RemainingMs(end)));
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

WindowGeometry GeometryOf(Display* display, Window window, Window relativeTo) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  // Position translated into relativeTo's coordinates; the size comes from the window's own
  // attributes.
  XTranslateCoordinates(display, window, relativeTo, 0, 0, &x, &y, &child);
  return WindowGeometry{x, y, attributes.width, attributes.height};
}

}  // namespace

bool EnsureDisplay() {
  static PrivateDisplay privateDisplay;
  // Runs once per test program; later calls return the cached result.
  static const bool available = [] {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display) && !StartXvfb(&privateDisplay)) return false;
    // An X server resets when its last client leaves, and refuses connections
    // while it does; this connection stays open so that never happens between
    // two runs of the program.
    static Display* keepAlive = XOpenDisplay(nullptr);
    return keepAlive != nullptr;
  }();
  return available;
}

// ---- Profile ------------------------------------------------------------------

ShellProfile::ShellProfile() {
  // Creates every folder that Environment() points the shell at.
  for (const char* sub : {"home/Documents", "config/Vexmoor/Studio", "data", "cache", "tmp"}) {
    std::filesystem::create_directories(folder_.Child(sub));
  }
  std::filesystem::create_directories(folder_.Child("runtime"));
  // Owner-only access, as the XDG base directory rules require of a runtime folder.
  std::filesystem::permissions(folder_.Child("runtime"), std::filesystem::perms::owner_all);
  preferences_ = std::make_unique<preferences::PreferenceManager>(PreferencesPath());
  // Written before any launch, so every shell started on this profile reads it.
  preferences_->SetBool(preferences::kSettingsSection, preferences::kVerboseLogging, true);
}

std::string ShellProfile::PreferencesPath() const { return folder_.Child("config/Vexmoor/Studio/preferences.json"); }
std::string ShellProfile::LogPath() const { return folder_.Child("data/Vexmoor/Quorl Studio/logs/browser.log"); }
std::string ShellProfile::WebAppFolder() const { return folder_.Child("data/Vexmoor/Quorl Studio/webapp"); }

std::vector<std::pair<std::string, std::string>> ShellProfile::Environment() const {
  // Everything the shell keeps under HOME and the XDG folders lands inside the profile; the
  // bundled web application comes from the source tree.
  return {
      {"HOME", folder_.Child("home")},
      {"XDG_CONFIG_HOME", folder_.Child("config")},
      {"XDG_DATA_HOME", folder_.Child("data")},
      {"XDG_CACHE_HOME", folder_.Child("cache")},
      {"XDG_RUNTIME_DIR", folder_.Child("runtime")},
      {"TMPDIR", folder_.Child("tmp")},
      {"QUORL_WEBAPP_DIR", std::string(QUORL_SOURCE_DIR) + "/webapp"},
  };
}

void ShellProfile::WriteWebAppFile(const std::string& relative, const std::string& content) const {
  const std::string path = WebAppFolder() + "/" + relative;
  // Creates the parent folders, so nested relative paths need no setup.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test_support::WriteFile(path, content);
}

std::string ShellProfile::ProbeConfiguration(const std::string& query) {
  // The query is appended right after the URL, so the caller supplies the "?" and writes "&" as
  // "&amp;".
  return "<QuorlConfig><UrlSpec><Url>https://static.quorl.invalid/e2e/shell_probe.html" + query +
         "</Url><Version>release</Version><OldestShellVersion>1.0.0.0</OldestShellVersion></UrlSpec>"
         "</QuorlConfig>";
}

void ShellProfile::UseProbePage(const std::string& query) {
  WriteWebAppFile("e2e/shell_probe.html",
                  test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/tests/e2e/shell/pages/shell_probe.html"));
  WriteWebAppFile("quorl/internal_config/e2e.xml", ProbeConfiguration(query));
  // Points the shell at the configuration just written; a later SetString of the same key replaces
  // it.
  preferences_->SetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, "e2e.xml");
}

void ShellProfile::UseStudioDriver(const std::string& query) {
  const std::string source = std::string(QUORL_SOURCE_DIR) + "/webapp/quorl/studio/1.0/";
  std::string page = test_support::ReadFile(source + "index.html");
  const size_t end = page.rfind("</body>");
  // Inserted before the last "</body>", or appended when there is none.
  page.insert(end == std::string::npos ? page.size() : end, "<script src=\"e2e_driver.js\"></script>\n");
  WriteWebAppFile("quorl/studio/1.0/e2e_studio.html", page);
  WriteWebAppFile("quorl/studio/1.0/e2e_driver.js",
                  test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/tests/e2e/shell/pages/studio_driver.js"));
  WriteWebAppFile("quorl/internal_config/e2e.xml",
                  "<QuorlConfig><UrlSpec><Url>https://static.quorl.invalid/quorl/studio/1.0/e2e_studio.html" + query +
                      "</Url><Version>release</Version><OldestShellVersion>1.0.0.0</OldestShellVersion></UrlSpec>"
                      "</QuorlConfig>");
  preferences_->SetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, "e2e.xml");
}

// ---- Process ------------------------------------------------------------------

ShellProcess::ShellProcess(const ShellProfile& profile, const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& extraEnvironment) {
  // Collected into a map so that later assignments replace inherited values by name.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  environment.erase("QT_QPA_PLATFORM");
  for (const auto& [name, value] : profile.Environment()) environment[name] = value;
  for (const auto& [name, value] : extraEnvironment) {
    // An empty value removes the variable, so no variable can be set to empty this way.
    if (value.empty()) {
      environment.erase(name);
    } else {
      environment[name] = value;
    }
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp and argv point into envText and argvText, which must outlive posix_spawn.
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);

  const std::string program = std::string(QUORL_BINARY_DIR) + "/shell/quorl-studio";
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);

  // This object's address makes the name unique among the processes sharing one profile, as in the
  // second-launch test; O_APPEND keeps stdout and stderr writes from overwriting each other.
  output_path_ = profile.root() + "/output-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // pid_ stays -1 on failure, and every other method then treats the process as gone.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ShellProcess::~ShellProcess() {
  // A child still running at destruction is killed and reaped, so none outlives its test; once an
  // exit code is recorded nothing is sent.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> ShellProcess::WaitForExit(std::chrono::milliseconds deadline) {
  // A recorded exit code is returned again; a process that never started gives nullopt.
  if (exit_code_ || pid_ <= 0) return exit_code_;
  // The process descriptor becomes readable when the child ends.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  const auto end = Deadline(deadline);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Death by signal is reported as 128 plus the signal number, so SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (RemainingMs(end) == 0) break;
    pollfd waiter{pidfd, POLLIN, 0};
    // With nfds 0, poll only sleeps for the timeout.
    poll(&waiter, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? RemainingMs(end) : std::min(50, RemainingMs(end)));
  }
  if (pidfd >= 0) close(pidfd);
  return exit_code_;
}

// Also reaps the child and records its code once it has ended.
bool ShellProcess::Running() { return pid_ > 0 && !WaitForExit(0ms).has_value(); }

void ShellProcess::Signal(int number) {
  // Once an exit code is recorded, no signal is sent, so a pid reused by another process is never
  // hit.
  if (pid_ > 0 && !exit_code_) kill(pid_, number);
}

std::string ShellProcess::Output() const { return test_support::ReadFile(output_path_); }

// ---- Log ----------------------------------------------------------------------

std::vector<std::string> LogLines(const std::string& logPath) {
  // The log is reread and decoded on every call.
  return test_support::DecodeLogLines(test_support::ReadFile(logPath));
}

std::string Diagnostics(const std::string& logPath, const ShellProcess& process) {
  std::string text = "--- program output:\n" + process.Output() + "--- log (last lines):\n";
  const std::vector<std::string> lines = LogLines(logPath);
  // Only the last 40 lines, or all of them when there are fewer.
  for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

int CountLogLines(const std::string& logPath, const std::string& text) {
  int count = 0;
  for (const std::string& line : LogLines(logPath)) {
    // A line counts once even when it holds the text twice.
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

bool WaitForLog(const std::string& logPath, const std::string& text, ShellProcess* process,
                std::chrono::milliseconds deadline, int count) {
  const auto end = Deadline(deadline);
  const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  const std::string folder = std::filesystem::path(logPath).parent_path();
  bool watching = false;
  bool found = false;
  for (;;) {
    if (!watching && notify >= 0) {
      // Retried on each round, because the log folder may not exist until the shell creates it.
      watching = inotify_add_watch(notify, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE) >= 0;
    }
    if (CountLogLines(logPath, text) >= count) {
      found = true;
      break;
    }
    if (RemainingMs(end) == 0 || (process && !process->Running())) {
      // A final count after the deadline or exit, so lines written just before the shell ended
      // still count.
      found = CountLogLines(logPath, text) >= count;
      break;
    }
    // Woken by a change of the log (or, before the folder exists, a short slice).
    pollfd waiter{notify, POLLIN, 0};
    // Waits up to 500 ms for an inotify event when watching, or 50 ms before the folder exists;
    // the events are drained and serve only as a wake-up.
    poll(&waiter, notify >= 0 ? 1 : 0, std::min(watching ? 500 : 50, RemainingMs(end)));
    char buffer[4096];
    while (notify >= 0 && read(notify, buffer, sizeof(buffer)) > 0) {
    }
  }
  if (notify >= 0) close(notify);
  return found;
}

// ---- X windows -----------------------------------------------------------------

std::optional<WindowGeometry> WaitForMainWindow(std::chrono::milliseconds deadline) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  // Reports window creation and mapping below the root, which is when the search is worth
  // repeating.
  XSelectInput(display, root, SubstructureNotifyMask);
  const auto end = Deadline(deadline);
  std::optional<WindowGeometry> result;
  for (;;) {
    if (Window window = FindMapped(display, root, kMainWindowClass)) {
      result = GeometryOf(display, window, root);
      break;
    }
    if (RemainingMs(end) == 0) break;
    // Any change below the root may be the window appearing.
    WaitForChangeBelowRoot(display, end);
  }
  XCloseDisplay(display);
  return result;
}

bool CloseWindowTitled(const std::string& title, ShellProcess* process, std::chrono::milliseconds deadline) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  const auto end = Deadline(deadline);
  bool closed = false;
  for (;;) {
    if (Window window = FindMapped(display, root, title.c_str(), true)) {
      // What a window manager's close button sends.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      // Delivered straight to the window's owner, with no event mask.
      closed = XSendEvent(display, window, False, NoEventMask, &event) != 0;
      // Flushes the request before the connection closes.
      XSync(display, False);
      break;
    }
    if (RemainingMs(end) == 0 || (process && !process->Running())) break;
    WaitForChangeBelowRoot(display, end);
  }
  XCloseDisplay(display);
  return closed;
}

std::vector<WindowGeometry> MainWindowChildren() {
  std::vector<WindowGeometry> children;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return children;
  const Window root = DefaultRootWindow(display);
  // Only direct children of the main window that are InputOutput and viewable are kept, in
  // coordinates relative to that window. The result is empty without a display or a main window.
  if (Window window = FindMapped(display, root, kMainWindowClass)) {
    Window rootOut = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &rootOut, &parent, &list, &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, list[i], &attributes) && attributes.c_class == InputOutput &&
            attributes.map_state == IsViewable) {
          children.push_back(GeometryOf(display, list[i], window));
        }
      }
      if (list) XFree(list);
    }
  }
  XCloseDisplay(display);
  return children;
}

std::optional<WindowGeometry> MainWindowBrowserArea() {
  const std::vector<WindowGeometry> children = MainWindowChildren();
  if (children.empty()) return std::nullopt;
  // Largest by area; a tie keeps the earlier child.
  const WindowGeometry* area = &children[0];
  for (const WindowGeometry& child : children) {
    if (child.width * child.height > area->width * area->height) area = &child;
  }
  return *area;
}

bool PressKeysOverMainWindow(const std::vector<std::string>& modifiers, const std::string& key) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  const Window window = FindMapped(display, root, kMainWindowClass);
  bool ok = window != 0;
  if (ok) {
    const WindowGeometry geometry = GeometryOf(display, window, root);
    // Screen -1 means the current screen; the pointer is moved to the centre of the window.
    XTestFakeMotionEvent(display, -1, geometry.x + geometry.width / 2, geometry.y + geometry.height / 2, 0);
    std::vector<KeyCode> codes;
    for (const std::string& name : modifiers) codes.push_back(XKeysymToKeycode(display, XStringToKeysym(name.c_str())));
    codes.push_back(XKeysymToKeycode(display, XStringToKeysym(key.c_str())));
    // A name with no keycode fails the whole press before any event is sent.
    for (KeyCode code : codes) ok = ok && code != 0;
    if (ok) {
      for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, 0);
      // Keys are pressed in order and released in reverse: Control_L, Shift_L, w go down, then w,
      // Shift_L, Control_L come up.
      for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, 0);
    }
    XSync(display, False);
  }
  XCloseDisplay(display);
  return ok;
}

std::optional<core::WindowPlacement> StoredPlacement(ShellProfile& profile) {
  core::WindowPlacement record{};
  // Returns nullopt when the preferences hold no placement blob.
  if (!profile.preferences().GetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement, &record)) {
    return std::nullopt;
  }
  return record;
}

std::string UrlEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Letters, digits, "-._~" and "/" pass through; every other byte becomes %XX in upper-case
    // hex, so "a b&c" turns into "a%20b%26c". escaped[4] holds the three characters plus the
    // terminator.
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

long StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 is a prefix test; strtol skips the spaces after the colon, so "VmRSS:
    // 12345 kB" gives 12345. The result is -1 when the field is absent.
    if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace quorl_authoring_tool_shell::e2e
