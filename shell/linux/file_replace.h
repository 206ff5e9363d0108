// Changing files without leaving a half-written or lost file behind: whole-file
// replacement through a flushed temporary file, and renames that never
// replace an existing item.
#ifndef QUORL_SHELL_LINUX_FILE_REPLACE_H_
#define QUORL_SHELL_LINUX_FILE_REPLACE_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace quorl_authoring_tool_shell {

// Writes the new content of path through write(fd) into a temporary file in
// the same folder, flushes it to disk and renames it over path, so a crash or
// a full disk leaves either the old or the new file, never a truncated one.
// A link is followed: its target gets the new content. A replaced file keeps
// its permission bits (and owner, where allowed) unless mode is given; a new
// file gets mode (default 0666), less the umask. With replaceExisting false
// the call fails when path exists, even if it appears meanwhile.
bool ReplaceFileContent(const std::string& path, bool replaceExisting, std::optional<mode_t> mode,
                        const std::function<bool(int fd)>& write);

// rename(from, to) that fails when to exists. Returns 0 or an errno value
// (EEXIST when to exists).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// Writes all bytes; false on an error (a full disk included).
bool WriteFully(int fd, const char* data, size_t length);

// Copies the rest of the input to the output; false on an error.
bool CopyDescriptor(int input, int output);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_FILE_REPLACE_H_
