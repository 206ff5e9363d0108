/*
 * Decodes an in-memory PNG with libpng's simplified API, converting any colour type to tightly
 * packed BGRA.
 */
#include "shell/framework/chromium/png_frames.h"

#include <png.h>

#include <cstring>

namespace quorl_authoring_tool_shell::framework::chromium {

bool DecodePngToBgra(const std::string& png, std::vector<uint8_t>* pixels, int* width,
                     int* height) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  // The format is set after the header is read, so libpng converts the pixels; the row stride of 0
  // below means rows without padding.
  image.format = PNG_FORMAT_BGRA;
  pixels->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
