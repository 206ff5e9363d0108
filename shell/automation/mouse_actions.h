// Mouse steps sent to the main browser: a button press or release, a move
// (interpolated in up to 8 steps from the current position), a wheel turn.
// A point of (-2, -2) means the current mouse position.
#ifndef QUORL_SHELL_AUTOMATION_MOUSE_ACTIONS_H_
#define QUORL_SHELL_AUTOMATION_MOUSE_ACTIONS_H_

#include <string>

#include "shell/automation/control_lookup_action.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::automation {

// The point standing for the current mouse position.
inline constexpr int kCurrentPosition = -2;

class MouseClickAction : public ControlLookupAction {
 public:
  // At coordinates.
  MouseClickAction(int x, int y, uint32_t modifiers, framework::MouseButtonType button, bool release,
                   int clickCount);
  // At the point of a control (offsets -1 = centre).
  MouseClickAction(const std::string& controlId, int xOffset, int yOffset, uint32_t modifiers,
                   framework::MouseButtonType button, bool release, int clickCount);

  bool Execute(ClientRef client) override;

  // Whether the mouse is moved to the point first when it is elsewhere (set by
  // both constructors).
  void SetMoveFirst(bool moveFirst) { move_first_ = moveFirst; }
  bool moveFirst() const { return move_first_; }
  const framework::MouseEvent& event() const { return event_; }
  framework::MouseButtonType button() const { return button_; }
  bool release() const { return release_; }
  int clickCount() const { return click_count_; }

 private:
  framework::MouseEvent event_;
  framework::MouseButtonType button_;
  bool release_;
  int click_count_;
  bool move_first_ = true;
};

class MouseMoveAction : public ControlLookupAction {
 public:
  // To coordinates, or by them from the current position when relative.
  MouseMoveAction(int x, int y, uint32_t modifiers, bool relative);
  // To the point of a control.
  MouseMoveAction(const std::string& controlId, int xOffset, int yOffset, uint32_t modifiers);

  bool Execute(ClientRef client) override;

  const framework::MouseEvent& event() const { return event_; }
  bool relative() const { return relative_; }

 private:
  framework::MouseEvent event_;
  bool relative_;
};

class MouseWheelAction : public BrowserActionBase {
 public:
  // Positive delta y: the wheel turned away from the user (content scrolls up);
  // 120 is one notch.
  MouseWheelAction(int x, int y, uint32_t modifiers, int deltaX, int deltaY);

  bool Execute(ClientRef client) override;

  const framework::MouseEvent& event() const { return event_; }
  int deltaX() const { return delta_x_; }
  int deltaY() const { return delta_y_; }

 private:
  framework::MouseEvent event_;
  int delta_x_;
  int delta_y_;
};

// Moves the mouse to `point` as a user would (interpolated from the current
// position, held button flags added); the pauses go through pacer.Wait.
bool MoveMouseTo(const ClientRef& client, framework::Point point, uint32_t modifiers, BrowserActionBase& pacer);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_MOUSE_ACTIONS_H_
