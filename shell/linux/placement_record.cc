/*
 * Converts between the Qt window's state and rectangle and the stored placement record.
 * PlacementForWindow fills a record when the window's state is saved. OpeningFromPlacement checks
 * a stored record and turns it back into a WindowOpening, and it leaves the opening untouched when
 * it refuses the record.
 */
#include "shell/linux/placement_record.h"

namespace quorl_authoring_tool_shell {

namespace {
// Minimised show commands of the record's platform: minimised, minimise,
// minimised without activation.
bool IsMinimizedCommand(uint32_t command) { return command == kShowMinimized || command == 6 || command == 7; }
}  // namespace

core::WindowPlacement PlacementForWindow(Qt::WindowStates states, const QRect& windowRect) {
  core::WindowPlacement record{};
  record.length = core::kWindowPlacementSize;
  record.flags = 0;
  record.showCmd = (states & Qt::WindowMinimized)   ? kShowMinimized
                   : (states & Qt::WindowMaximized) ? kShowMaximized
                                                    : kShowNormal;
  // The minimised and maximised positions are set to -1. OpeningFromPlacement never reads them
  // back.
  record.minPositionX = -1;
  record.minPositionY = -1;
  record.maxPositionX = -1;
  record.maxPositionY = -1;
  record.normalLeft = windowRect.left();
  record.normalTop = windowRect.top();
  // The right and bottom edges are exclusive: left 100 with width 800 is stored as right 900, and
  // OpeningFromPlacement recovers the width as 900 - 100 = 800.
  record.normalRight = windowRect.left() + windowRect.width();
  record.normalBottom = windowRect.top() + windowRect.height();
  return record;
}

bool OpeningFromPlacement(const core::WindowPlacement& record, WindowOpening* opening) {
  if (opening == nullptr || record.length != core::kWindowPlacementSize) return false;
  // Rejects empty or inverted rectangles, such as right equal to left.
  if (record.normalRight <= record.normalLeft || record.normalBottom <= record.normalTop) return false;
  uint32_t command = record.showCmd;
  // A window saved while minimised reopens normal, so maximized stays false for it.
  if (IsMinimizedCommand(command)) command = kShowNormal;
  opening->maximized = command == kShowMaximized;
  opening->normal = QRect(record.normalLeft, record.normalTop, record.normalRight - record.normalLeft,
                          record.normalBottom - record.normalTop);
  return true;
}

}  // namespace quorl_authoring_tool_shell
