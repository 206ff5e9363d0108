// Decodes a PNG with libpng for tests that check what an encoder produced.
#ifndef QUORL_TESTS_SUPPORT_PNG_READER_H_
#define QUORL_TESTS_SUPPORT_PNG_READER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quorl_authoring_tool_shell::test_support {

struct DecodedPng {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;    // the file stores an alpha channel
  int bitDepth = 0;         // bits per channel in the file
  bool interlaced = false;
  std::vector<uint8_t> rgba;  // width x height pixels, R G B A, rows top to bottom

  // The pixel at (x, y) as 0xRRGGBBAA.
  uint32_t Pixel(int x, int y) const;
};

// False (with the reason in *error when given) when the bytes are not a PNG.
bool DecodePng(const std::string& bytes, DecodedPng* out, std::string* error = nullptr);

}  // namespace quorl_authoring_tool_shell::test_support

#endif  // QUORL_TESTS_SUPPORT_PNG_READER_H_
