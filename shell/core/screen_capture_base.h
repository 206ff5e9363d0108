// Saves what the screen shows of a window's client area as a PNG file
// (automation screenshots). The platform layer implements it.
//
// Reference counted (thread-safe); starts with no reference, the first holder
// adds it. Initialize and Shutdown are called once each by the owner;
// TakeScreenshot may be called from any thread in between.
#ifndef QUORL_SHELL_CORE_SCREEN_CAPTURE_BASE_H_
#define QUORL_SHELL_CORE_SCREEN_CAPTURE_BASE_H_

#include <atomic>
#include <string>

namespace quorl_authoring_tool_shell::core {

// A native window (an X window id on this platform); 0 is none.
using CaptureWindow = unsigned long;

class ScreenCaptureBase {
 public:
  ScreenCaptureBase(const ScreenCaptureBase&) = delete;
  ScreenCaptureBase& operator=(const ScreenCaptureBase&) = delete;

  void AddRef() const { references_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; deletes the object and returns true when it was the last.
  bool Release() const {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }
  bool HasOneRef() const { return references_.load(std::memory_order_acquire) == 1; }

  // Prepares the capture facility; false when it is not available.
  virtual bool Initialize() = 0;
  // Writes the window's client area to path as PNG (an existing file is
  // replaced). False without a log line for a missing window or path; other
  // failures log "TakeScreenshot failed. File: <path>".
  virtual bool TakeScreenshot(CaptureWindow window, const std::string& path) = 0;
  virtual void Shutdown() = 0;

 protected:
  ScreenCaptureBase() = default;
  virtual ~ScreenCaptureBase() = default;

 private:
  mutable std::atomic<int> references_{0};
};

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_SCREEN_CAPTURE_BASE_H_
