/*
 * Holds one response body and hands it out in consecutive chunks. SetText rewinds the offset, and
 * each Read continues from where the last one stopped.
 */
#include "shell/cef_objects/response_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorl_authoring_tool_shell::cef_objects {

void ResponseBuffer::SetText(std::string text) {
  data_ = std::move(text);
  offset_ = 0;
}

bool ResponseBuffer::Read(void* dest, int maxBytes, int* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!dest || !bytesRead || maxBytes <= 0 || data_.empty() || offset_ >= data_.size()) return false;
  // For example, a 10-byte body read with maxBytes 4 gives 4, 4 and 2 bytes, and then false.
  size_t count = std::min(static_cast<size_t>(maxBytes), data_.size() - offset_);
  std::memcpy(dest, data_.data() + offset_, count);
  offset_ += count;
  *bytesRead = static_cast<int>(count);
  return true;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
