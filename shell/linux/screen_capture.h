// Screenshots of a window's client area from the X server: the pixels the
// screen shows inside the window's rectangle (other windows in front of it
// included, parts outside the screen black), written as a PNG file.
#ifndef QUORL_SHELL_LINUX_SCREEN_CAPTURE_H_
#define QUORL_SHELL_LINUX_SCREEN_CAPTURE_H_

#include <mutex>
#include <string>

#include "shell/core/screen_capture_base.h"

typedef struct _XDisplay Display;

namespace quorl_authoring_tool_shell {

class ScreenCapture : public core::ScreenCaptureBase {
 public:
  ScreenCapture() = default;

  // Connects to the X display named by DISPLAY; false when there is none.
  bool Initialize() override;
  bool TakeScreenshot(core::CaptureWindow window, const std::string& path) override;
  void Shutdown() override;

 protected:
  ~ScreenCapture() override;

 private:
  bool Capture(core::CaptureWindow window, const std::string& path);

  // Guards the display connection: calls come from several threads.
  std::mutex mutex_;
  Display* display_ = nullptr;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_SCREEN_CAPTURE_H_
