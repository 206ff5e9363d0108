/*
 * Checks Base64Encode and Base64Decode on the standard alphabet with '=' padding: known vectors,
 * round trips of byte-value prefixes, and refusal of malformed text. A refused decode must leave
 * its output string unchanged.
 */
#include "shell/framework/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl_authoring_tool_shell::framework {
namespace {

TEST(Base64Test, EncodesAndDecodesKnownValues) {
  struct Case {
    std::string plain;
    std::string encoded;
  } cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded);
    // decoded starts as "x", so a successful decode must replace the output rather than append to
    // it.
    std::string decoded = "x";
    ASSERT_TRUE(Base64Decode(c.encoded, &decoded)) << c.encoded;
    EXPECT_EQ(decoded, c.plain);
  }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The lengths are 0, 37, 74 and so on up to 222. Since 37 leaves remainder 1 when divided by 3,
  // the lengths cycle through every padding case.
  for (size_t length = 0; length <= all.size(); length += 37) {
    std::string decoded;
    ASSERT_TRUE(Base64Decode(Base64Encode(all.substr(0, length)), &decoded));
    EXPECT_EQ(decoded, all.substr(0, length));
  }
}

TEST(Base64Test, RefusesMalformedText) {
  // These inputs have a wrong padding count, no padding, padding in the middle or at the start, a
  // newline, or a character outside the alphabet. "Zh==" and "Zm9=" leave non-zero unused bits: h
  // is 100001, so its trailing 0001 is left over.
  const char* bad[] = {"Zg=", "Zg", "Z===", "Zm9v=Zm9", "Zm9v\n", "Zm-v", "Zh==", "Zm9=", "=Zm9"};
  for (const char* text : bad) {
    std::string out = "unchanged";
    EXPECT_FALSE(Base64Decode(text, &out)) << text;
    EXPECT_EQ(out, "unchanged");
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
