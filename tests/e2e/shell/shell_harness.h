// Runs the real quorl-studio program for end-to-end tests: a private profile
// (home, XDG folders, preferences, web application folder), the program as a
// child process, its UTF-16LE log read as it grows, and the X display (the
// test's DISPLAY, else a private Xvfb). Every wait has a deadline.
#ifndef QUORL_TESTS_E2E_SHELL_SHELL_HARNESS_H_
#define QUORL_TESTS_E2E_SHELL_SHELL_HARNESS_H_

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/preference_keys.h"
#include "shell/core/window_placement.h"
#include "shell/linux/preference_manager.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {

using namespace std::chrono_literals;

// The X display the program runs on; starts a private Xvfb when the test has
// none. False when no display can be had.
bool EnsureDisplay();

class ShellProfile {
 public:
  ShellProfile();

  const std::string& root() const { return folder_.path(); }
  std::string LogPath() const;
  std::string WebAppFolder() const;
  std::string PreferencesPath() const;
  // The profile's preferences (the same file the program reads).
  preferences::PreferenceManager& preferences() { return *preferences_; }
  // Environment of the program: the private folders and verbose logging.
  std::vector<std::pair<std::string, std::string>> Environment() const;
  void WriteWebAppFile(const std::string& relative, const std::string& content) const;
  // Makes the program load the probe page (tests/e2e/shell/pages) with the given
  // query, through a configuration chosen by preference "config_url_override".
  void UseProbePage(const std::string& query);
  // The probe page's configuration text, for the given query.
  static std::string ProbeConfiguration(const std::string& query);
  // Makes the program load the bundled web application with the studio driver
  // (tests/e2e/shell/pages/studio_driver.js) added, with the given query (XML text).
  void UseStudioDriver(const std::string& query);

 private:
  test_support::ScopedTempDir folder_;
  std::unique_ptr<preferences::PreferenceManager> preferences_;
};

class ShellProcess {
 public:
  // Starts quorl-studio with the profile's environment, the extra variables
  // (an empty value removes the variable) and the arguments.
  ShellProcess(const ShellProfile& profile, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& extraEnvironment = {});
  // Ends the program if it still runs (SIGKILL) and reaps it.
  ~ShellProcess();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the program to end; its exit code, or nothing at the deadline.
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline = 30s);
  bool Running();
  void Signal(int number);
  // Program output (stdout and stderr).
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string output_path_;
};

// Waits until the log file holds a line containing `text` (count times); false
// at the deadline or when `process` ends first.
bool WaitForLog(const std::string& logPath, const std::string& text, ShellProcess* process,
                std::chrono::milliseconds deadline = 60s, int count = 1);
// What a failed wait shows: the program's output and the end of its log.
std::string Diagnostics(const std::string& logPath, const ShellProcess& process);
// Every line of the log so far (UTF-8, without the line ends).
std::vector<std::string> LogLines(const std::string& logPath);
// Number of log lines containing `text`.
int CountLogLines(const std::string& logPath, const std::string& text);

// X windows of the program.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// The mapped top-level window of the main window's class; nothing at the deadline.
std::optional<WindowGeometry> WaitForMainWindow(std::chrono::milliseconds deadline = 30s);
// Waits for a mapped window with this title (a message box) and asks it to
// close as a window manager would; false at the deadline or when `process` ends.
bool CloseWindowTitled(const std::string& title, ShellProcess* process, std::chrono::milliseconds deadline = 30s);
// The main window's native children (the browser area), relative to it.
std::vector<WindowGeometry> MainWindowChildren();
// The browser area: the main window's largest native child (the toolbar lies
// above it in developer mode); nothing when the window has no children.
std::optional<WindowGeometry> MainWindowBrowserArea();

// Presses a key with modifiers (X key symbol names: "w", "F4", "Control_L",
// "Alt_L", ...) with the pointer over the main window, as a user would.
bool PressKeysOverMainWindow(const std::vector<std::string>& modifiers, const std::string& key);

// `text` with every byte but letters, digits and "-._~/" percent-encoded, for
// a URL's query.
std::string UrlEncode(const std::string& text);
// Kilobytes of a "Vm..." line (VmRSS, VmHWM) of /proc/<pid>/status; -1 when absent.
long StatusKilobytes(pid_t pid, const std::string& field);

// The placement record stored in the profile's preferences.
std::optional<core::WindowPlacement> StoredPlacement(ShellProfile& profile);

}  // namespace quorl_authoring_tool_shell::e2e

#endif  // QUORL_TESTS_E2E_SHELL_SHELL_HARNESS_H_
