/*
 * Sends mouse events to the host of the client's main browser and keeps the shared current mouse
 * position and held-button flags up to date through the Set/Get helpers. MoveMouseTo is the common
 * move path: the click, move and wheel actions call it when their target differs from the stored
 * position, and it pauses through the caller's Wait. A click resolves its point from a control id,
 * from the (-2, -2) marker or from its own coordinates, then sends the button event and records
 * which button is held, so later moves carry that button's flag.
 */
#include "shell/automation/mouse_actions.h"

#include <algorithm>
#include <cmath>

#include "shell/automation/automation_log.h"
#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

constexpr int kMaxMoveSteps = 8;
constexpr int kPauseAfterMoveStepMs = 50;
constexpr int kPauseAfterMoveMs = 200;
constexpr int kPauseAfterReleaseMoveMs = 200;
constexpr int kPauseAfterButtonMs = 500;
constexpr int kPauseAfterWheelMs = 20;

// Gives the modifier flag that marks a button as held; a value outside the three cases gives 0.
uint32_t ButtonFlag(framework::MouseButtonType button) {
  switch (button) {
    case framework::MBT_LEFT: return framework::EVENTFLAG_LEFT_MOUSE_BUTTON;
    case framework::MBT_MIDDLE: return framework::EVENTFLAG_MIDDLE_MOUSE_BUTTON;
    case framework::MBT_RIGHT: return framework::EVENTFLAG_RIGHT_MOUSE_BUTTON;
  }
  return 0;
}

// Both coordinates must be the marker; only (-2, -2) means the current position.
bool IsCurrentPositionMarker(const framework::MouseEvent& event) {
  return event.x == kCurrentPosition && event.y == kCurrentPosition;
}

bool SamePoint(framework::Point point, MousePosition position) {
  return point.x == position.x && point.y == position.y;
}

}  // namespace

bool MoveMouseTo(const ClientRef& client, framework::Point point, uint32_t modifiers, BrowserActionBase& pacer) {
  framework::RefPtr<framework::BrowserHost> host;
  if (client) {
    if (framework::RefPtr<framework::Browser> browser = client->GetMainBrowser()) host = browser->GetHost();
  }
  if (!host) return false;
  framework::MouseEvent event;
  // The held-button flags go into every move, so a move between a press and its release reaches
  // the page as a drag.
  event.modifiers = modifiers | GetHeldMouseButtons();
  const MousePosition current = GetCurrentMousePosition();
  const double dx = static_cast<double>(point.x) - current.x;
  const double dy = static_cast<double>(point.y) - current.y;
  // The distance is truncated: from (0, 0) to (3, 4) it is 5, so steps is 5 and moves go to (1,
  // 1), (1, 2), (2, 2), (2, 3) before the final (3, 4).
  const double distance = std::trunc(std::sqrt(dx * dx + dy * dy));
  // With an unknown position, or a target at most 1 pixel away, only the final move below is sent.
  if (current.IsKnown() && distance > 1) {
    // A user's pointer passes through the points between: pages see a drag.
    const int steps = static_cast<int>(std::min<double>(distance, kMaxMoveSteps));
    for (int i = 1; i < steps; ++i) {
      const double fraction = static_cast<double>(i) / steps;
      event.x = current.x + static_cast<int>(std::trunc(fraction * dx + 0.5));
      event.y = current.y + static_cast<int>(std::trunc(fraction * dy + 0.5));
      host->SendMouseMoveEvent(event, false);
      pacer.Wait(kPauseAfterMoveStepMs);
    }
  }
  event.x = point.x;
  event.y = point.y;
  host->SendMouseMoveEvent(event, false);
  // The stored position changes only here, after the final move has been sent.
  SetCurrentMousePosition(MousePosition{point.x, point.y});
  pacer.Wait(kPauseAfterMoveMs);
  return true;
}

// ---- MouseClickAction --------------------------------------------------------

MouseClickAction::MouseClickAction(int x, int y, uint32_t modifiers, framework::MouseButtonType button, bool release,
                                   int clickCount)
    : ControlLookupAction(std::string(), -1, -1),
      button_(button),
      release_(release),
      click_count_(clickCount) {
  event_.x = x;
  event_.y = y;
  event_.modifiers = modifiers;
}

MouseClickAction::MouseClickAction(const std::string& controlId, int xOffset, int yOffset, uint32_t modifiers,
                                   framework::MouseButtonType button, bool release, int clickCount)
    : ControlLookupAction(controlId, xOffset, yOffset),
      button_(button),
      release_(release),
      click_count_(clickCount) {
  event_.modifiers = modifiers;
}

