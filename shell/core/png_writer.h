// Encodes 8-bit BGRA or BGRX pixel rows as a PNG stream (libpng).
#ifndef QUORL_SHELL_CORE_PNG_WRITER_H_
#define QUORL_SHELL_CORE_PNG_WRITER_H_

#include <cstddef>
#include <functional>
#include <string>

namespace quorl_authoring_tool_shell::core {

// How the four bytes of a pixel are laid out in memory.
enum class PixelLayout {
  kBgra,  // blue, green, red, alpha: written as an RGBA image
  kBgrx,  // blue, green, red, unused: written as an RGB image
};

enum class PngWriteStatus {
  kOk,
  kInvalidArguments,  // no pixels, no sink, a size below 1 or a stride too short
  kNoStructures,      // libpng could not create its write structures
  kFailed,            // libpng reported an error, or the sink refused bytes
};

// Receives the encoded bytes in order; false stops the encoding (kFailed).
using PngSink = std::function<bool(const void* data, size_t size)>;

// Writes width x height pixels (rows top to bottom, rowStride bytes apart) as a
// non-interlaced 8-bit PNG, compressed for speed rather than the last byte.
PngWriteStatus WritePngRows(const void* pixels, int width, int height, size_t rowStride, PixelLayout layout,
                            const PngSink& sink);

// The same into memory: *out receives the whole PNG on kOk and is left
// unchanged otherwise.
PngWriteStatus WritePngToString(const void* pixels, int width, int height, size_t rowStride, PixelLayout layout,
                                std::string* out);

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_PNG_WRITER_H_
