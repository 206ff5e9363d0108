/*
 * Implements both directions of the path text form. PathToApiText walks the path one sequence at a
 * time. It copies ASCII and complete valid UTF-8 sequences, maps each of the three bytes of a real
 * U+EF80–U+EFFF character, and maps any other byte on its own. ApiTextToPath turns each mapped
 * character back into its byte. Both return their input unchanged when it has no 0xEE byte, since
 * every mapped character starts with that byte.
 */
#include "shell/cef_objects/api_path_text.h"

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

constexpr char32_t kMappedBase = 0xEF00;
// The UTF-8 lead and second bytes of U+EF80-U+EFFF.
constexpr unsigned char kMappedLead = 0xEE;
constexpr unsigned char kMappedSecondLow = 0xBE;
constexpr unsigned char kMappedSecondHigh = 0xBF;

// The length of the UTF-8 sequence a lead byte starts (1 for ASCII and for
// bytes that start none).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

void AppendMappedByte(unsigned char byte, std::string* out) {
  // Example: byte 0xE9 becomes U+EFE9, written as EE BF A9.
  const char32_t mapped = kMappedBase + byte;  // three UTF-8 bytes
  out->push_back(static_cast<char>(0xE0 | (mapped >> 12)));
  out->push_back(static_cast<char>(0x80 | ((mapped >> 6) & 0x3F)));
  out->push_back(static_cast<char>(0x80 | (mapped & 0x3F)));
}

bool IsMappedCharacter(std::string_view text, size_t pos) {
  if (pos + 3 > text.size()) return false;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  return byte(0) == kMappedLead && byte(1) >= kMappedSecondLow && byte(1) <= kMappedSecondHigh &&
         (byte(2) & 0xC0) == 0x80;
}

}  // namespace

std::string PathToApiText(std::string_view path) {
  if (core::IsValidUtf8(path) && path.find(static_cast<char>(kMappedLead)) == std::string_view::npos) {
    return std::string(path);
  }
  std::string out;
  out.reserve(path.size() + 8);
  for (size_t pos = 0; pos < path.size();) {
    const unsigned char lead = static_cast<unsigned char>(path[pos]);
    const size_t length = SequenceLength(lead);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++pos;
    } else if (pos + length <= path.size() && length > 1 && core::IsValidUtf8(path.substr(pos, length))) {
      if (IsMappedCharacter(path, pos)) {
        // Example: U+EF80 (EE BE 80) becomes U+EFEE, U+EFBE and U+EF80, nine bytes that decode
        // back to EE, BE, 80.
        for (size_t i = 0; i < 3; ++i) AppendMappedByte(static_cast<unsigned char>(path[pos + i]), &out);
      } else {
        out.append(path.substr(pos, length));
      }
      pos += length;
    } else {
      // Continuation bytes and truncated or invalid sequences land here one byte at a time; the
      // bytes after a bad lead are then examined on their own.
      AppendMappedByte(lead, &out);
      ++pos;
    }
  }
  return out;
}

std::string ApiTextToPath(std::string_view text) {
  if (!core::IsValidUtf8(text) || text.find(static_cast<char>(kMappedLead)) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    if (IsMappedCharacter(text, pos)) {
      const unsigned char second = static_cast<unsigned char>(text[pos + 1]);
      const unsigned char third = static_cast<unsigned char>(text[pos + 2]);
      // The second and third bytes give the low 12 bits, and 0xE000 restores the bits of the 0xEE
      // lead; subtracting kMappedBase leaves the byte. Example: EE BF A9 gives 0xEFE9, then 0xE9.
      const char32_t character = (static_cast<char32_t>(second & 0x3F) << 6) | (third & 0x3F) | 0xE000;
      out.push_back(static_cast<char>(character - kMappedBase));
      pos += 3;
    } else {
      out.push_back(text[pos]);
      ++pos;
    }
  }
  return out;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
