// File and folder operations of the file I/O manager on real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/core/file_replace.h"
#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;

// Each test gets a fresh folder holding file.txt ("content", 7 bytes), readonly.txt of mode 0444,
// an empty folder and "full" with one file. Members are built before SetUp runs, so folder_ exists
// when SetUp writes into it.
class FileOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(folder_ / "file.txt", "content");
    WriteBytes(folder_ / "readonly.txt", "fixed");
    chmod((folder_ / "readonly.txt").c_str(), 0444);
    std::filesystem::create_directories(folder_ / "empty");
    WriteBytes(folder_ / "full/inner.txt", "x");
  }

  TempFolder folder_;
  ManagerPtr io_ = MakeManager();
};

TEST_F(FileOperationsTest, QueriesAnswerForEachKindOfPath) {
  struct Case {
    std::string name;  // "" = the empty path
    bool exists, writable, hasFileFacts, emptyFolder;
  } cases[] = {
      {"", false, false, false, true},
      {"missing", false, false, false, true},
      {"file.txt", true, true, true, true},  // a file is "empty" as a folder: it is none
      {"readonly.txt", true, false, true, true},
      {"empty", true, true, false, true},
      {"full", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty name means the empty path itself, not folder_ / "", which would name the folder
    // with a trailing slash.
    std::string path = c.name.empty() ? std::string() : folder_ / c.name;
    EXPECT_EQ(io_->FileExists(path), c.exists);
    // Both queries answer true for files and for folders alike, so they share one column.
    EXPECT_EQ(io_->DirectoryExists(path), c.exists);
    EXPECT_EQ(io_->IsFileWritable(path), c.writable);
    // Only a folder with entries counts as non-empty; a missing path, the empty path and a plain
    // file all answer true.
    EXPECT_EQ(io_->IsDirectoryEmpty(path), c.emptyFolder);
    uint64_t size = 0;
    int64_t created = 0, modified = 0;
    // Size and file times exist only for files, while directory times are given for anything that
    // exists, files included.
    EXPECT_EQ(io_->GetFileSize(path, &size), c.hasFileFacts);
    EXPECT_EQ(io_->GetFileTimes(path, &created, &modified), c.hasFileFacts);
    EXPECT_EQ(io_->GetDirectoryTimes(path, &created, &modified), c.exists);
  }
}

TEST_F(FileOperationsTest, SizeAndTimesAreThoseOfTheFile) {
  std::string path = folder_ / "file.txt";
  // Access time 1500000000 s; modification time 1500000300 s plus 250000000 ns.
  struct timespec times[2] = {{1500000000, 0}, {1500000300, 250000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  uint64_t size = 0;
  int64_t created = 0, modified = 0;
  ASSERT_TRUE(io_->GetFileSize(path, &size));
  EXPECT_EQ(size, 7u);
  ASSERT_TRUE(io_->GetFileTimes(path, &created, &modified));
  // Milliseconds: 1500000300 × 1000 + 250000000 / 1000000 = 1500000300250.
  EXPECT_EQ(modified, 1500000300250);
  // utimensat cannot set a creation time, so only a positive value is required.
  EXPECT_GT(created, 0);
}

TEST_F(FileOperationsTest, CreateNeverTouchesAnExistingFile) {
  EXPECT_TRUE(io_->CreateFileWithData(folder_ / "new.txt", "abc"));
  EXPECT_EQ(ReadBytes(folder_ / "new.txt"), "abc");
  EXPECT_TRUE(io_->CreateEmptyFile(folder_ / "blank.txt"));
  EXPECT_TRUE(Exists(folder_ / "blank.txt"));
  EXPECT_EQ(ReadBytes(folder_ / "blank.txt"), "");

  // Neither create call overwrites file.txt; both fail and leave "content".
  EXPECT_FALSE(io_->CreateFileWithData(folder_ / "file.txt", "other"));
  EXPECT_FALSE(io_->CreateEmptyFile(folder_ / "file.txt"));
  EXPECT_EQ(ReadBytes(folder_ / "file.txt"), "content");
  EXPECT_FALSE(io_->CreateEmptyFile(""));
  // Unlike WriteBytes, creating a file makes no missing parent folders.
  EXPECT_FALSE(io_->CreateFileWithData(folder_ / "no/such/folder.txt", "x"));
}

TEST_F(FileOperationsTest, SaveReplacesTheWholeFileKeepingItsPermissions) {
  std::string path = folder_ / "file.txt";
  // A mode other than the usual default, so the check below shows the save kept the file's own
  // mode.
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(io_->SaveFile(path, "new and longer content"));
  EXPECT_EQ(ReadBytes(path), "new and longer content");
  EXPECT_EQ(PermissionBits(path), 0640u);
  // Empty content still succeeds and leaves a zero-byte file.
  ASSERT_TRUE(io_->SaveFile(path, ""));
  EXPECT_EQ(ReadBytes(path), "");

  // Saving through a link updates its target and keeps the link.
  std::filesystem::create_symlink(path, folder_ / "link.txt");
  // The link must stay a link while the file it points to gets the new content.
  ASSERT_TRUE(io_->SaveFile(folder_ / "link.txt", "via link"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.txt"));
  EXPECT_EQ(ReadBytes(path), "via link");

  EXPECT_TRUE(io_->SaveFile(folder_ / "created.txt", "fresh"));
  EXPECT_EQ(ReadBytes(folder_ / "created.txt"), "fresh");
  // A folder cannot be saved over and must survive as a folder.
  EXPECT_FALSE(io_->SaveFile(folder_ / "empty", "a folder is no file"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "empty"));
  EXPECT_FALSE(io_->SaveFile("", "x"));
  // No temporary file is left beside the documents.
  EXPECT_EQ(ListNames(folder_.path()),
            (std::vector<std::string>{"created.txt", "empty", "file.txt", "full", "link.txt", "readonly.txt"}));
}

TEST_F(FileOperationsTest, InterruptedReplacementLeavesTheOldFile) {
  // A write that fails half-way (a full disk) must not cost the document.
  std::string path = folder_ / "file.txt";
  // The writer gets the descriptor of the new content; returning false after a partial write must
  // leave the old content and no leftover file.
  bool replaced = file_io::ReplaceFileContent(path, file_io::ReplaceOptions(), [](int fd) {
    file_io::WriteFully(fd, "partial", 7);
    return false;
  });
  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadBytes(path), "content");
  EXPECT_EQ(ListNames(folder_.path()), (std::vector<std::string>{"empty", "file.txt", "full", "readonly.txt"}));
}

TEST_F(FileOperationsTest, CopyFileHonoursOverwrite) {
  std::string source = folder_ / "file.txt";
  WriteBytes(folder_ / "other.txt", "other");
  // Cases run in order on shared files: the third relies on the second having left other.txt as
  // "other".
  struct Case {
    std::string source, destination;
    bool overwrite, ok;
    std::string expected;  // destination content afterwards ("" = absent)
  } cases[] = {
      {source, folder_ / "copy.txt", false, true, "content"},
      {source, folder_ / "other.txt", false, false, "other"},
      {source, folder_ / "other.txt", true, true, "content"},
      {source, source, true, true, "content"},  // onto itself: nothing lost
      {folder_ / "missing", folder_ / "never.txt", true, false, ""},
      {folder_ / "full", folder_ / "folder-copy", true, false, ""},
      {source, "", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // For destinations that end absent, ReadBytes of a missing file gives "", which the table
    // uses.
    EXPECT_EQ(io_->CopyFile(c.source, c.destination, c.overwrite), c.ok);
    if (!c.destination.empty()) {
      EXPECT_EQ(ReadBytes(c.destination), c.expected);
    }
  }
  // With 0750 on the source, only the owner bits of the copy are compared.
  chmod(source.c_str(), 0750);
  ASSERT_TRUE(io_->CopyFile(source, folder_ / "mode.txt", false));
  EXPECT_EQ(PermissionBits(folder_ / "mode.txt") & 0700, 0700u);
}

TEST_F(FileOperationsTest, RenameNeverReplaces) {
  WriteBytes(folder_ / "other.txt", "other");
  // A rename onto an existing file fails and leaves both contents as they were.
  EXPECT_FALSE(io_->RenameFile(folder_ / "file.txt", folder_ / "other.txt"));
  EXPECT_EQ(ReadBytes(folder_ / "file.txt"), "content");
  EXPECT_EQ(ReadBytes(folder_ / "other.txt"), "other");
  EXPECT_FALSE(io_->RenameFile(folder_ / "missing", folder_ / "x"));
  EXPECT_FALSE(io_->RenameFile(folder_ / "file.txt", ""));
  EXPECT_TRUE(io_->RenameFile(folder_ / "file.txt", folder_ / "renamed.txt"));
  EXPECT_FALSE(Exists(folder_ / "file.txt"));
  EXPECT_EQ(ReadBytes(folder_ / "renamed.txt"), "content");
}

TEST_F(FileOperationsTest, PermanentDeletionAndItsLogLines) {
  LogCapture log;
  // A dangling link: deletion removes the link itself though its target never existed.
  std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "dangling");
  EXPECT_TRUE(io_->DeleteFile(folder_ / "file.txt", false));
  EXPECT_TRUE(io_->DeleteFile(folder_ / "dangling", false));
  EXPECT_TRUE(io_->DeleteDirectory(folder_ / "full", false));
  EXPECT_FALSE(Exists(folder_ / "file.txt"));
  EXPECT_FALSE(Exists(folder_ / "dangling"));
  EXPECT_FALSE(Exists(folder_ / "full"));
  // Successful deletions log nothing.
  EXPECT_TRUE(log.Messages().empty());

  EXPECT_FALSE(io_->DeleteFile(folder_ / "file.txt", false));
  EXPECT_FALSE(io_->DeleteFile("", false));
  // "full" is already gone, so this fails and logs.
  EXPECT_FALSE(io_->DeleteDirectory(folder_ / "full", true));
  // The exact messages in order; an empty path is logged as "NULL".
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"DeleteFile failed for file:" + (folder_ / "file.txt"),
                                                      "DeleteFile failed for file:NULL",
                                                      "DeleteDirectory failed for path:" + (folder_ / "full")}));
  EXPECT_TRUE(HasEntry(log, 'E', "DeleteFile failed for file:NULL"));
}

TEST_F(FileOperationsTest, CreateDirectoryMakesParentsButNeverReuses) {
  EXPECT_TRUE(io_->CreateDirectory(folder_ / "a/b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "a/b/c"));
  // CreateDirectory refuses a folder that exists while EnsureDirectory accepts the same path.
  EXPECT_FALSE(io_->CreateDirectory(folder_ / "a/b/c"));
  EXPECT_FALSE(io_->CreateDirectory(folder_ / "file.txt"));
  EXPECT_FALSE(io_->CreateDirectory(""));
  EXPECT_TRUE(io_->EnsureDirectory(folder_ / "a/b/c"));
}

TEST_F(FileOperationsTest, CopyDirectoryCopiesTheTreeAndTrashesAReplacedOne) {
  WriteBytes(folder_ / "full/deep/er.txt", "deep");
  // A relative link whose text must be copied as it is, not resolved to a file.
  std::filesystem::create_symlink("inner.txt", folder_ / "full/alias");
  // The trailing slash is accepted and the missing parents "made" and "made/copy" are created.
  ASSERT_TRUE(io_->CopyDirectory(folder_ / "full", folder_ / "made/copy/", false));
  EXPECT_EQ(ReadBytes(folder_ / "made/copy/deep/er.txt"), "deep");
  EXPECT_EQ(std::filesystem::read_symlink(folder_ / "made/copy/alias"), "inner.txt");

  WriteBytes(folder_ / "target/old.txt", "old");
  // Without overwrite an existing target is refused with its content kept.
  EXPECT_FALSE(io_->CopyDirectory(folder_ / "full", folder_ / "target/", false));
  EXPECT_EQ(ReadBytes(folder_ / "target/old.txt"), "old");
  // With overwrite the target is replaced as a whole, so old.txt is gone afterwards.
  ASSERT_TRUE(io_->CopyDirectory(folder_ / "full", folder_ / "target", true));
  EXPECT_FALSE(Exists(folder_ / "target/old.txt"));
  // The sandbox sets XDG_DATA_HOME to SandboxFolder() + "/data", which is why the trash checked
  // next lies there.
  EXPECT_EQ(ReadBytes(folder_ / "target/inner.txt"), "x");
  // The replaced folder went to the trash, not away.
  EXPECT_EQ(ReadBytes(SandboxFolder() + "/data/Trash/files/target/old.txt"), "old");

  // Never into itself, never over a folder that holds the source.
  EXPECT_FALSE(io_->CopyDirectory(folder_ / "full", folder_ / "full/inside", true));
  // Copying full/deep over full would delete its own source; it is refused and er.txt survives.
  EXPECT_FALSE(io_->CopyDirectory(folder_ / "full/deep", folder_ / "full", true));
  EXPECT_EQ(ReadBytes(folder_ / "full/deep/er.txt"), "deep");
  EXPECT_FALSE(io_->CopyDirectory(folder_ / "missing", folder_ / "x", true));
  // A relative destination is refused.
  EXPECT_FALSE(io_->CopyDirectory(folder_ / "full", "nofolder", true));
}

TEST_F(FileOperationsTest, MoveDirectoryNeverReplaces) {
  // Even an empty folder as destination is refused; the source stays.
  EXPECT_FALSE(io_->MoveDirectory(folder_ / "full", folder_ / "empty"));
  EXPECT_TRUE(Exists(folder_ / "full/inner.txt"));
  EXPECT_FALSE(io_->MoveDirectory(folder_ / "missing", folder_ / "x"));
  EXPECT_FALSE(io_->MoveDirectory(folder_ / "full", ""));
  EXPECT_TRUE(io_->MoveDirectory(folder_ / "full", folder_ / "moved"));
  EXPECT_EQ(ReadBytes(folder_ / "moved/inner.txt"), "x");
  EXPECT_FALSE(Exists(folder_ / "full"));
}

TEST_F(FileOperationsTest, ReadFileReturnsTheWholeFile) {
  LogCapture log;
  std::string big = RandomBytes(100000, 1);
  WriteBytes(folder_ / "big.bin", big);
  // A stale value shows that the read replaces what the string held.
  std::string data = "stale";
  ASSERT_TRUE(io_->ReadFile(folder_ / "big.bin", &data));
  EXPECT_EQ(data, big);
  WriteBytes(folder_ / "zero.bin", "");
  ASSERT_TRUE(io_->ReadFile(folder_ / "zero.bin", &data));
  // A zero-byte file is a successful read that empties the string.
  EXPECT_EQ(data, "");
  EXPECT_FALSE(io_->ReadFile(folder_ / "missing", &data));
  EXPECT_FALSE(io_->ReadFile(folder_ / "big.bin", nullptr));
  // A missing file and a null output pointer fail without any log line.
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_FALSE(io_->ReadFile(folder_ / "full", &data));
  // The pipe has no writer; opening it for reading could wait for one.
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(io_->ReadFile(folder_ / "fifo", &data));  // a pipe must not block the reader
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ReadFile was unable to open file: " + (folder_ / "full"),
                                                      "ReadFile was unable to open file: " + (folder_ / "fifo")}));
}

