// The main window's placement between runs: the 44-byte record kept in the
// preferences, built from the Qt window's state and rectangle, and read back
// into how the window opens.
#ifndef QUORL_SHELL_LINUX_PLACEMENT_RECORD_H_
#define QUORL_SHELL_LINUX_PLACEMENT_RECORD_H_

#include <QRect>
#include <Qt>

#include "shell/core/window_placement.h"

namespace quorl_authoring_tool_shell {

// Show commands of the record.
inline constexpr uint32_t kShowNormal = 1;
inline constexpr uint32_t kShowMinimized = 2;
inline constexpr uint32_t kShowMaximized = 3;

// The record of a window in `states` whose rectangle (screen coordinates, the
// maximised one while maximised) is windowRect.
core::WindowPlacement PlacementForWindow(Qt::WindowStates states, const QRect& windowRect);

struct WindowOpening {
  bool maximized = true;
  QRect normal;  // empty: the window manager's choice
};

// How the window opens after the record was stored: maximised or normal (a
// minimised window comes back normal) at the stored rectangle. False for a
// record whose length is wrong or whose rectangle is empty; the window then
// opens maximised.
bool OpeningFromPlacement(const core::WindowPlacement& record, WindowOpening* opening);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_PLACEMENT_RECORD_H_
