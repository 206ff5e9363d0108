/*
 * Finds a browser's top-level X window by class, process id and window class, claims it in a
 * process-wide set, takes it out of any window-manager frame, reparents it into the host window
 * and then runs a thread that handles click-to-focus, host resizes and the window's destruction.
 * Embed opens a private display connection kept in display_, and that connection is shared between
 * the event thread and the public methods under mutex_. Stop wakes the thread through an eventfd,
 * joins it, closes the connection and releases the claim.
 */
#include "shell/framework/chromium/x11_embedder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

using Clock = std::chrono::steady_clock;

Display* Dpy(void* d) { return static_cast<Display*>(d); }

// Installed before each display is opened so that errors such as BadWindow are ignored; Xlib's
// default handler would end the process when a window vanishes mid-search.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Browser windows some embedder of this process has taken: a later search
// (another browser of the same class and process) must not take them again.
std::mutex g_claimed_mutex;
std::set<Window> g_claimed;

bool IsClaimed(Window w) {
  std::lock_guard<std::mutex> lock(g_claimed_mutex);
  return g_claimed.count(w) != 0;
}

// The insert alone decides a race: when two embedders match the same window, only the first insert
// returns true.
bool Claim(Window w) {
  std::lock_guard<std::mutex> lock(g_claimed_mutex);
  return g_claimed.insert(w).second;
}

void Release(Window w) {
  std::lock_guard<std::mutex> lock(g_claimed_mutex);
  g_claimed.erase(w);
}

// Reads one 32-bit CARDINAL, which Xlib hands back as a long; a missing or malformed property
// yields -1, so that window never matches a real process id.
long WindowPid(Display* d, Window w) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1 && format == 32)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// With |claim|, a match is taken for the caller (false when another took it first).
bool Matches(Display* d, Window w, const std::string& wm_class, pid_t pid,
             const std::vector<unsigned long>& skip = {}, bool claim = true) {
  // The skip list and the claimed set are checked before any X round trip.
  if (IsClaimed(w) || std::find(skip.begin(), skip.end(), w) != skip.end()) return false;
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  // Either WM_CLASS field may equal |wm_class|; both strings are freed before any further return.
  bool class_ok = (hint.res_class && wm_class == hint.res_class) ||
                  (hint.res_name && wm_class == hint.res_name);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  // Claiming comes last, so only a window that passed every test enters g_claimed.
  if (!class_ok || WindowPid(d, w) != pid) return false;
  XWindowAttributes attributes;
  // A hidden InputOnly window carries the same class; only the real one counts.
  return XGetWindowAttributes(d, w, &attributes) && attributes.c_class == InputOutput &&
         (!claim || Claim(w));
}

// Searches the tree under |w| (top-levels, and clients inside window-manager frames).
// With |all|, every match is listed (none claimed) instead of the first taken.
Window Search(Display* d, Window w, const std::string& wm_class, pid_t pid, int depth,
              const std::vector<unsigned long>& skip = {}, std::vector<unsigned long>* all = nullptr) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  // Without |all| the loop stops at the first window taken. With |all| it visits every child, and
  // |found| ends as the last match, a value that list-mode callers ignore.
  for (unsigned i = 0; i < count && (!found || all); ++i) {
    // List mode passes claim=false, so FindBrowserWindows takes nothing and its result can serve
    // as a later skip list.
    if (Matches(d, children[i], wm_class, pid, skip, all == nullptr)) {
      found = children[i];
      if (all) all->push_back(found);
    } else if (depth < 2) {
      Window below = Search(d, children[i], wm_class, pid, depth + 1, skip, all);
      if (below) found = below;
    }
  }
  if (children) XFree(children);
  return found;
}

Window ParentOf(Display* d, Window w) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // Returns 0 when the query fails, which never equals the root.
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

