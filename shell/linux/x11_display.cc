/*
 * Opens the X display named by the environment when constructed, and closes it at most once,
 * through Close or the destructor.
 */
#include "shell/linux/x11_display.h"

#include <X11/Xlib.h>

namespace quorl_authoring_tool_shell {

X11DisplayConnection::X11DisplayConnection() : display_(XOpenDisplay(nullptr)) {}

X11DisplayConnection::~X11DisplayConnection() { Close(); }

void X11DisplayConnection::Close() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
  display_ = nullptr;
}

}  // namespace quorl_authoring_tool_shell
