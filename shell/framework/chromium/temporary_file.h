// A file the shell made for one request, removed when the last holder lets go
// (a handler that moved it elsewhere leaves nothing to remove).
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_TEMPORARY_FILE_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_TEMPORARY_FILE_H_

#include <unistd.h>

#include <string>
#include <utility>

namespace quorl_authoring_tool_shell::framework::chromium {

class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() { unlink(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_TEMPORARY_FILE_H_