// Waits for an X event or the deadline; false when the deadline passed.
bool WaitForEvents(Display* d, Clock::time_point deadline) {
  // Events Xlib has already buffered would not show up on the socket, so they are checked before
  // polling; a timeout or a poll error also gives false.
  if (XPending(d)) return true;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd p = {ConnectionNumber(d), POLLIN, 0};
  return poll(&p, 1, static_cast<int>(left)) > 0;
}

}  // namespace

X11Embedder::~X11Embedder() { Stop(); }

void X11Embedder::SetDestroyedCallback(std::function<void()> callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  destroyed_ = std::move(callback);
}

std::vector<unsigned long> X11Embedder::FindBrowserWindows(const std::string& wm_class, pid_t pid) {
  std::vector<unsigned long> windows;
  // A temporary connection that is closed before returning.
  XSetErrorHandler(IgnoreXErrors);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return windows;
  Search(d, DefaultRootWindow(d), wm_class, pid, 0, {}, &windows);
  XCloseDisplay(d);
  return windows;
}

bool X11Embedder::Embed(unsigned long host, const std::string& wm_class, pid_t pid,
                        int timeout_ms, const std::vector<unsigned long>& skip) {
  XSetErrorHandler(IgnoreXErrors);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    QLOG(ERROR) << "No X display for hosting the browser window";
    return false;
  }
  // Stored before the host check, so on the later failure paths the connection stays open until
  // Stop closes it.
  display_ = d;
  host_ = host;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Window root = DefaultRootWindow(d);
  XWindowAttributes host_attributes;
  if (!XGetWindowAttributes(d, host, &host_attributes)) {
    QLOG(ERROR) << "Host window " << host << " does not exist";
    return false;
  }
  // Watch for new windows before searching, so none is missed in between.
  XSelectInput(d, root, SubstructureNotifyMask | PropertyChangeMask);
  // Makes the root selection take effect before the first search.
  XSync(d, False);
  Window w = Search(d, root, wm_class, pid, 0, skip);
  while (!w) {
    if (!WaitForEvents(d, deadline)) break;
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      Window candidate = 0;
      if (e.type == CreateNotify) candidate = e.xcreatewindow.window;
      if (e.type == MapNotify) candidate = e.xmap.window;
      if (e.type == ReparentNotify) candidate = e.xreparent.window;
      // New windows get PropertyChangeMask, so a WM_CLASS or _NET_WM_PID set after creation brings
      // a PropertyNotify and a recheck. Property events are not selected again.
      if (candidate) XSelectInput(d, candidate, PropertyChangeMask | SubstructureNotifyMask);
      if (e.type == PropertyNotify) candidate = e.xproperty.window;
      if (candidate && !w)
        w = Matches(d, candidate, wm_class, pid, skip) ? candidate : Search(d, candidate, wm_class, pid, 1, skip);
    }
  }
  XSelectInput(d, root, NoEventMask);
  if (!w) {
    QLOG(ERROR) << "Browser window of class " << wm_class << " not found";
    return false;
  }
  // Lets DestroyNotify reach the event loop and wakes the wait below on unmap or reparent.
  XSelectInput(d, w, StructureNotifyMask);
  // A window manager framed it: withdraw it and wait until it is back at the root.
  if (ParentOf(d, w) != root) {
    // Withdrawing unmaps the window and asks the window manager to release it; the loop waits
    // until the parent is the root and WM_STATE is gone. When the deadline passes, reparenting
    // goes ahead anyway.
    XWithdrawWindow(d, w, DefaultScreen(d));
    XSync(d, False);
    Atom wm_state = XInternAtom(d, "WM_STATE", False);
    while (Clock::now() < deadline) {
      Atom type = None;
      int format;
      unsigned long count = 0, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, w, wm_state, 0, 2, False, AnyPropertyType, &type, &format, &count,
                         &after, &data);
      if (data) XFree(data);
      if (ParentOf(d, w) == root && type == None) break;
      if (!WaitForEvents(d, deadline)) break;
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
      }
    }
  }
  XReparentWindow(d, w, host, 0, 0);
  // X rejects zero sizes, so each dimension is at least 1.
  XMoveResizeWindow(d, w, 0, 0, host_attributes.width > 0 ? host_attributes.width : 1,
                    host_attributes.height > 0 ? host_attributes.height : 1);
  XMapWindow(d, w);
  // Follow the host's size; click-to-focus on the browser window.
  XSelectInput(d, host, StructureNotifyMask);
  // A synchronous grab freezes the pointer on each press until EventLoop sets focus and replays
  // the click to the browser.
  XGrabButton(d, AnyButton, AnyModifier, w, False, ButtonPressMask, GrabModeSync, GrabModeAsync,
              None, None);
  XSync(d, False);
  browser_window_ = w;
  // The only way Stop can wake the thread from its unbounded poll.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { EventLoop(); });
  QLOG(INFO) << "Browser window " << w << " hosted in " << host;
  return true;
}

