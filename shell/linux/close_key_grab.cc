/*
 * Grabs a few key combinations on one X window through a private Xlib connection and turns their
 * presses into Qt signals. The constructor opens the connection and grabs each key of kCloseKeys
 * under every Caps Lock/Num Lock combination. It then attaches a QSocketNotifier on the
 * connection's socket to OnReadable, which drains pending events and matches them against the same
 * table. The destructor releases the grabs on the window and closes the connection. PageKeyScript
 * builds the JavaScript that replays a page key inside the page as keydown and keyup events.
 */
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
  int windowsKeyCode;  // 0: the window's close key; else a key for the page
};

constexpr int kVirtualKeyW = 0x57;
constexpr int kVirtualKeyF4 = 0x73;

// Alt+F4 closes the window (with the close handshake) also where no window
// manager is there to turn it into a close request.
constexpr CloseKey kCloseKeys[] = {
    {XK_F4, Mod1Mask, 0},
    {XK_w, ControlMask, kVirtualKeyW},
    {XK_w, ControlMask | ShiftMask, kVirtualKeyW},
    {XK_F4, ControlMask, kVirtualKeyF4},
};

// Caps Lock and Num Lock must not keep a grab from matching.
constexpr unsigned int kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

// Only the F4 code gives "F4"; any other code is treated as W, with shift choosing the key value
// "W" or "w". For example, (kVirtualKeyW, true) yields key 'W', code 'KeyW', keyCode 87 and
// shiftKey true.
std::string PageKeyScript(int windowsKeyCode, bool shift) {
  const bool f4 = windowsKeyCode == kVirtualKeyF4;
  const std::string key = f4 ? "F4" : (shift ? "W" : "w");
  return std::string("(() => {\n"
                     "  const target = document.activeElement || document.body || document.documentElement;\n"
                     "  for (const type of ['keydown', 'keyup']) {\n"
                     "    target.dispatchEvent(new KeyboardEvent(type, {key: '") +
         key + "', code: '" + (f4 ? "F4" : "KeyW") + "', keyCode: " + std::to_string(windowsKeyCode) +
         ", ctrlKey: true, shiftKey: " + (shift ? "true" : "false") +
         ", bubbles: true, cancelable: true, composed: true}));\n"
         "  }\n"
         "})();\n";
}

CloseKeyGrab::CloseKeyGrab(unsigned long window, QObject* parent) : QObject(parent), window_(window) {
  // A zero window skips the display entirely, so display_ stays null, no notifier is made and
  // IsActive() reports false.
  Display* display = window ? XOpenDisplay(nullptr) : nullptr;
  if (!display) return;
  display_ = display;
  for (const CloseKey& key : kCloseKeys) {
    const KeyCode code = XKeysymToKeycode(display, key.key);
    // Keysyms that the current keyboard map has no keycode for are skipped rather than grabbed.
    if (code == 0) continue;
    for (unsigned int locks : kLockCombinations) {
      // X matches a grab's modifier mask exactly, so each key is grabbed four times, once per lock
      // combination.
      XGrabKey(display, code, key.modifiers | locks, window, True, GrabModeAsync, GrabModeAsync);
    }
  }
  // Flushes so the grab requests reach the server now instead of waiting for a later read on this
  // connection.
  XFlush(display);
  notifier_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseKeyGrab::OnReadable);
}

CloseKeyGrab::~CloseKeyGrab() {
  if (!display_) return;
  Display* display = AsDisplay(display_);
  // AnyKey with AnyModifier releases every grab on the window, including all of the lock
  // combinations made in the constructor.
  XUngrabKey(display, AnyKey, AnyModifier, window_);
  XCloseDisplay(display);
}

void CloseKeyGrab::OnReadable() {
  Display* display = AsDisplay(display_);
  constexpr unsigned int kRelevant = ControlMask | ShiftMask | Mod1Mask;
  // Drains the whole queue, because events that Xlib has already read into its buffer do not make
  // the socket readable again.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != KeyPress) continue;
    for (const CloseKey& key : kCloseKeys) {
      // The state is cut down to Control, Shift and Alt so lock bits are ignored, and the match
      // must then be exact: Ctrl+Shift+W matches only the Shift entry, never plain Ctrl+W.
      if (XKeysymToKeycode(display, key.key) != event.xkey.keycode || (event.xkey.state & kRelevant) != key.modifiers)
        continue;
      if (key.windowsKeyCode == 0) {
        emit closeKeyPressed();
      } else {
        emit pageKeyPressed(key.windowsKeyCode, (key.modifiers & ShiftMask) != 0);
      }
      break;
    }
  }
}

}  // namespace quorl_authoring_tool_shell
