#include "shell/cef_objects/file_read_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorl_authoring_tool_shell::cef_objects {

FileReadHandler::~FileReadHandler() {
  core::CriticalSectionHolder hold(lock_);
  if (file_) std::fclose(file_);
}

bool FileReadHandler::Open(const std::string& path) {
  if (path.empty()) return false;
  core::CriticalSectionHolder hold(lock_);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // Only regular files: a folder cannot be read, and a pipe or device could
  // block the reader or never end.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info{};
  std::FILE* file = nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0 ||
      !(file = fdopen(fd, "rb"))) {
    close(fd);
    return false;
  }
  file_ = file;
  return true;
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
  if (!handler->Open(path)) return nullptr;
  return framework::StreamReader::CreateForHandler(handler);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
