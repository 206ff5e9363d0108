// A read handler over a local file, opened in byte mode; every operation on the
// file is serialised by the handler's own lock. CreateFileStream wraps one in a
// stream reader for streaming a file's bytes.
#ifndef QUORL_SHELL_CEF_OBJECTS_FILE_READ_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_FILE_READ_HANDLER_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/core/synchronization.h"
#include "shell/framework/read_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

class FileReadHandler : public framework::ReadHandler {
 public:
  FileReadHandler() = default;

  // Opens the file for reading; false for an empty path, a folder, or a file
  // that cannot be opened (errno tells why). A file opened before is closed
  // first.
  bool Open(const std::string& path);
  // The size of the open file; -1 when none is open.
  int64_t Size();

  // The C library's semantics; 0 (or -1) when no file is open.
  size_t Read(void* ptr, size_t size, size_t n) override;
  int Seek(int64_t offset, int whence) override;
  int64_t Tell() override;
  int Eof() override;
  bool MayBlock() override { return true; }

 protected:
  ~FileReadHandler() override;

 private:
  core::CriticalSection lock_;
  std::FILE* file_ = nullptr;
};

// A stream reader over the file; null when it cannot be opened.
framework::RefPtr<framework::StreamReader> CreateFileStream(const std::string& path);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_FILE_READ_HANDLER_H_
