#include "shell/linux/input_monitor_linux.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "shell/automation/automation_log.h"
#include "shell/framework/browser.h"
#include "shell/framework/browser_host.h"
#include "shell/linux/x11_input_mapping.h"

namespace quorl_authoring_tool_shell {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

void OnRecordedData(XPointer closure, XRecordInterceptData* recorded) {
  if (recorded->category == XRecordFromServer && recorded->data && recorded->data_len * 4 >= sizeof(xEvent)) {
    reinterpret_cast<InputMonitorLinux*>(closure)->HandleEvent(recorded->data);
  }
  XRecordFreeData(recorded);
}

}  // namespace

InputMonitorLinux::InputMonitorLinux(unsigned long browserWindow, automation::InputReceiver* receiver)
    : browser_window_(browserWindow), receiver_(receiver) {}

InputMonitorLinux::~InputMonitorLinux() { Stop(); }

std::unique_ptr<automation::InputMonitor> InputMonitorLinux::Create(automation::ClientRef client,
                                                                     automation::InputReceiver* receiver) {
  if (!client || !receiver) return nullptr;
  framework::RefPtr<framework::Browser> browser = client->GetMainBrowser();
  framework::RefPtr<framework::BrowserHost> host = browser ? browser->GetHost() : nullptr;
  const unsigned long window = host ? static_cast<unsigned long>(host->GetWindowHandle()) : 0;
  return std::make_unique<InputMonitorLinux>(window, receiver);
}

bool InputMonitorLinux::Start() {
  if (running_ || !receiver_) return false;
  // The context is made and later disabled on one connection; the other
  // carries nothing but the recorded data.
  control_ = XOpenDisplay(nullptr);
  data_ = control_ ? XOpenDisplay(nullptr) : nullptr;
  if (!data_) {
    AUTOMATION_LOG(ERROR) << "Unable to open the X display for recording";
    CloseConnections();
    return false;
  }
  int major = 0;
  int minor = 0;
  if (!XRecordQueryVersion(AsDisplay(control_), &major, &minor)) {
    AUTOMATION_LOG(ERROR) << "The X server cannot record input (no RECORD extension)";
    CloseConnections();
    return false;
  }
  XRecordRange* range = XRecordAllocRange();
  if (range) {
    range->device_events.first = KeyPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(AsDisplay(control_), 0, &clients, 1, &range, 1);
    XFree(range);
  }
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!context_ || wake_fd_ < 0) {
    AUTOMATION_LOG(ERROR) << "Unable to set up input recording";
    CloseConnections();
    return false;
  }
  XSync(AsDisplay(control_), False);
  if (!XRecordEnableContextAsync(AsDisplay(data_), context_, OnRecordedData,
                                 reinterpret_cast<XPointer>(this))) {
    AUTOMATION_LOG(ERROR) << "Unable to start input recording";
    CloseConnections();
    return false;
  }
  XFlush(AsDisplay(data_));
  caps_lock_ = CapsLockOn();
  stopping_ = false;
  if (!StoppableThread::Start()) {
    CloseConnections();
    return false;
  }
  running_ = true;
  return true;
}

bool InputMonitorLinux::Stop() {
  if (!running_) return false;
  running_ = false;
  stopping_ = true;
  const uint64_t one = 1;
  // The thread waits on the data connection and this descriptor only.
  while (write(wake_fd_, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
  StopAndJoin();
  CloseConnections();
  return true;
}

void InputMonitorLinux::CloseConnections() {
  if (control_ && context_) {
    // Ends the recording; the data connection's last reply follows.
    XRecordDisableContext(AsDisplay(control_), context_);
    XRecordFreeContext(AsDisplay(control_), context_);
    XSync(AsDisplay(control_), False);
  }
  context_ = 0;
  // Closing reads what is still on its way; the callback ignores it now.
  if (data_) XCloseDisplay(AsDisplay(data_));
  if (control_) XCloseDisplay(AsDisplay(control_));
  data_ = nullptr;
  control_ = nullptr;
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = -1;
}

void InputMonitorLinux::Run() {
  Display* data = AsDisplay(data_);
  pollfd watched[2] = {{ConnectionNumber(data), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  while (!stopping_) {
    // Replies Xlib has read already are handled before waiting again.
    XRecordProcessReplies(data);
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents != 0) break;
    // A lost X server: nothing more will come.
    if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
  }
}

void InputMonitorLinux::HandleEvent(const unsigned char* bytes) {
  if (stopping_) return;
  xEvent event;
  static_assert(sizeof(event) == 32, "core protocol events are 32 bytes");
  std::memcpy(&event, bytes, sizeof(event));
  const int type = event.u.u.type & 0x7f;
  const uint32_t time = event.u.keyButtonPointer.time;
  switch (type) {
    case KeyPress:
    case KeyRelease: {
      const bool release = type == KeyRelease;
      const KeySym keysym = XkbKeycodeToKeysym(AsDisplay(control_), event.u.u.detail, 0, 0);
      // The lock follows the recorded keys, not the keyboard's state now (later
      // keys may have changed that already).
      if (keysym == XK_Caps_Lock && !release) caps_lock_ = !caps_lock_;
      const MappedKey key = MapKeySym(keysym, caps_lock_);
      if (key.kind == MappedKey::kNamed) {
        receiver_->OnNamedKey(release, key.code, 0, time);
      } else if (key.kind == MappedKey::kCharacter) {
        receiver_->OnCharacterKey(release, key.character, 0, time);
      } else {
        AUTOMATION_LOG(WARNING) << "Invalid key character encountered while recording";
      }
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const MappedButton button = MapPointerButton(event.u.u.detail);
      if (button.kind == MappedButton::kIgnored) break;
      // A wheel notch is a press and a release; the press is the turn.
      if (button.kind == MappedButton::kWheel && type == ButtonRelease) break;
      int x = 0;
      int y = 0;
      if (!ClientPoint(event.u.keyButtonPointer.rootX, event.u.keyButtonPointer.rootY, &x, &y)) break;
      if (button.kind == MappedButton::kWheel) {
        receiver_->OnMouseWheel(x, y, button.deltaX, button.deltaY, 0, time);
      } else {
        receiver_->OnMouseButton(x, y, button.button, type == ButtonRelease, 0, time);
      }
      break;
    }
    default:
      AUTOMATION_LOG(WARNING) << "Unknown keyboard event encountered while recording";
      break;
  }
}

bool InputMonitorLinux::ClientPoint(int rootX, int rootY, int* x, int* y) {
  if (!browser_window_) return false;
  Display* display = AsDisplay(control_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, browser_window_, &attributes) || attributes.map_state != IsViewable) {
    return false;
  }
  Window child = 0;
  if (!XTranslateCoordinates(display, attributes.root, browser_window_, rootX, rootY, x, y, &child)) return false;
  return *x >= 0 && *y >= 0 && *x < attributes.width && *y < attributes.height;
}

bool InputMonitorLinux::CapsLockOn() {
  XkbStateRec state;
  if (XkbGetState(AsDisplay(control_), XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & LockMask) != 0;
}

}  // namespace quorl_authoring_tool_shell
