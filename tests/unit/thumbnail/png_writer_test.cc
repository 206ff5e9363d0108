/*
 * Tests the PNG encoder. WritePngToString encodes four-byte BGRA or BGRX rows with a given stride
 * into a PNG string, and WritePngRows hands the encoded blocks to a sink callback. Round trips
 * decode the result with the test PNG reader and compare every pixel. Further cases check that bad
 * arguments are refused and that a sink which stops accepting data fails the write.
 */
#include "shell/core/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/png_reader.h"

namespace quorl_authoring_tool_shell::core {
namespace {

using test_support::DecodedPng;
using test_support::DecodePng;

// A four-byte pixel in memory order B, G, R, A (or X) from 0xRRGGBBAA.
void PutPixel(std::vector<uint8_t>* buffer, size_t stride, int x, int y, uint32_t rgba) {
  // Rows can carry padding, so each row starts at y * stride rather than at y * width * 4.
  uint8_t* p = buffer->data() + y * stride + x * 4;
  p[0] = static_cast<uint8_t>(rgba >> 8);   // blue
  p[1] = static_cast<uint8_t>(rgba >> 16);  // green
  p[2] = static_cast<uint8_t>(rgba >> 24);  // red
  p[3] = static_cast<uint8_t>(rgba);        // alpha or unused
}

// Every pixel different, channels distinct, so swapped channels, rows or
// columns show up.
uint32_t PatternPixel(int x, int y) {
  // Each channel is masked to 0..255; for x=1, y=2, red is 48, green 113, blue 11 and alpha 143.
  return static_cast<uint32_t>((x * 37 + 11) & 0xff) << 24 | static_cast<uint32_t>((y * 53 + 7) & 0xff) << 16 |
         static_cast<uint32_t>((x * 5 + y * 3) & 0xff) << 8 | static_cast<uint32_t>((x + y * 7 + 128) & 0xff);
}

struct RoundTripCase {
  const char* name;
  int width;
  int height;
  size_t padding;  // extra bytes at the end of each row
  PixelLayout layout;
};

class PngRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTripTest, DecodesToTheSamePixels) {
  const RoundTripCase& c = GetParam();
  const size_t stride = static_cast<size_t>(c.width) * 4 + c.padding;
  // Padding is filled with 0xee, so any padding byte read as a pixel would show in the comparison.
  std::vector<uint8_t> buffer(stride * c.height, 0xee);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) PutPixel(&buffer, stride, x, y, PatternPixel(x, y));
  }

  std::string png;
  ASSERT_EQ(WritePngToString(buffer.data(), c.width, c.height, stride, c.layout, &png), PngWriteStatus::kOk);

  DecodedPng decoded;
  std::string error;
  ASSERT_TRUE(DecodePng(png, &decoded, &error)) << error;
  EXPECT_EQ(decoded.width, c.width);
  EXPECT_EQ(decoded.height, c.height);
  EXPECT_EQ(decoded.bitDepth, 8);
  EXPECT_FALSE(decoded.interlaced);
  // Only kBgra keeps alpha; kBgrx decodes as opaque, hence the expected value ORed with 0xff.
  const bool withAlpha = c.layout == PixelLayout::kBgra;
  EXPECT_EQ(decoded.hasAlpha, withAlpha);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const uint32_t expected = withAlpha ? PatternPixel(x, y) : (PatternPixel(x, y) | 0xff);
      ASSERT_EQ(decoded.Pixel(x, y), expected) << "pixel " << x << "," << y;
    }
  }
}

// Sizes run from one pixel to 1600x900 and include odd sizes; the padded case has a stride of 29 *
// 4 + 12 = 128 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PngRoundTripTest,
    ::testing::Values(RoundTripCase{"OnePixel", 1, 1, 0, PixelLayout::kBgra},
                      RoundTripCase{"Smallest", 3, 3, 0, PixelLayout::kBgra},
                      RoundTripCase{"OddSizes", 37, 11, 0, PixelLayout::kBgra},
                      RoundTripCase{"Largest", 1600, 900, 0, PixelLayout::kBgra},
                      RoundTripCase{"RgbFromPaddedRows", 29, 13, 12, PixelLayout::kBgrx}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(PngWriterTest, RefusesInvalidArguments) {
  // Enough bytes for the 4x4 cases at stride 16.
  std::vector<uint8_t> pixels(64 * 4, 0);
  struct Case {
    const void* pixels;
    int width;
    int height;
    size_t stride;
  } cases[] = {
      {nullptr, 4, 4, 16}, {pixels.data(), 0, 4, 16}, {pixels.data(), 4, 0, 16},
      {pixels.data(), -4, 4, 16}, {pixels.data(), 4, 4, 15},
  };
  // Null pixels, a zero or negative size, or a stride below width * 4 (15 < 16) are refused, and
  // out is left as it was.
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(WritePngToString(c.pixels, c.width, c.height, c.stride, PixelLayout::kBgra, &out),
              PngWriteStatus::kInvalidArguments);
    EXPECT_EQ(out, "unchanged");
  }
  EXPECT_EQ(WritePngToString(pixels.data(), 4, 4, 16, PixelLayout::kBgra, nullptr), PngWriteStatus::kInvalidArguments);
}

TEST(PngWriterTest, SinkRefusalFailsTheWrite) {
  std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
  // The sink accepts the first block and refuses the second, so calls ends at 2.
  size_t calls = 0;
  // Refuses the second block: the encoder stops with a failure, not a crash.
  PngWriteStatus status = WritePngRows(pixels.data(), 16, 16, 64, PixelLayout::kBgra,
                                       [&calls](const void*, size_t) { return ++calls < 2; });
  EXPECT_EQ(status, PngWriteStatus::kFailed);
  EXPECT_EQ(calls, 2u);

  // The encoder is usable again afterwards.
  std::string png;
  // A full encode right after the failure still succeeds.
  EXPECT_EQ(WritePngToString(pixels.data(), 16, 16, 64, PixelLayout::kBgra, &png), PngWriteStatus::kOk);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
