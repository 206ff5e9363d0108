// The 44-byte window placement record kept in the preferences: the main
// window's show state and its normal (restored) rectangle.
#ifndef QUORL_SHELL_CORE_WINDOW_PLACEMENT_H_
#define QUORL_SHELL_CORE_WINDOW_PLACEMENT_H_

#include <cstdint>

namespace quorl_authoring_tool_shell::core {

struct WindowPlacement {
  // Size of the record in bytes; always kWindowPlacementSize.
  uint32_t length;
  uint32_t flags;
  // 1 normal, 2 minimised, 3 maximised.
  uint32_t showCmd;
  int32_t minPositionX;
  int32_t minPositionY;
  int32_t maxPositionX;
  int32_t maxPositionY;
  int32_t normalLeft;
  int32_t normalTop;
  int32_t normalRight;
  int32_t normalBottom;
};

inline constexpr uint32_t kWindowPlacementSize = 44;
static_assert(sizeof(WindowPlacement) == kWindowPlacementSize, "the stored record is 44 bytes");

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_WINDOW_PLACEMENT_H_
