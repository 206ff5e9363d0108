/*
 * Decodes a whole PNG held in memory into 8-bit RGBA rows with libpng's simplified API. Bit depth,
 * alpha and interlacing are taken from the file's own header.
 */
#include "tests/support/png_reader.h"

#include <png.h>

#include <cstring>

namespace quorl_authoring_tool_shell::test_support {

uint32_t DecodedPng::Pixel(int x, int y) const {
  // Four bytes per pixel, row after row: pixel (1, 0) of a 2-wide image starts at byte 4.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

bool DecodePng(const std::string& bytes, DecodedPng* out, std::string* error) {
  // 29 bytes reach the interlace byte: 8 signature bytes, then the IHDR length and type, width,
  // height, bit depth, color type, compression, filter and interlace.
  if (bytes.size() < 29) {
    if (error) *error = "too short for a PNG header";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    if (error) *error = image.message;
    return false;
  }
  // The header as the file has it (the reader below converts the pixels).
  const auto* header = reinterpret_cast<const uint8_t*>(bytes.data());
  out->bitDepth = header[24];
  out->hasAlpha = (header[25] & PNG_COLOR_MASK_ALPHA) != 0;
  out->interlaced = header[28] != 0;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  image.format = PNG_FORMAT_RGBA;
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace quorl_authoring_tool_shell::test_support