bool MouseClickAction::Execute(ClientRef client) {
  framework::RefPtr<framework::BrowserHost> host = GetHost(client);
  if (!host) return false;
  // The action's own coordinates are used unless a control id is set or they are the
  // current-position marker.
  framework::Point point{event_.x, event_.y};
  if (!controlId().empty()) {
    if (!LookupPoint(client, &point)) return false;
  } else if (IsCurrentPositionMarker(event_)) {
    const MousePosition current = GetCurrentMousePosition();
    if (!current.IsKnown()) {
      AUTOMATION_LOG(ERROR)
          << "Cannot mouse up at current mouse position. The current mouse position has not been initialized.";
      return false;
    }
    point = framework::Point{current.x, current.y};
  }
  // With SetMoveFirst(false) the event goes straight to the point with no move before it; a
  // release still runs the move further below.
  if (move_first_ && !SamePoint(point, GetCurrentMousePosition())) {
    if (!MoveMouseTo(client, point, event_.modifiers, *this)) return false;
  }
  framework::MouseEvent event = event_;
  event.x = point.x;
  event.y = point.y;
  // A press carries its own button flag in the modifiers; a release sends only the given
  // modifiers.
  if (!release_) event.modifiers |= ButtonFlag(button_);
  host->SendMouseClickEvent(event, button_, release_, click_count_);
  SetCurrentMousePosition(MousePosition{point.x, point.y});
  // A press stores only this button's flag, replacing any other; a release clears all of them.
  SetHeldMouseButtons(release_ ? 0 : ButtonFlag(button_));
  if (release_) {
    // The position was just stored as this point, so this sends one move at the same point, now
    // without button flags, and then pauses.
    if (!MoveMouseTo(client, point, event_.modifiers, *this)) return false;
    Wait(kPauseAfterReleaseMoveMs);
  }
  Wait(kPauseAfterButtonMs);
  return true;
}

// ---- MouseMoveAction ---------------------------------------------------------

MouseMoveAction::MouseMoveAction(int x, int y, uint32_t modifiers, bool relative)
    : ControlLookupAction(std::string(), -1, -1, -1, 0, 0), relative_(relative) {
  event_.x = x;
  event_.y = y;
  event_.modifiers = modifiers;
}

MouseMoveAction::MouseMoveAction(const std::string& controlId, int xOffset, int yOffset, uint32_t modifiers)
    : ControlLookupAction(controlId, xOffset, yOffset), relative_(false) {
  event_.modifiers = modifiers;
}

bool MouseMoveAction::Execute(ClientRef client) {
  // The host is only checked here; MoveMouseTo fetches its own.
  if (!GetHost(client)) return false;
  const MousePosition current = GetCurrentMousePosition();
  // A relative move needs a known position to add its offsets to.
  if (relative_ && !current.IsKnown()) {
    AUTOMATION_LOG(ERROR) << "The first mouse move cannot be relative.";
    return false;
  }
  framework::Point point{event_.x, event_.y};
  if (!controlId().empty()) {
    if (!LookupPoint(client, &point)) return false;
  }
  // At (100, 50), a relative move of (-10, 20) goes to (90, 70); the control-id constructor always
  // sets relative_ to false.
  if (relative_) {
    point.x += current.x;
    point.y += current.y;
  }
  return MoveMouseTo(client, point, event_.modifiers, *this);
}

// ---- MouseWheelAction --------------------------------------------------------

MouseWheelAction::MouseWheelAction(int x, int y, uint32_t modifiers, int deltaX, int deltaY)
    : delta_x_(deltaX), delta_y_(deltaY) {
  event_.x = x;
  event_.y = y;
  event_.modifiers = modifiers;
}

bool MouseWheelAction::Execute(ClientRef client) {
  framework::RefPtr<framework::BrowserHost> host = GetHost(client);
  if (!host) return false;
  framework::Point point{event_.x, event_.y};
  const MousePosition current = GetCurrentMousePosition();
  // The wheel has no control form, so only the marker or its own coordinates give the point.
  if (IsCurrentPositionMarker(event_)) {
    if (!current.IsKnown()) {
      AUTOMATION_LOG(ERROR)
          << "Cannot MouseWheel at current mouse position. The current mouse position has not been initialized.";
      return false;
    }
    point = framework::Point{current.x, current.y};
  }
  // Unlike a click, the wheel has no switch to turn the move off: any other point is moved to
  // first.
  if (!SamePoint(point, current)) {
    if (!MoveMouseTo(client, point, event_.modifiers, *this)) return false;
  }
  framework::MouseEvent event = event_;
  event.x = point.x;
  event.y = point.y;
  host->SendMouseWheelEvent(event, delta_x_, delta_y_);
  SetCurrentMousePosition(MousePosition{point.x, point.y});
  Wait(kPauseAfterWheelMs);
  return true;
}

}  // namespace quorl_authoring_tool_shell::automation
