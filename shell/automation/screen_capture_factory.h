// Where automation gets its screen capture from: the platform layer installs a
// factory at start-up (automation itself knows no window system).
#ifndef QUORL_SHELL_AUTOMATION_SCREEN_CAPTURE_FACTORY_H_
#define QUORL_SHELL_AUTOMATION_SCREEN_CAPTURE_FACTORY_H_

#include <functional>

#include "shell/core/screen_capture_base.h"

namespace quorl_authoring_tool_shell::automation {

// Returns a new capture object without a reference, or null.
using ScreenCaptureFactory = std::function<core::ScreenCaptureBase*()>;

void SetScreenCaptureFactory(ScreenCaptureFactory factory);
// Null when no factory is installed or it made nothing.
core::ScreenCaptureBase* CreateScreenCapture();

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCREEN_CAPTURE_FACTORY_H_
