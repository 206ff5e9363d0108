/*
 * Builds stream readers of two kinds: one that forwards each call to a ReadHandler, and one that
 * serves an in-memory string with fread/fseek-like results. The two factory functions at the end
 * are the only way to create them. The data reader keeps its position and end-of-file flag under a
 * mutex, so calls from different threads see one consistent cursor.
 */
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "shell/framework/read_handler.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

// Adds no state of its own: results, blocking and threading are whatever the wrapped handler
// gives.
class HandlerStreamReader : public StreamReader {
 public:
  explicit HandlerStreamReader(RefPtr<ReadHandler> handler) : handler_(std::move(handler)) {}
  size_t Read(void* ptr, size_t size, size_t n) override { return handler_->Read(ptr, size, n); }
  int Seek(int64_t offset, int whence) override { return handler_->Seek(offset, whence); }
  int64_t Tell() override { return handler_->Tell(); }
  int Eof() override { return handler_->Eof(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  RefPtr<ReadHandler> handler_;
};

class DataStreamReader : public StreamReader {
 public:
  explicit DataStreamReader(std::string data) : data_(std::move(data)) {}

  size_t Read(void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ptr || size == 0 || n == 0) return 0;
    // Only whole items are copied. Example: 10 bytes at position 0 with size 4 and n 3 gives
    // available 2, copies 8 bytes, moves to 8, sets eof because 2 < 3, and returns 2.
    size_t available = (data_.size() - position_) / size;
    size_t items = n < available ? n : available;
    std::memcpy(ptr, data_.data() + position_, items * size);
    position_ += items * size;
    if (items < n) eof_ = true;
    return items;
  }

  int Seek(int64_t offset, int whence) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t base = 0;
    switch (whence) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<int64_t>(position_); break;
      case SEEK_END: base = static_cast<int64_t>(data_.size()); break;
      default: return -1;
    }
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) return -1;
    int64_t target = base + offset;
    // The target may equal data_.size() (the end) but not go past it; a successful seek clears the
    // eof flag set by a short read.
    if (target < 0 || target > static_cast<int64_t>(data_.size())) return -1;
    position_ = static_cast<size_t>(target);
    eof_ = false;
    return 0;
  }

  int64_t Tell() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64_t>(position_);
  }

  int Eof() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return eof_ ? 1 : 0;
  }

  bool MayBlock() override { return false; }

 private:
  std::mutex mutex_;
  std::string data_;
  size_t position_ = 0;
  bool eof_ = false;
};

}  // namespace

RefPtr<StreamReader> StreamReader::CreateForHandler(RefPtr<ReadHandler> handler) {
  // A null handler yields a null reader instead of a wrapper.
  if (!handler) return nullptr;
  return RefPtr<StreamReader>(new HandlerStreamReader(std::move(handler)));
}

RefPtr<StreamReader> StreamReader::CreateForData(std::string data) {
  return RefPtr<StreamReader>(new DataStreamReader(std::move(data)));
}

}  // namespace quorl_authoring_tool_shell::framework
