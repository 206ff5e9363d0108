/*
 * Checks that WriteUtf8CopyOfLog turns a UTF-16LE log into UTF-8 text, with or without a leading
 * byte-order mark. It drops a trailing odd byte, turns an empty log into an empty copy, and
 * returns false for a source that does not exist.
 */
#include "shell/linux/log_text_copy.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

TEST(LogTextCopyTest, Utf16LogBecomesUtf8Text) {
  test_support::ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // "I Ä €\n" in UTF-16LE.
  const std::string body("I\0 \0\xc4\0 \0\xac\x20\n\0", 12);
  const Case cases[] = {
      {"with byte-order mark", "\xff\xfe" + body, "I \xc3\x84 \xe2\x82\xac\n"},
      {"without", body, "I \xc3\x84 \xe2\x82\xac\n"},
      {"odd last byte", body + "x", "I \xc3\x84 \xe2\x82\xac\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case rewrites the same two files, so each copy is compared only after its own write
    // has succeeded.
    ASSERT_TRUE(test_support::WriteFile(dir.Child("browser.log"), c.bytes));
    ASSERT_TRUE(WriteUtf8CopyOfLog(dir.Child("browser.log"), dir.Child("browser-log.txt")));
    EXPECT_EQ(test_support::ReadFile(dir.Child("browser-log.txt")), c.text);
  }
  EXPECT_FALSE(WriteUtf8CopyOfLog(dir.Child("missing.log"), dir.Child("out.txt")));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
