// The log files are UTF-16LE; many text viewers show them as binary. The
// developer toolbar's log button opens a UTF-8 copy instead.
#ifndef QUORL_SHELL_LINUX_LOG_TEXT_COPY_H_
#define QUORL_SHELL_LINUX_LOG_TEXT_COPY_H_

#include <string>

namespace quorl_authoring_tool_shell {

// Writes the UTF-16LE log at |logPath| (with or without its byte-order mark)
// as UTF-8 to |textPath|, replacing it atomically. A last odd byte is dropped.
bool WriteUtf8CopyOfLog(const std::string& logPath, const std::string& textPath);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_LOG_TEXT_COPY_H_
