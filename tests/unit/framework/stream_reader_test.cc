/*
 * Tests StreamReader over in-memory data, where Read counts whole items like fread and Seek stays
 * within the data bounds. It also checks a reader built over a ReadHandler, which passes each call
 * through and returns the handler's answers unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/framework/read_handler.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

TEST(StreamReaderTest, ReadsDataInItemsUntilEof) {
  RefPtr<StreamReader> reader = StreamReader::CreateForData("abcdefghij");
  char buffer[8] = {};
  // Read copies size times n bytes and returns the number of whole items read.
  EXPECT_EQ(reader->Read(buffer, 1, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(reader->Eof(), 0);
  // Items of 4 bytes: only one whole item remains of the six bytes left.
  EXPECT_EQ(reader->Read(buffer, 4, 2), 1u);
  EXPECT_EQ(std::string(buffer, 4), "efgh");
  EXPECT_EQ(reader->Tell(), 8);
  // Only 2 bytes are left, so 2 items come back and Eof turns non-zero.
  EXPECT_EQ(reader->Read(buffer, 1, 8), 2u);
  EXPECT_NE(reader->Eof(), 0);
  EXPECT_EQ(reader->Read(buffer, 1, 8), 0u);
  // A null buffer reads nothing.
  EXPECT_EQ(reader->Read(nullptr, 1, 8), 0u);
  EXPECT_FALSE(reader->MayBlock());
}

TEST(StreamReaderTest, SeekMovesWithinBoundsOnly) {
  struct Case {
    int64_t start;
    int64_t offset;
    int whence;
    int result;
    int64_t position;
  } cases[] = {
      {0, 3, SEEK_SET, 0, 3},   {5, -2, SEEK_CUR, 0, 3},  {0, -4, SEEK_END, 0, 6},
      {0, 10, SEEK_SET, 0, 10}, {0, 11, SEEK_SET, -1, 0}, {2, -3, SEEK_CUR, -1, 2},
      {0, 1, SEEK_END, -1, 0},  {4, 0, 99, -1, 4},
      {4, INT64_MAX, SEEK_CUR, -1, 4},
  };
  for (const Case& c : cases) {
    RefPtr<StreamReader> reader = StreamReader::CreateForData("0123456789");
    ASSERT_EQ(reader->Seek(c.start, SEEK_SET), 0);
    EXPECT_EQ(reader->Seek(c.offset, c.whence), c.result) << c.start << " " << c.offset << " " << c.whence;
    EXPECT_EQ(reader->Tell(), c.position) << c.start << " " << c.offset << " " << c.whence;
  }
}

class CountingHandler : public ReadHandler {
 public:
  // Fixed answers make forwarding visible: each value the reader returns must be the handler's
  // own.
  size_t Read(void* ptr, size_t size, size_t n) override { ++reads; return n; }
  int Seek(int64_t offset, int whence) override { lastSeek = offset; return 0; }
  int64_t Tell() override { return 42; }
  int Eof() override { return 7; }
  bool MayBlock() override { return true; }
  int reads = 0;
  int64_t lastSeek = 0;
};

TEST(StreamReaderTest, HandlerReaderForwardsEveryCall) {
  // A null handler gives no reader.
  EXPECT_FALSE(StreamReader::CreateForHandler(nullptr));
  RefPtr<CountingHandler> handler = MakeRef<CountingHandler>();
  RefPtr<StreamReader> reader = StreamReader::CreateForHandler(handler);
  char buffer[4];
  EXPECT_EQ(reader->Read(buffer, 1, 3), 3u);
  EXPECT_EQ(reader->Seek(9, SEEK_SET), 0);
  EXPECT_EQ(reader->Tell(), 42);
  EXPECT_EQ(reader->Eof(), 7);
  EXPECT_TRUE(reader->MayBlock());
  EXPECT_EQ(handler->reads, 1);
  EXPECT_EQ(handler->lastSeek, 9);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
