/*
 * Checks that PausedBodySpool rewrites only Fetch.requestPaused events whose body is larger than
 * its limit. For those, it writes the body to an upload- file in its folder, lists that one file
 * and its size in postDataEntries, and empties postData. Each message is fed in pieces of 1 byte,
 * 7 bytes and the whole message, so the result must not depend on where a key is split. Replies,
 * other events and short bodies must come out byte for byte, even when they contain the same keys.
 */
#include "shell/framework/chromium/paused_body_spool.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shell/framework/base64.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

namespace fs = std::filesystem;

// Runs |message| through a filter in pieces of |piece| bytes.
std::string Filter(PausedBodySpool& spool, const std::string& message, size_t piece) {
  std::string out;
  for (size_t at = 0; at < message.size(); at += piece)
    spool.Feed(message.data() + at, std::min(piece, message.size() - at), &out);
  // Finish comes after the last Feed, so any output the spool has not yet written reaches out
  // before the result is compared.
  spool.Finish(&out);
  return out;
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  // EXPECT is used because gtest's ASSERT macros need a void function. On failure the errors and
  // the text are logged, and a null value is returned.
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << text;
  return value;
}

// A paused request as Chromium sends it: the body as text, then as entries.
std::string Paused(const std::string& url, const std::string& text, const std::string& entries) {
  // postData comes before postDataEntries and the URL comes before both, matching the order in
  // which the spool sees them in the stream.
  return R"({"method":"Fetch.requestPaused","params":{"requestId":"interception-1","request":{"url":")" + url +
         R"(","method":"POST","headers":{"Content-Type":"text/plain"},"postData":")" + text +
         R"(","hasPostData":true,"postDataEntries":)" + entries +
         R"(,"initialPriority":"High"},"frameId":"F","resourceType":"XHR"},"sessionId":"S"})";
}

std::string Entries(const std::vector<std::string>& bodies) {
  std::string text = "[";
  // A comma goes before every entry but the first. Each body becomes a Base64 bytes field; for
  // example, {"abc"} gives [{"bytes":"YWJj"}].
  for (const std::string& body : bodies) text += std::string(text.size() > 1 ? "," : "") + R"({"bytes":")" + Base64Encode(body) + "\"}";
  return text + "]";
}

// Printable bytes, so that the text copy needs no escapes.
std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  // (i * 131 + seed) % 26 stays in 0..25, so every byte is a lowercase letter. For example, with
  // seed 1, i=0 gives 'b' and i=1 gives 132 % 26 = 2, which is 'c'.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 131 + seed) % 26);
  return bytes;
}

TEST(PausedBodySpoolTest, LongBodiesGoToAFileShortOnesAndOtherMessagesStayAsTheyAre) {
  test_support::ScopedTempDir folder;
  const std::string long_body = Bytes(5000, 1);
  const std::string second = Bytes(777, 2);
  const struct {
    const char* what;
    std::string message;
    std::string file_content;  // "" : the message passes unchanged
  } cases[] = {
      {"a reply naming the same keys", R"({"id":3,"result":{"postData":"x","postDataEntries":[{"bytes":"eHh4"}]}})", ""},
      {"another event", R"({"method":"Network.requestWillBeSent","params":{"postDataEntries":[{"bytes":")" +
                            Base64Encode(long_body) + R"("}]}})", ""},
      {"a short body", Paused("https://quorl-shell/api/file", "short", Entries({"short"})), ""},
      {"a long body", Paused("https://quorl-shell/api/file", long_body, Entries({long_body})), long_body},
      {"a long body in two entries",
       Paused("https://quorl-shell/api/file", long_body + second, Entries({long_body, second})), long_body + second},
      {"keys and quotes inside the URL",
       Paused(R"(https://quorl-shell/api/file?x=\"postDataEntries\":[{\"bytes\":\"AAAA\"}])", long_body,
              Entries({long_body})),
       long_body},
  };
  for (const auto& c : cases) {
    // A piece as long as the message means a single Feed call.
    for (size_t piece : {size_t{1}, size_t{7}, c.message.size()}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      // A limit of 1024 puts the 5-byte body under it and the 5000- and 5777-byte bodies over it.
      PausedBodySpool spool(folder.path(), 1024);
      const std::string out = Filter(spool, c.message, piece);
      if (c.file_content.empty()) {
        EXPECT_EQ(out, c.message);
        continue;
      }
      Json::Value original = Parse(c.message);
      Json::Value filtered = Parse(out);
      const Json::Value& entries = filtered["params"]["request"]["postDataEntries"];
      // A body sent in two entries must still end up as one file entry.
      ASSERT_EQ(entries.size(), 1u) << out;
      const std::string path = entries[0]["file"].asString();
      // rfind(prefix, 0) == 0 checks that the path starts with the folder followed by "/upload-".
      EXPECT_EQ(path.rfind(folder.path() + "/upload-", 0), 0u) << path;
      EXPECT_EQ(entries[0]["size"].asUInt64(), c.file_content.size());
      EXPECT_EQ(test_support::ReadFile(path), c.file_content);
      fs::remove(path);
      // Everything else is as Chromium sent it; the text copy of the body is gone.
      EXPECT_EQ(filtered["params"]["request"]["postData"].asString(), "");
      // The expected tree is the original with only the two allowed changes applied. Comparing the
      // whole tree shows that nothing else, such as the URL that contains look-alike keys, was
      // touched.
      original["params"]["request"]["postData"] = "";
      original["params"]["request"]["postDataEntries"] = entries;
      EXPECT_EQ(filtered, original);
    }
  }
}

TEST(PausedBodySpoolTest, UndecodableLongBodyLeavesNoFileAndNoBody) {
  test_support::ScopedTempDir folder;
  // The limit is 64 and the body is 200 'A's followed by '*', which is not a Base64 character. The
  // spool must send an empty entry list and leave no file behind, whether partly or fully written.
  PausedBodySpool spool(folder.path(), 64);
  const std::string out =
      Filter(spool, Paused("https://quorl-shell/api/file", "x", R"([{"bytes":")" + std::string(200, 'A') + "*A=\"}]"), 5);
  EXPECT_EQ(Parse(out)["params"]["request"]["postDataEntries"], Json::Value(Json::arrayValue)) << out;
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
