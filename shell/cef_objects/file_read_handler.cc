/*
 * Wraps one C stdio stream over a regular file as a framework read handler. Open sets the stream,
 * and the C-library-style calls read through it. lock_ guards file_ in every method, including the
 * destructor, so calls from different threads never interleave.
 */
#include "shell/cef_objects/file_read_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include "shell/core/file_replace.h"

namespace quorl_authoring_tool_shell::cef_objects {

FileReadHandler::~FileReadHandler() {
  core::CriticalSectionHolder hold(lock_);
  if (file_) std::fclose(file_);
}

bool FileReadHandler::Open(const std::string& path) {
  if (path.empty()) return false;
  core::CriticalSectionHolder hold(lock_);
  // Reopening drops the earlier file first, so a failed Open leaves no file open.
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // Only regular files: a folder cannot be read, and a pipe or device could
  // block the reader or never end.
  int fd = file_io::OpenRegularFileForReading(path);
  if (fd < 0) return false;
  std::FILE* file = fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns the descriptor; if it fails, the descriptor must be
  // closed here.
  if (!file) {
    close(fd);
    return false;
  }
  file_ = file;
  return true;
}

int64_t FileReadHandler::Size() {
  core::CriticalSectionHolder hold(lock_);
  struct stat info{};
  // The size comes from the open descriptor, not from the path.
  if (!file_ || fstat(fileno(file_), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

size_t FileReadHandler::Read(void* ptr, size_t size, size_t n) {
  core::CriticalSectionHolder hold(lock_);
  if (!file_ || !ptr || size == 0 || n == 0) return 0;
  return std::fread(ptr, size, n, file_);
}

int FileReadHandler::Seek(int64_t offset, int whence) {
  core::CriticalSectionHolder hold(lock_);
  if (!file_) return -1;
  return fseeko(file_, static_cast<off_t>(offset), whence);
}

int64_t FileReadHandler::Tell() {
  core::CriticalSectionHolder hold(lock_);
  if (!file_) return -1;
  return static_cast<int64_t>(ftello(file_));
}

int FileReadHandler::Eof() {
  core::CriticalSectionHolder hold(lock_);
  if (!file_) return -1;
  return std::feof(file_);
}

framework::RefPtr<framework::StreamReader> CreateFileStream(const std::string& path) {
  framework::RefPtr<FileReadHandler> handler(new FileReadHandler());
  // A path that cannot be opened yields null rather than an empty stream.
  if (!handler->Open(path)) return nullptr;
  return framework::StreamReader::CreateForHandler(handler);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
