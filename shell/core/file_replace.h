// Changing files without leaving a half-written or lost file behind: new
// content is written to a temporary file beside its final name and moved there
// only when complete (PendingFile), whole-file replacement that keeps the
// file's identity (ReplaceFileContent), and renames that never replace an
// existing item.
#ifndef QUORL_SHELL_CORE_FILE_REPLACE_H_
#define QUORL_SHELL_CORE_FILE_REPLACE_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/core/file_io_types.h"

namespace quorl_authoring_tool_shell::file_io {

// A new file written under a hidden temporary name in a folder and given its
// final name by Commit. A pending file that is not committed is removed.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary file in the open folder (the descriptor must stay
  // open until Commit or Abandon) with mode, less the umask.
  bool CreateIn(int folderFd, mode_t mode);
  int fd() const { return fd_; }
  // Closes the file (flushed to disk first when flush is set) and renames it
  // to name in its folder: over an existing item when replaceExisting, else
  // failing when name exists. On failure the temporary file is removed.
  bool Commit(const std::string& name, bool replaceExisting, bool flush);
  // Closes and removes the temporary file.
  void Abandon();

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
};

struct ReplaceOptions {
  // False: fail when the path exists (even when it appears meanwhile).
  bool replaceExisting = true;
  // Permission bits of the result; default: those of the replaced file, or
  // 0666 less the umask for a new file.
  std::optional<mode_t> mode;
};

// Gives path (a link is followed: its target gets the content) the content
// that write(fd) produces, writing from the start of fd.
// - A file the user may not write (no write permission bit, or none for this
//   user) is refused, as a plain write would be.
// - Where it is safe the content goes to a flushed temporary file beside the
//   target, which takes the place of the old file only when complete; it gets
//   the old file's owner, group, permission bits and extended attributes
//   (access control lists included).
// - A file with other hard links, in a folder the user cannot write, or whose
//   owner, group or attributes the replacement could not keep is overwritten
//   in place instead, so that it stays the same file: the content is made
//   in an anonymous temporary file first, then copied over the file (space
//   reserved first, the rest cut off, flushed).
bool ReplaceFileContent(const std::string& path, const ReplaceOptions& options,
                        const std::function<bool(int fd)>& write);

// The pieces of content written one after the other; file pieces are copied
// in chunks. False when a piece cannot be read (before anything is written)
// or written.
bool WriteContent(int fd, const FileContent& content);

// rename(from, to) that fails when to exists. Returns 0 or an errno value
// (EEXIST when to exists).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// Writes all bytes; false on an error (a full disk included).
bool WriteFully(int fd, const char* data, size_t length);

// Copies the rest of the input to the output; false on an error.
bool CopyDescriptor(int input, int output);

// Opens a regular file for reading (never a folder, pipe or device, which
// could block or never end); -1 when it cannot.
int OpenRegularFileForReading(const std::string& path);

}  // namespace quorl_authoring_tool_shell::file_io

#endif  // QUORL_SHELL_CORE_FILE_REPLACE_H_
