/*
 * Tests the instance message stream. A record is one command byte, then a 32-bit little-endian
 * kind and payload length, then the payload. Kind 1 carries a NUL-terminated UTF-16 template path,
 * and a front request ends the stream. InstanceMessageReader keeps partial input across Feed calls
 * and appends each decoded path to the caller's vector. It returns kNeedMore, kFrontRequested or
 * kError, with limits on record size and record count.
 */
#include "shell/linux/instance_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl_authoring_tool_shell {
namespace {

// Builds a raw record by hand, writing byte i of each value as value >> 8i, so that tests can make
// records the encoder never emits, such as kind 2 or an empty payload.
std::string Record(uint32_t kind, const std::string& payload) {
  std::string record(1, kCopyDataCommand);
  for (uint32_t value : {kind, static_cast<uint32_t>(payload.size())}) {
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  return record + payload;
}

TEST(InstanceMessageTest, TemplateRecordRoundTrips) {
  const std::string path = "/home/ann/My Templates/Brief – März.html";
  const std::string record = EncodeTemplateRecord(path);
  // Data kind 1 and (characters + 1) * 2 bytes of UTF-16 with the NUL.
  EXPECT_EQ(record.substr(0, 5), std::string("C\x01\0\0\0", 5));
  // "–" takes three UTF-8 bytes and "ä" two; each is one UTF-16 unit.
  EXPECT_EQ(record.size(), 9u + (path.size() - 3 + 1) * 2);
  EXPECT_EQ(record.substr(record.size() - 2), std::string(2, '\0'));

  InstanceMessageReader reader;
  std::vector<std::string> templates;
  // A template record followed by a front request in one chunk must yield the path and end on
  // kFrontRequested.
  EXPECT_EQ(reader.Feed(record + EncodeFrontRequest(), &templates),
            InstanceMessageReader::Status::kFrontRequested);
  EXPECT_EQ(templates, std::vector<std::string>{path});
}

TEST(InstanceMessageTest, CopyDataChecks) {
  // Holds the UTF-16LE units "a", "b", a NUL, then "z", so decoding must stop before "z".
  const std::string utf16 = std::string("a\0b\0\0\0z\0", 8);
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf16.data());
  EXPECT_EQ(TemplatePathFromCopyData(1, bytes, utf16.size()), "ab");  // stops at the NUL
  // With 3 bytes only one whole unit fits, giving "a". The odd trailing byte is dropped.
  EXPECT_EQ(TemplatePathFromCopyData(1, bytes, 3), "a");              // odd size: whole units only
  // A kind other than 1, a zero size or null data gives nullopt rather than an empty path.
  EXPECT_EQ(TemplatePathFromCopyData(2, bytes, utf16.size()), std::nullopt);
  EXPECT_EQ(TemplatePathFromCopyData(1, bytes, 0), std::nullopt);
  EXPECT_EQ(TemplatePathFromCopyData(1, nullptr, 4), std::nullopt);
}

TEST(InstanceMessageTest, ReaderHandlesSplitAndBadInput) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    InstanceMessageReader::Status last;
    std::vector<std::string> templates;
  };
  // a is reused by the byte-by-byte row and by the flood below.
  const std::string a = EncodeTemplateRecord("/a b.html");
  const std::string front = EncodeFrontRequest();
  // "incomplete" feeds 12 bytes: the 9-byte header plus 3 payload bytes, so the reader waits and
  // yields nothing. A payload of kMaxCopyDataBytes + 2 is over the limit, and any byte after the
  // front request is an error.
  const Case cases[] = {
      {"front only", {front}, InstanceMessageReader::Status::kFrontRequested, {}},
      {"byte by byte", {}, InstanceMessageReader::Status::kFrontRequested, {"/a b.html"}},
      {"kind 2 ignored", {Record(2, std::string("x\0\0\0", 4)) + front},
       InstanceMessageReader::Status::kFrontRequested, {}},
      {"empty record ignored", {Record(1, "") + front}, InstanceMessageReader::Status::kFrontRequested, {}},
      {"unknown command", {"X"}, InstanceMessageReader::Status::kError, {}},
      {"too large", {Record(1, std::string(kMaxCopyDataBytes + 2, 'a'))}, InstanceMessageReader::Status::kError, {}},
      {"bytes after front", {front + "C"}, InstanceMessageReader::Status::kError, {}},
      {"incomplete", {a.substr(0, 12)}, InstanceMessageReader::Status::kNeedMore, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> chunks = c.chunks;
    // An empty chunk list stands for "byte by byte": the record and the front request are split
    // into one-byte chunks here.
    if (chunks.empty()) {
      for (char byte : a + front) chunks.emplace_back(1, byte);
    }
    InstanceMessageReader reader;
    std::vector<std::string> templates;
    // Only the status from the last Feed is compared, so it starts at kNeedMore for the case of no
    // chunks.
    InstanceMessageReader::Status status = InstanceMessageReader::Status::kNeedMore;
    for (const std::string& chunk : chunks) status = reader.Feed(chunk, &templates);
    EXPECT_EQ(status, c.last) << c.name;
    EXPECT_EQ(templates, c.templates) << c.name;
  }
  // A flood of records is cut off.
  InstanceMessageReader reader;
  std::string flood;
  // Builds kMaxCopyDataRecords + 1 records. The reader must fail, yet keep exactly the first
  // kMaxCopyDataRecords paths.
  for (int i = 0; i <= kMaxCopyDataRecords; ++i) flood += a;
  std::vector<std::string> templates;
  EXPECT_EQ(reader.Feed(flood, &templates), InstanceMessageReader::Status::kError);
  EXPECT_EQ(templates.size(), static_cast<size_t>(kMaxCopyDataRecords));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
