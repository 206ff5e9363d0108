#include "shell/linux/x11_display.h"

#include <X11/Xlib.h>

namespace quorl_authoring_tool_shell {

bool X11DisplayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace quorl_authoring_tool_shell