// Events are drained under mutex_, so other threads' Xlib calls never interleave. The destroyed
// callback runs with mutex_ held and must not call Focus, FitToHost or SetHidden, which lock the
// same mutex.
void X11Embedder::EventLoop() {
  Display* d = Dpy(display_);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ButtonPress && e.xbutton.window == browser_window_) {
          XSetInputFocus(d, browser_window_, RevertToParent, CurrentTime);
          XAllowEvents(d, ReplayPointer, CurrentTime);
          XFlush(d);
        } else if (e.type == ConfigureNotify && e.xconfigure.window == host_ && !hidden_) {
          XResizeWindow(d, browser_window_, e.xconfigure.width > 0 ? e.xconfigure.width : 1,
                        e.xconfigure.height > 0 ? e.xconfigure.height : 1);
          XFlush(d);
        } else if (e.type == DestroyNotify && e.xdestroywindow.window == browser_window_) {
          // exchange(true) reports only the first DestroyNotify.
          if (!destroyed_reported_.exchange(true) && destroyed_) {
            auto callback = destroyed_;
            callback();
          }
        }
      }
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // A failed poll, e.g. on EINTR, just drains again.
    if (poll(fds, 2, -1) < 0) continue;
    // The wake counter is never read; Stop closes the descriptor after the join.
    if (fds[1].revents) return;
  }
}

void X11Embedder::Focus() {
  if (!display_ || !browser_window_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  XSetInputFocus(Dpy(display_), browser_window_, RevertToParent, CurrentTime);
  XFlush(Dpy(display_));
}

void X11Embedder::FitToHost() {
  if (!display_ || !browser_window_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  XWindowAttributes a;
  if (XGetWindowAttributes(Dpy(display_), host_, &a) && a.width > 0 && a.height > 0) {
    XMoveResizeWindow(Dpy(display_), browser_window_, 0, 0, a.width, a.height);
    XFlush(Dpy(display_));
  }
}

void X11Embedder::SetHidden(bool hidden) {
  if (!display_ || !browser_window_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Repeating the current state changes nothing.
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  Display* d = Dpy(display_);
  if (hidden) {
    XUnmapWindow(d, browser_window_);
  } else {
    XWindowAttributes a;
    // A host with no positive size leaves the browser window at its previous size.
    if (XGetWindowAttributes(d, host_, &a) && a.width > 0 && a.height > 0)
      XMoveResizeWindow(d, browser_window_, 0, 0, a.width, a.height);
    XMapWindow(d, browser_window_);
  }
  XFlush(d);
}

// The thread is joined before the display closes, so it never uses a closed connection. Every
// handle is reset afterwards, so a second call, e.g. from the destructor, does nothing more.
void X11Embedder::Stop() {
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = -1;
  if (display_) XCloseDisplay(Dpy(display_));
  display_ = nullptr;
  // Releasing the claim lets a later embedder take this window.
  if (browser_window_) Release(browser_window_);
  browser_window_ = 0;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
