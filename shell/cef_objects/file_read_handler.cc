#include "shell/cef_objects/file_read_handler.h"

#include <sys/stat.h>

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
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // A folder opens on this platform but cannot be read: refuse it as a file.
  struct stat info{};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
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
