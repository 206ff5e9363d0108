#include "shell/linux/close_key_grab.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quorl_authoring_tool_shell {

namespace {

struct CloseKey {
  KeySym key;
  unsigned int modifiers;
};

// Alt+F4 closes the window (with the close handshake) also where no window
// manager is there to turn it into a close request. Ctrl+W, Ctrl+Shift+W and
// Ctrl+F4 are the page's own keys and are not taken.
constexpr CloseKey kCloseKeys[] = {
    {XK_F4, Mod1Mask},
};

// Caps Lock and Num Lock must not keep a grab from matching.
constexpr unsigned int kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

CloseKeyGrab::CloseKeyGrab(unsigned long window, QObject* parent) : QObject(parent), window_(window) {
  Display* display = window ? XOpenDisplay(nullptr) : nullptr;
  if (!display) return;
  display_ = display;
  for (const CloseKey& key : kCloseKeys) {
    const KeyCode code = XKeysymToKeycode(display, key.key);
    if (code == 0) continue;
    for (unsigned int locks : kLockCombinations) {
      XGrabKey(display, code, key.modifiers | locks, window, True, GrabModeAsync, GrabModeAsync);
    }
  }
  XFlush(display);
  notifier_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseKeyGrab::OnReadable);
}

CloseKeyGrab::~CloseKeyGrab() {
  if (!display_) return;
  Display* display = AsDisplay(display_);
  XUngrabKey(display, AnyKey, AnyModifier, window_);
  XCloseDisplay(display);
}

void CloseKeyGrab::OnReadable() {
  Display* display = AsDisplay(display_);
  bool pressed = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyPress) pressed = true;
  }
  if (pressed) emit closeKeyPressed();
}

}  // namespace quorl_authoring_tool_shell
