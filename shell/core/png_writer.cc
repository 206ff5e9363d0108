#include "shell/core/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>

namespace quorl_authoring_tool_shell::core {

namespace {

constexpr int kCompressionLevel = 3;

struct WriteContext {
  const PngSink* sink;
};

void OnWrite(png_structp png, png_bytep data, size_t length) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  if (!(*context->sink)(data, length)) png_error(png, "output refused");
}

void OnFlush(png_structp) {}

// libpng's own handlers print to stderr; failures are reported by the result.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Only plain locals live here: libpng leaves it with longjmp on errors.
PngWriteStatus Encode(png_structp png, png_infop info, const uint8_t* pixels, int width, int height,
                      size_t rowStride, PixelLayout layout, WriteContext* context) {
  if (setjmp(png_jmpbuf(png))) return PngWriteStatus::kFailed;
  png_set_write_fn(png, context, OnWrite, OnFlush);
  const int colorType = layout == PixelLayout::kBgra ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  // Pictures are made while someone waits for them: a fast deflate level and
  // the Sub filter encode a full-size frame about ten times faster than
  // zlib's default level with adaptive filtering, for some 15 % more bytes.
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows are in memory order blue, green, red: libpng swaps them to RGB.
  png_set_bgr(png);
  // An RGB image from four-byte pixels: the fourth byte is dropped.
  if (layout == PixelLayout::kBgrx) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<size_t>(y) * rowStride);
  }
  png_write_end(png, nullptr);
  return PngWriteStatus::kOk;
}

}  // namespace

PngWriteStatus WritePngRows(const void* pixels, int width, int height, size_t rowStride, PixelLayout layout,
                            const PngSink& sink) {
  if (!pixels || !sink || width < 1 || height < 1 || rowStride < static_cast<size_t>(width) * 4) {
    return PngWriteStatus::kInvalidArguments;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return PngWriteStatus::kNoStructures;
  }
  WriteContext context{&sink};
  PngWriteStatus status =
      Encode(png, info, static_cast<const uint8_t*>(pixels), width, height, rowStride, layout, &context);
  png_destroy_write_struct(&png, &info);
  return status;
}

PngWriteStatus WritePngToString(const void* pixels, int width, int height, size_t rowStride, PixelLayout layout,
                                std::string* out) {
  if (!out) return PngWriteStatus::kInvalidArguments;
  std::string png;
  PngWriteStatus status = WritePngRows(pixels, width, height, rowStride, layout, [&png](const void* data, size_t size) {
    png.append(static_cast<const char*>(data), size);
    return true;
  });
  if (status == PngWriteStatus::kOk) out->swap(png);
  return status;
}

}  // namespace quorl_authoring_tool_shell::core
