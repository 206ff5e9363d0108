// Small helpers of the start-up sequence.
#ifndef QUORL_SHELL_CORE_APP_UTILITIES_H_
#define QUORL_SHELL_CORE_APP_UTILITIES_H_

namespace quorl_authoring_tool_shell::core {

// A TCP port that is free on the loopback interface right now (bind port 0,
// read it back, close); -1 when none can be had.
int FindFreeTcpPort();

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_APP_UTILITIES_H_
