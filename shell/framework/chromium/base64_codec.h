// Base64 for protocol payloads (request bodies arrive encoded, answers leave encoded).
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_BASE64_CODEC_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_BASE64_CODEC_H_

#include <optional>
#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::framework::chromium {

std::string EncodeBase64(std::string_view bytes);
// Standard alphabet with padding; nullopt for malformed text.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_BASE64_CODEC_H_