TEST_F(FileOperationsTest, CompareFileContentsChunkByChunk) {
  const size_t chunk = file_io::kCompareChunkSize;
  // 2 × chunk + 1 bytes, so the final byte sits alone in a third chunk.
  std::string body = RandomBytes(2 * chunk + 1, 2);
  std::string lastByteDiffers = body;
  // Flips the lowest bit of that last byte only.
  lastByteDiffers.back() ^= 1;
  WriteBytes(folder_ / "a", body);
  WriteBytes(folder_ / "same", body);
  WriteBytes(folder_ / "last", lastByteDiffers);
  WriteBytes(folder_ / "one-chunk", body.substr(0, chunk));
  WriteBytes(folder_ / "two-chunks", body.substr(0, 2 * chunk));
  WriteBytes(folder_ / "e1", "");
  WriteBytes(folder_ / "e2", "");
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {folder_ / "a", folder_ / "same", true},
      {folder_ / "a", folder_ / "last", false},
      {folder_ / "one-chunk", folder_ / "two-chunks", false},  // a prefix is not equal
      {folder_ / "two-chunks", folder_ / "one-chunk", false},
      {folder_ / "e1", folder_ / "e2", true},
      {folder_ / "e1", folder_ / "a", false},
      {folder_ / "missing", folder_ / "missing", true},  // same text: not even read
      {folder_ / "a", folder_ / "missing", false},
      {folder_ / "full", folder_ / "empty", false},  // folders are not readable files
      {folder_ / "fifo", folder_ / "e1", false},     // nor are pipes: they could block
      {"", folder_ / "a", false},
  };
  // A missing file compared with itself is equal because the two paths are the same text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(io_->CompareFileContents(c.a, c.b), c.equal);
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
