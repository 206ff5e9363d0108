// The texts a playback session is named by: its start date and time as they
// appear in the session's output folder and in the session variables.
#ifndef QUORL_SHELL_AUTOMATION_SESSION_TIME_H_
#define QUORL_SHELL_AUTOMATION_SESSION_TIME_H_

#include <ctime>
#include <string>

namespace quorl_authoring_tool_shell::automation {

// "%m_%d_%Y" with the date, "%H_%M_%S" with the time, both joined by "_";
// empty with neither.
std::string FormatSessionTime(const std::tm& time, bool withDate, bool withTime);

// outputRoot + "/" + date + "/" + time of the start.
std::string SessionOutputFolder(const std::string& outputRoot, const std::tm& start);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SESSION_TIME_H_
