// The built-in developer tools in a top-level window of their own, titled
// "Dev Tools": a plain X window on the screen that hosts the Chromium window
// showing the tools, the way the main browser is hosted in the shell's window.
// Closing it (the window manager's close) closes the tools.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_DEVTOOLS_WINDOW_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_DEVTOOLS_WINDOW_H_

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/framework/chromium/x11_embedder.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class DevToolsWindow {
 public:
  DevToolsWindow() = default;
  ~DevToolsWindow();
  DevToolsWindow(const DevToolsWindow&) = delete;
  DevToolsWindow& operator=(const DevToolsWindow&) = delete;

  // Creates and shows the window; false without an X display.
  bool Open(const std::string& title, int width, int height);
  // Hosts the browser window that appears for the tools (any of that class
  // and process except |skip|); blocks up to |timeout_ms|.
  bool Host(const std::string& wm_class, pid_t pid, const std::vector<unsigned long>& skip, int timeout_ms);
  // Called once, on a thread of the window, when the user closes it or the
  // tools' browser window goes.
  void SetClosedCallback(std::function<void()> callback) { closed_ = std::move(callback); }
  // Brings the window to the front.
  void Raise();
  unsigned long window() const { return window_; }

 private:
  void WatchClose();

  void* display_ = nullptr;  // Display*, for the window itself
  unsigned long window_ = 0;
  X11Embedder embedder_;
  std::function<void()> closed_;
  std::atomic<bool> closed_reported_{false};
  int wake_fd_ = -1;
  std::thread watcher_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_DEVTOOLS_WINDOW_H_
