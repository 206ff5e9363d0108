// Standard Base64 (RFC 4648 alphabet, "=" padding).
#ifndef QUORL_SHELL_FRAMEWORK_BASE64_H_
#define QUORL_SHELL_FRAMEWORK_BASE64_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::framework {

std::string Base64Encode(const void* data, size_t size);
inline std::string Base64Encode(std::string_view data) { return Base64Encode(data.data(), data.size()); }

// Strict: false (out unchanged) for characters outside the alphabet, bad
// padding or a length that is not a multiple of 4. Whitespace is not allowed.
bool Base64Decode(std::string_view text, std::string* out);

// The value (0-63) of one digit of the alphabet; -1 for any other character.
int Base64DigitValue(char c);

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_BASE64_H_
