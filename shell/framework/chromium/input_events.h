// Key and mouse events of the framework turned into Input.dispatch* parameters.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_INPUT_EVENTS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_INPUT_EVENTS_H_

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// Event flags to the protocol's modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
int ToProtocolModifiers(uint32_t event_flags);
// Held mouse buttons as the protocol's "buttons" bit set: left 1, right 2, middle 4.
int ToProtocolButtons(uint32_t event_flags);

// Parameters of Input.dispatchKeyEvent.
Json::Value KeyEventParams(const KeyEvent& event);
Json::Value MouseClickParams(const MouseEvent& event, MouseButtonType button, bool mouse_up,
                             int click_count);
Json::Value MouseMoveParams(const MouseEvent& event);
// Wheel deltas as the framework gives them (positive: away from the user, i.e.
// up or left) become the page's scroll deltas (positive: down or right).
Json::Value MouseWheelParams(const MouseEvent& event, int delta_x, int delta_y);

// Parameters of Input.dispatchDragEvent ("dragEnter", "dragOver", "drop",
// "dragCancel") for a drag of local files.
Json::Value DragEventParams(const std::string& type, const MouseEvent& event,
                            const std::vector<std::string>& files, uint32_t allowed_operations);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_INPUT_EVENTS_H_
