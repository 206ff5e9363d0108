/*
 * Formats a session start time into folder-name parts and builds the session output folder as
 * root, then date, then time.
 */
#include "shell/automation/session_time.h"

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

std::string FormatSessionTime(const std::tm& time, bool withDate, bool withTime) {
  // Fields are zero-padded and joined by underscores, with the month before the day; when neither
  // date nor time is asked for, the result is empty.
  const char* format = withDate ? (withTime ? "%m_%d_%Y_%H_%M_%S" : "%m_%d_%Y") : (withTime ? "%H_%M_%S" : nullptr);
  if (!format) return std::string();
  char text[51];
  const size_t length = std::strftime(text, sizeof(text), format, &time);
  // strftime returns 0 when the result would not fit the 51 bytes, which gives an empty string.
  return std::string(text, length);
}

std::string SessionOutputFolder(const std::string& outputRoot, const std::tm& start) {
  std::string folder = outputRoot + "/" + FormatSessionTime(start, true, false) + "/" + FormatSessionTime(start, false, true);
  core::ToPlatformSeparators(&folder);
  return folder;
}

}  // namespace quorl_authoring_tool_shell::automation
