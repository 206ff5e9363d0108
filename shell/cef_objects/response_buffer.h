// The body of a JSON or text answer of the local API, handed to the browser in
// pieces of the size it asks for.
#ifndef QUORL_SHELL_CEF_OBJECTS_RESPONSE_BUFFER_H_
#define QUORL_SHELL_CEF_OBJECTS_RESPONSE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorl_authoring_tool_shell::cef_objects {

class ResponseBuffer {
 public:
  // Replaces the body (UTF-8 text or bytes) and rewinds the read offset.
  void SetText(std::string text);
  // Byte length of the body.
  int64_t Length() const { return static_cast<int64_t>(data_.size()); }
  const std::string& Text() const { return data_; }
  // Copies up to maxBytes unread bytes to dest and advances the offset. False
  // when maxBytes is not positive, the body is empty or everything was read.
  bool Read(void* dest, int maxBytes, int* bytesRead);

 private:
  std::string data_;
  size_t offset_ = 0;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_RESPONSE_BUFFER_H_
