// A start that cannot go on tells the user: one line on stderr, a FATAL log
// line when logging runs, and a message box when an X display is there. The
// caller then returns the exit code.
#ifndef QUORL_SHELL_LINUX_START_FAILURE_H_
#define QUORL_SHELL_LINUX_START_FAILURE_H_

#include <string>

namespace quorl_authoring_tool_shell {

// Exit code of a start that failed for a reason other than Chromium.
inline constexpr int kExitStartFailed = 1;
// Exit code of a command line the program does not understand.
inline constexpr int kExitUsage = 64;

// Reports |message| (one sentence, shown as it is) and returns |exitCode|.
// The message box waits for the user; it needs no QApplication beforehand.
int ReportStartFailure(int exitCode, const std::string& message);

// Whether |folder| takes a new file with some content (a read-only or full
// file system does not); *problem gets the system's reason when not.
bool FolderTakesWrites(const std::string& folder, std::string* problem);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_START_FAILURE_H_
