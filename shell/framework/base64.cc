/*
 * Encodes and decodes standard padded Base64 with a 64-character table and its reverse in
 * Base64DigitValue. Encoding packs each 3 bytes into 24 bits and emits four 6-bit digits. Decoding
 * rebuilds the 24 bits from four digits and keeps one to three bytes, depending on the padding.
 */
#include "shell/framework/base64.h"

#include <cstdint>

namespace quorl_authoring_tool_shell::framework {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

int Base64DigitValue(char c) {
  // Follows the table order: 'A' is 0, 'a' is 26, '0' is 52; '=' and whitespace give -1.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Base64Encode(const void* data, size_t size) {
  const auto* in = static_cast<const unsigned char*>(data);
  std::string out;
  // A null pointer or zero size gives "" without reading data.
  if (!in || size == 0) return out;
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  // Handles only whole 3-byte groups; a tail of one or two bytes is left for the padded block
  // below.
  for (; i + 2 < size; i += 3) {
    uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // Tail example: "Ma" (0x4D 0x61) makes v 0x4D6100, whose digits 19, 22 and 4 give "TWE" and one
  // '='; a single byte gets two '='.
  if (i < size) {
    uint32_t v = uint32_t{in[i]} << 16;
    if (i + 1 < size) v |= uint32_t{in[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string* out) {
  if (!out || text.size() % 4 != 0) return false;
  std::string result;
  result.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // Padding is looked for only in the last group, and a third-place '=' counts only when the
    // fourth is '=' too; any other '=' reaches Base64DigitValue and fails.
    if (last) {
      if (text[i + 3] == '=') ++pad;
      if (pad && text[i + 2] == '=') ++pad;
    }
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = 0;
      // Padded positions add zero bits: for "TWE=" the digits 19, 22, 4, 0 rebuild 0x4D6100.
      if (k >= 4 - static_cast<size_t>(pad)) {
        d = 0;
      } else {
        d = Base64DigitValue(text[i + k]);
        if (d < 0) return false;
      }
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    // Bits below the last full byte must be zero (canonical encoding).
    if ((pad == 1 && (v & 0xff)) || (pad == 2 && (v & 0xffff))) return false;
    result += static_cast<char>((v >> 16) & 0xff);
    // One '=' keeps two bytes and two keep one, so "TWE=" yields 0x4D 0x61.
    if (pad < 2) result += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) result += static_cast<char>(v & 0xff);
  }
  *out = std::move(result);
  return true;
}

}  // namespace quorl_authoring_tool_shell::framework
