// Byte sources read in pieces: a ReadHandler is implemented by the shell (a
// file, a buffer); a StreamReader is what callers read from.
#ifndef QUORL_SHELL_FRAMEWORK_READ_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_READ_HANDLER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

// Same meaning as the C standard library's fread/fseek/ftell/feof.
class ReadHandler : public virtual RefCounted {
 public:
  // Reads up to n items of size bytes into ptr; returns the number of items read.
  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  // whence is SEEK_SET, SEEK_CUR or SEEK_END; 0 on success.
  virtual int Seek(int64_t offset, int whence) = 0;
  virtual int64_t Tell() = 0;
  // Non-zero at the end of the data.
  virtual int Eof() = 0;
  // True when reads may block (file or network), so callers keep them off the UI and IO threads.
  virtual bool MayBlock() = 0;
};

class StreamReader : public virtual RefCounted {
 public:
  // Reads through the handler; null for a null handler.
  static RefPtr<StreamReader> CreateForHandler(RefPtr<ReadHandler> handler);
  // Reads from its own copy of the bytes.
  static RefPtr<StreamReader> CreateForData(std::string data);

  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64_t offset, int whence) = 0;
  virtual int64_t Tell() = 0;
  virtual int Eof() = 0;
  virtual bool MayBlock() = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_READ_HANDLER_H_
