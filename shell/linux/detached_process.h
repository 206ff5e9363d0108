// Starting programs that outlive the shell's interest in them (the desktop's
// "open" action, preview browsers).
#ifndef QUORL_SHELL_LINUX_DETACHED_PROCESS_H_
#define QUORL_SHELL_LINUX_DETACHED_PROCESS_H_

#include <string>
#include <vector>

namespace quorl_authoring_tool_shell {

// Starts argv[0] (looked up on PATH when it holds no "/") with the given
// arguments in a new session, with no descriptors inherited beyond standard error
// (standard input and output are /dev/null). The child is reaped in the
// background. True when the program was started; false when argv is empty or the
// program could not be executed.
bool LaunchDetached(const std::vector<std::string>& argv);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_DETACHED_PROCESS_H_
