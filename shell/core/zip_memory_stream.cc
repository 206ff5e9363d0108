/*
 * Serves the ZIP library's 64-bit file callbacks from one byte vector. The constructor fills the
 * table with static callbacks and stores this object as their opaque pointer; each callback casts
 * it back and works on the shared bytes_, position_ and error_. Open resets the position and error
 * and, in create mode, empties the vector; reads and seeks stay within the current size while
 * writes extend it.
 */
#include "shell/core/zip_memory_stream.h"

#include <cstring>
#include <limits>
#include <new>

namespace quorl_authoring_tool_shell::file_io {

ZipMemoryStream::ZipMemoryStream(std::vector<uint8_t>* bytes) : bytes_(bytes) {
  functions_.zopen64_file = &ZipMemoryStream::Open;
  functions_.zread_file = &ZipMemoryStream::Read;
  functions_.zwrite_file = &ZipMemoryStream::Write;
  functions_.ztell64_file = &ZipMemoryStream::Tell;
  functions_.zseek64_file = &ZipMemoryStream::Seek;
  functions_.zclose_file = &ZipMemoryStream::Close;
  functions_.zerror_file = &ZipMemoryStream::Error;
  functions_.opaque = this;
}

voidpf ZipMemoryStream::Open(voidpf opaque, const void*, int mode) {
  auto* self = static_cast<ZipMemoryStream*>(opaque);
  if (!self->bytes_) return nullptr;
  if (mode & ZLIB_FILEFUNC_MODE_CREATE) self->bytes_->clear();  // keeps the capacity
  self->position_ = 0;
  self->error_ = false;
  // This object doubles as the stream handle the library passes back; the callbacks use opaque
  // instead.
  return self;
}

uLong ZipMemoryStream::Read(voidpf opaque, voidpf, void* buffer, uLong size) {
  auto* self = static_cast<ZipMemoryStream*>(opaque);
  uint64_t length = self->bytes_->size();
  if (self->position_ >= length) return 0;
  uint64_t available = length - self->position_;
  // With 100 bytes, position 90 and a request of 64, ten bytes are copied.
  uLong count = available < size ? static_cast<uLong>(available) : size;
  std::memcpy(buffer, self->bytes_->data() + self->position_, count);
  self->position_ += count;
  return count;
}

uLong ZipMemoryStream::Write(voidpf opaque, voidpf, const void* buffer, uLong size) {
  auto* self = static_cast<ZipMemoryStream*>(opaque);
  uint64_t end = self->position_ + size;
  // Refuses a position plus size that wraps or exceeds what the vector can hold; error_ then stays
  // set until the next Open.
  if (end < self->position_ || end > self->bytes_->max_size()) {
    self->error_ = true;
    return 0;
  }
  try {
    // Writing before the end overwrites in place; only a write past the end grows the vector.
    if (end > self->bytes_->size()) self->bytes_->resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    self->error_ = true;
    return 0;
  }
  std::memcpy(self->bytes_->data() + self->position_, buffer, size);
  self->position_ = end;
  return size;
}

ZPOS64_T ZipMemoryStream::Tell(voidpf opaque, voidpf) {
  return static_cast<ZipMemoryStream*>(opaque)->position_;
}

long ZipMemoryStream::Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  auto* self = static_cast<ZipMemoryStream*>(opaque);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = self->position_; break;
    case ZLIB_FILEFUNC_SEEK_END: base = self->bytes_->size(); break;
    default: return -1;
  }
  uint64_t target = base + offset;
  // Positions beyond the image are refused; the library never needs them.
  if (target < base || target > self->bytes_->size()) return -1;
  self->position_ = target;
  return 0;
}

// Nothing to release: the vector keeps the image after the archive is closed.
int ZipMemoryStream::Close(voidpf, voidpf) { return 0; }

int ZipMemoryStream::Error(voidpf opaque, voidpf) {
  return static_cast<ZipMemoryStream*>(opaque)->error_ ? 1 : 0;
}

}  // namespace quorl_authoring_tool_shell::file_io
