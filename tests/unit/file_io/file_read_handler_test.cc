// The read handler over a local file and the stream made from it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "shell/cef_objects/file_read_handler.h"
#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;
using cef_objects::CreateFileStream;
using cef_objects::FileReadHandler;

// The empty path, a missing file, a folder and a pipe are all refused, and the handler stays
// unopened.
TEST(FileReadHandlerTest, OpenRefusesWhatCannotBeRead) {
  TempFolder folder;
  WriteBytes(folder / "f", "x");
  framework::RefPtr<FileReadHandler> handler(new FileReadHandler());
  EXPECT_FALSE(handler->Open(""));
  EXPECT_FALSE(handler->Open(folder / "missing"));
  EXPECT_FALSE(handler->Open(folder.path()));
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(handler->Open(folder / "fifo"));  // would block until a writer came
  char byte = 0;
  // Without a file every operation answers its "not open" value.
  EXPECT_EQ(handler->Read(&byte, 1, 1), 0u);
  EXPECT_EQ(handler->Seek(0, SEEK_SET), -1);
  EXPECT_EQ(handler->Tell(), -1);
  EXPECT_EQ(handler->Eof(), -1);
  // MayBlock answers true even without an open file.
  EXPECT_TRUE(handler->MayBlock());
  // The earlier refusals do not spoil the handler; it still opens a readable file.
  EXPECT_TRUE(handler->Open(folder / "f"));
  // On failure CreateFileStream returns an empty pointer, which converts to false.
  EXPECT_FALSE(CreateFileStream(folder / "missing"));
  EXPECT_FALSE(CreateFileStream(folder.path()));
}

TEST(FileReadHandlerTest, ReadsSeeksAndReportsTheEnd) {
  TempFolder folder;
  WriteBytes(folder / "f", "0123456789");
  framework::RefPtr<FileReadHandler> handler(new FileReadHandler());
  ASSERT_TRUE(handler->Open(folder / "f"));
  char buffer[8] = {};
  EXPECT_EQ(handler->Read(buffer, 1, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(handler->Tell(), 4);
  // Two bytes before the end is offset 8; 0 means the seek succeeded.
  EXPECT_EQ(handler->Seek(-2, SEEK_END), 0);
  // Eight bytes are asked for, but only two remain.
  EXPECT_EQ(handler->Read(buffer, 1, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_NE(handler->Eof(), 0);
  // A seek back into the file clears the end state.
  EXPECT_EQ(handler->Seek(1, SEEK_SET), 0);
  EXPECT_EQ(handler->Eof(), 0);
  // A zero item size or a null buffer reads nothing.
  EXPECT_EQ(handler->Read(buffer, 0, 4), 0u);
  EXPECT_EQ(handler->Read(nullptr, 1, 4), 0u);
}

TEST(FileReadHandlerTest, StreamDeliversTheWholeFileInChunks) {
  TempFolder folder;
  std::string content = RandomBytes(100000, 9);
  WriteBytes(folder / "big", content);
  framework::RefPtr<framework::StreamReader> stream = CreateFileStream(folder / "big");
  ASSERT_TRUE(stream);
  std::string received;
  std::vector<char> chunk(32768);
  std::vector<size_t> sizes;
  while (!stream->Eof()) {
    size_t got = stream->Read(chunk.data(), 1, chunk.size());
    if (got == 0) break;
    sizes.push_back(got);
    received.append(chunk.data(), got);
  }
  EXPECT_EQ(received, content);
  // 100000 = 3 × 32768 + 1696: each read fills the buffer until the remainder.
  EXPECT_EQ(sizes, (std::vector<size_t>{32768, 32768, 32768, 1696}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
