// Hosting a Chromium browser window inside a native X window of the shell.
//
// The browser's top-level window is found by its WM_CLASS (the --class given
// at launch), its _NET_WM_PID (the browser process) and its class InputOutput;
// a window manager's frame is removed by withdrawing it first; then it is
// reparented into the host window, follows the host's size, and gets the
// keyboard focus when clicked (X gives none by itself without XEMBED). Its
// destruction is reported, since closing the page inside ends the browser.
// Xlib only; the toolkit side just hands over the host window's id.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_X11_EMBEDDER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_X11_EMBEDDER_H_

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorl_authoring_tool_shell::framework::chromium {

class X11Embedder {
 public:
  X11Embedder() = default;
  ~X11Embedder();
  X11Embedder(const X11Embedder&) = delete;
  X11Embedder& operator=(const X11Embedder&) = delete;

  // Finds the browser window and embeds it into |host|; blocks up to
  // |timeout_ms| (never on a thread Chromium may wait for). False when no X
  // display, no such window in time, or the host is not a window.
  // Windows in |skip| are never taken (browser windows that are already hosted).
  bool Embed(unsigned long host, const std::string& wm_class, pid_t pid, int timeout_ms,
             const std::vector<unsigned long>& skip = {});
  // The browser windows of that class and process that exist now.
  static std::vector<unsigned long> FindBrowserWindows(const std::string& wm_class, pid_t pid);

  // Called once, on the embedder's event thread, when the browser window is destroyed.
  void SetDestroyedCallback(std::function<void()> callback);

  unsigned long browser_window() const { return browser_window_; }
  // Gives the browser window the keyboard focus.
  void Focus();
  // Matches the browser window to the host's current size.
  void FitToHost();
  // Hidden, the browser window is unmapped (X has no empty windows: this is
  // its "0 x 0"), and it no longer follows the host's size; shown again, it
  // is mapped and fitted to the host.
  void SetHidden(bool hidden);
  void Stop();

 private:
  void EventLoop();

  void* display_ = nullptr;  // Display*
  unsigned long host_ = 0;
  unsigned long browser_window_ = 0;
  int wake_fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;  // serialises Xlib calls from other threads with the event thread
  std::function<void()> destroyed_;
  std::atomic<bool> destroyed_reported_{false};
  bool hidden_ = false;  // under mutex_
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_X11_EMBEDDER_H_
