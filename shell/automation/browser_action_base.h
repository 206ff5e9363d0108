// The smallest steps of playback: wait, send one key event, press or release a
// mouse button, move the mouse, turn the wheel. Commands own lists of them and
// run them in order on the playback thread.
//
// The process keeps one notion of where the mouse is and which button is held,
// so that relative moves, clicks at the current position and drags work across
// commands and scripts.
#ifndef QUORL_SHELL_AUTOMATION_BROWSER_ACTION_BASE_H_
#define QUORL_SHELL_AUTOMATION_BROWSER_ACTION_BASE_H_

#include <cstdint>

#include "shell/framework/browser_host.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::cef_objects {
class QuorlCefClient;
}

namespace quorl_authoring_tool_shell::automation {

using ClientRef = framework::RefPtr<cef_objects::QuorlCefClient>;

class BrowserActionBase {
 public:
  BrowserActionBase() = default;
  virtual ~BrowserActionBase() = default;
  BrowserActionBase(const BrowserActionBase&) = delete;
  BrowserActionBase& operator=(const BrowserActionBase&) = delete;

  // Performs the step against the main browser of `client`; false on failure.
  virtual bool Execute(ClientRef client) = 0;
  // A plain sleep of the calling thread; every pause of an action goes
  // through it.
  virtual void Wait(int milliseconds);

 protected:
  // The main browser's host of the client; null (no log line) without one.
  static framework::RefPtr<framework::BrowserHost> GetHost(const ClientRef& client);
};

// Process-wide mouse state. (-1, -1) is an unknown position.
struct MousePosition {
  int x = -1;
  int y = -1;
  bool IsKnown() const { return x != -1 && y != -1; }
  bool operator==(const MousePosition&) const = default;
};
MousePosition GetCurrentMousePosition();
void SetCurrentMousePosition(MousePosition position);
// The event flag of the button last pressed (16 left, 32 middle, 64 right); 0
// after any release.
uint32_t GetHeldMouseButtons();
void SetHeldMouseButtons(uint32_t flags);

// Waits the given time.
class SleepAction : public BrowserActionBase {
 public:
  explicit SleepAction(int milliseconds) : duration_(milliseconds) {}
  bool Execute(ClientRef client) override;
  int duration() const { return duration_; }

 private:
  int duration_;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_BROWSER_ACTION_BASE_H_
