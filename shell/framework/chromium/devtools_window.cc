/*
 * Runs the developer tools' top-level X window on a display connection of its own. Open creates
 * and maps the window and starts a watcher thread, and Host embeds the tools' Chromium window into
 * it. The watcher and the embedder's destroyed callback share one flag, so the closed callback
 * fires at most once. The destructor wakes the watcher through an eventfd before the display is
 * closed.
 */
#include "shell/framework/chromium/devtools_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Casts the opaque |display_| back to the Display* it holds.
Display* Dpy(void* d) { return static_cast<Display*>(d); }

}  // namespace

DevToolsWindow::~DevToolsWindow() {
  // Wakes the watcher's poll and joins it before the display is closed, because the watcher reads
  // from that display.
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  }
  if (watcher_.joinable()) watcher_.join();
  if (wake_fd_ >= 0) close(wake_fd_);
  embedder_.Stop();
  if (display_) {
    if (window_) XDestroyWindow(Dpy(display_), window_);
    XCloseDisplay(Dpy(display_));
  }
}

bool DevToolsWindow::Open(const std::string& title, int width, int height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    QLOG(ERROR) << "No X display for the developer tools window";
    return false;
  }
  display_ = d;
  const int screen = DefaultScreen(d);
  window_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, BlackPixel(d, screen),
                                WhitePixel(d, screen));
  XStoreName(d, window_, title.c_str());
  // _NET_WM_NAME carries the title as UTF-8, alongside the WM_NAME that XStoreName set.
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XClassHint hint{const_cast<char*>("devtools"), const_cast<char*>("QuorlStudioDevTools")};
  XSetClassHint(d, window_, &hint);
  // With WM_DELETE_WINDOW registered, the window manager's close arrives as a ClientMessage that
  // WatchClose reports, instead of ending the connection.
  Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, window_, &delete_window, 1);
  XSelectInput(d, window_, StructureNotifyMask);
  XMapRaised(d, window_);
  // XSync makes the window exist on the server before Host embeds into it.
  XSync(d, False);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  watcher_ = std::thread([this] { WatchClose(); });
  return true;
}

bool DevToolsWindow::Host(const std::string& wm_class, pid_t pid, const std::vector<unsigned long>& skip,
                          int timeout_ms) {
  if (!window_) return false;
  // Shares closed_reported_ with WatchClose, so the closed callback runs only once, whichever of
  // the two happens first.
  embedder_.SetDestroyedCallback([this] {
    if (!closed_reported_.exchange(true) && closed_) closed_();
  });
  return embedder_.Embed(window_, wm_class, pid, timeout_ms, skip);
}

void DevToolsWindow::Raise() {
  if (!display_ || !window_) return;
  XMapRaised(Dpy(display_), window_);
  XFlush(Dpy(display_));
}

void DevToolsWindow::WatchClose() {
  Display* d = Dpy(display_);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (;;) {
    // Events Xlib has already buffered are drained before polling, since poll only sees data not
    // yet read from the socket.
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.message_type == protocols &&
          static_cast<Atom>(e.xclient.data.l[0]) == delete_window) {
        if (!closed_reported_.exchange(true) && closed_) closed_();
      }
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is retried; a readable wake fd ends the
    // thread.
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
  }
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
