// Building archives (into a file, in memory, the estimate archive) and
// extracting them, malicious ones included.
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/core/zip_extractor.h"
#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;
using file_io::ArchiveEntry;
using file_io::UnzipResult;

// Builds an entry whose content is the given string, stored under name in the archive.
ArchiveEntry StringEntry(const std::string& name, const std::string& data) {
  ArchiveEntry entry;
  entry.sourceType = file_io::kStringSource;
  entry.data = data;
  entry.destinationName = name;
  return entry;
}

// Builds an entry whose content is read from the file at path when the archive is written.
ArchiveEntry FileEntry(const std::string& name, const std::string& path) {
  ArchiveEntry entry;
  entry.sourceType = file_io::kFileSource;
  entry.sourcePath = path;
  entry.destinationName = name;
  return entry;
}

// Writes an archive whose entries carry exactly the given names (and, for a
// non-zero mode, that Unix mode), as a hostile tool could.
struct RawEntry {
  std::string name;
  std::string data;
  unsigned mode = 0;
};
// Writes through minizip directly, so none of the manager's name checks apply, and names such as
// "../x" reach the archive exactly as given. A failed ASSERT returns only from this helper, so the
// calling test carries on with a missing or partial archive.
void WriteRawArchive(const std::string& path, const std::vector<RawEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const RawEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mday = 1;
    // Unix tools read an entry's file mode from the top 16 bits of the external attributes.
    info.external_fa = static_cast<uLong>(entry.mode) << 16;
    // Negative window bits select the raw deflate stream that ZIP stores. The version-made-by
    // value puts the Unix host code 3 in its high byte only when a mode is given, so readers
    // honour the mode bits only for those entries.
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                      0, entry.mode ? (3u << 8) | 20u : 20u, 0, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Every path below folder, relative, sorted.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> paths;
  // The iterator does not follow directory links by default, so a link is listed but not entered.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    paths.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Releases the reusable estimate archive and removes the per-user temporary folder, named with
  // the user id, so that temporary files from one test do not reach the next.
  void TearDown() override {
    io_->ReleaseEstimateResources();
    std::error_code error;
    std::filesystem::remove_all(SandboxFolder() + "/tmp/quorl-studio-" + std::to_string(getuid()), error);
  }

  // Joins the names directly under the temp root, each followed by ";", so a test can compare them
  // as one string; an empty result means nothing was created.
  std::string TempRootEntries() {
    std::string root;
    EXPECT_TRUE(io_->GetTempRoot(&root));
    std::string names;
    for (const std::string& name : ListNames(root)) names += name + ";";
    return names;
  }

  TempFolder folder_;
  ManagerPtr io_ = MakeManager();
};

TEST_F(ArchiveTest, ZipIntoAFileOpensWithTheUnzipCommand) {
  std::string binary = RandomBytes(100000, 3);
  WriteBytes(folder_ / "source.bin", binary);
  chmod((folder_ / "source.bin").c_str(), 0750);
  std::vector<ArchiveEntry> entries = {StringEntry("a.txt", "hello"),
                                       FileEntry("dir/b.bin", folder_ / "source.bin"),
                                       StringEntry("sub\\c.txt", "third"), StringEntry("é ü.txt", "utf-8 name")};
  uint64_t raw = 0, zipped = 0;
  ASSERT_TRUE(io_->ZipFiles(entries, folder_ / "out.zip", &raw, &zipped));
  // The raw size is the sum of the uncompressed lengths: 5 for "hello", 100000 for the file, 5 for
  // "third" and 10 for "utf-8 name".
  EXPECT_EQ(raw, 5u + 100000u + 5u + 10u);
  // The reported zipped size is the length of the whole archive file.
  EXPECT_EQ(zipped, std::filesystem::file_size(folder_ / "out.zip"));

  // The system unzip command must accept the archive. Its output shows that the backslash in
  // "sub\c.txt" became a folder separator, that the UTF-8 name survived and that the file's 0750
  // mode was stored.
  ASSERT_EQ(RunCommand("unzip -q \"" + (folder_ / "out.zip") + "\" -d \"" + (folder_ / "x") + "\""), 0);
  EXPECT_EQ(ReadBytes(folder_ / "x/a.txt"), "hello");
  EXPECT_EQ(ReadBytes(folder_ / "x/dir/b.bin"), binary);
  EXPECT_EQ(ReadBytes(folder_ / "x/sub/c.txt"), "third");
  EXPECT_EQ(ReadBytes(folder_ / "x/é ü.txt"), "utf-8 name");
  EXPECT_EQ(PermissionBits(folder_ / "x/dir/b.bin"), 0750u);
  // unzip -t checks each entry's CRC without extracting anything.
  EXPECT_EQ(RunCommand("unzip -tq \"" + (folder_ / "out.zip") + "\""), 0);
}

TEST_F(ArchiveTest, EstimateBelowTheBufferSizeStaysInMemory) {
  uint64_t raw = 0, estimated = 0, fileRaw = 0, fileSize = 0;
  // An empty archive path asks only for the compressed size, and a small input like this one is
  // measured in memory.
  ASSERT_TRUE(io_->ZipFiles({StringEntry("five.txt", "12345")}, "", &raw, &estimated));
  EXPECT_EQ(raw, 5u);
  // The same archive written to a file has the estimated length.
  ASSERT_TRUE(io_->ZipFiles({StringEntry("five.txt", "12345")}, folder_ / "five.zip", &fileRaw, &fileSize));
  EXPECT_EQ(estimated, fileSize);
  EXPECT_EQ(TempRootEntries(), "");  // nothing was written for the estimate
}

TEST_F(ArchiveTest, EstimateAboveTheBufferSizeUsesOneReusableArchive) {
  // A size of exactly the buffer size is enough to move the estimate from memory to a temporary
  // file.
  std::string big = RandomBytes(file_io::kEstimateBufferSize, 4);  // not below the buffer size
  WriteBytes(folder_ / "big.bin", big);
  uint64_t raw = 0, estimated = 0;
  ASSERT_TRUE(io_->ZipFiles({FileEntry("big.bin", folder_ / "big.bin")}, "", &raw, &estimated));
  EXPECT_EQ(raw, file_io::kEstimateBufferSize);
  std::string root;
  ASSERT_TRUE(io_->GetTempRoot(&root));
  std::vector<std::string> folders = ListNames(root);
  // A single estimate folder under the temp root holds estimate.zip, whose length is the reported
  // estimate.
  ASSERT_EQ(folders.size(), 1u);
  std::string estimate = root + "/" + folders[0] + "/estimate.zip";
  EXPECT_EQ(estimated, std::filesystem::file_size(estimate));
  EXPECT_GT(estimated, raw);  // random bytes do not compress

  // A second large estimate reuses the same archive.
  ASSERT_TRUE(io_->ZipFiles({FileEntry("a", folder_ / "big.bin"), StringEntry("b", "more")}, "", &raw, &estimated));
  // The 4 extra raw bytes come from "more", added to the big file.
  EXPECT_EQ(raw, file_io::kEstimateBufferSize + 4u);
  EXPECT_EQ(ListNames(root), folders);
  EXPECT_EQ(estimated, std::filesystem::file_size(estimate));

  // Releasing removes the estimate folder; TearDown then releases again with nothing left to
  // remove.
  io_->ReleaseEstimateResources();
  EXPECT_TRUE(ListNames(root).empty());
}

TEST_F(ArchiveTest, ZipRefusesIncompleteInput) {
  WriteBytes(folder_ / "file.txt", "x");
  WriteBytes(folder_ / "empty.txt", "");
  // A FIFO exists on disk but is not a regular file, which gives a source that exists yet cannot
  // be packed.
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string what;
    std::vector<ArchiveEntry> entries;
    std::string archive;
  } cases[] = {
      {"no entries", {}, folder_ / "a.zip"},
      {"empty name", {StringEntry("", "data")}, folder_ / "a.zip"},
      {"empty data", {StringEntry("a.txt", "")}, folder_ / "a.zip"},
      {"missing source", {FileEntry("m", folder_ / "missing")}, folder_ / "a.zip"},
      {"nothing to pack", {FileEntry("e", folder_ / "empty.txt")}, folder_ / "a.zip"},
      {"no room for the archive", {StringEntry("a.txt", "x")}, folder_ / "no/such/folder/a.zip"},
      // A source that cannot be added fails the archive instead of leaving it out.
      {"unreadable source", {StringEntry("a.txt", "x"), FileEntry("f", folder_ / "fifo")}, folder_ / "a.zip"},
  };
  // Each case must fail and must leave no archive file behind, even when some entries were fine,
  // as in the unreadable-source case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t raw = 7, zipped = 7;
    EXPECT_FALSE(io_->ZipFiles(c.entries, c.archive, &raw, &zipped));
    EXPECT_FALSE(Exists(c.archive));
  }
  uint64_t size = 0;
  // A null raw-size pointer fails the call even though the entry and the other size pointer are
  // valid.
  EXPECT_FALSE(io_->ZipFiles({StringEntry("a", "b")}, "", nullptr, &size));
}

TEST_F(ArchiveTest, UnzipExtractsEveryEntryWithItsSizes) {
  std::string binary = RandomBytes(70000, 5);
  WriteBytes(folder_ / "bin", binary);
  uint64_t raw = 0, zipped = 0;
  ASSERT_TRUE(io_->ZipFiles({StringEntry("top.txt", "top"), FileEntry("a/b/c.bin", folder_ / "bin")},
                            folder_ / "in.zip", &raw, &zipped));
  std::filesystem::create_directories(folder_ / "out");
  // A file that already exists at the destination is overwritten by the archive entry of the same
  // name.
  WriteBytes(folder_ / "out/top.txt", "replaced by the archive");
  UnzipResult result;
  LogCapture log;
  ASSERT_TRUE(io_->UnZipFile(folder_ / "in.zip", folder_ / "out", &result));
  // Extracted names come back in archive order and as stored; the parent folders a and a/b are
  // created on the way without being listed.
  EXPECT_EQ(result.extracted, (std::vector<std::string>{"top.txt", "a/b/c.bin"}));
  EXPECT_TRUE(result.failed.empty());
  // rawSize sums the uncompressed sizes, 3 plus 70000. zipSize is smaller than the file size that
  // ZipFiles reported, so it counts fewer bytes than the whole archive file.
  EXPECT_EQ(result.rawSize, 70003u);
  EXPECT_GT(result.zipSize, 70000u);
  EXPECT_LT(result.zipSize, zipped);
  EXPECT_EQ(ReadBytes(folder_ / "out/top.txt"), "top");
  EXPECT_EQ(ReadBytes(folder_ / "out/a/b/c.bin"), binary);
  EXPECT_EQ(Tree(folder_ / "out"), (std::vector<std::string>{"a", "a/b", "a/b/c.bin", "top.txt"}));
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ArchiveTest, MaliciousNamesWriteNothingOutsideTheDestination) {
  std::filesystem::create_directories(folder_ / "sandbox/dest");
  std::string absolute = folder_ / "sandbox/absolute.txt";
  // The names include parent steps, an absolute path, backslash and drive-letter forms, a stored
  // symbolic link, a path that passes through that link and a folder entry.
  WriteRawArchive(folder_ / "evil.zip",
                  {{"../evil.txt", "x"},
                   {absolute, "x"},
                   {"a/../../evil2.txt", "x"},
                   {"..\\evil3.txt", "x"},
                   {"C:/windows.txt", "x"},
                   {"good/./file.txt", "good"},
                   {"link", "..", 0120777},  // a stored link becomes a plain file
                   {"link/escape.txt", "x"},
                   {"dir/", ""}});
  UnzipResult result;
  LogCapture log;
  // Any failed entry makes UnZipFile return false, while the safe entries are still written.
  EXPECT_FALSE(io_->UnZipFile(folder_ / "evil.zip", folder_ / "sandbox/dest", &result));
  // Names are reported as stored, so "good/./file.txt" keeps its dot segment even though it lands
  // as good/file.txt.
  EXPECT_EQ(result.extracted, (std::vector<std::string>{"good/./file.txt", "link", "dir/"}));
  EXPECT_EQ(result.failed, (std::vector<std::string>{"../evil.txt", absolute, "a/../../evil2.txt", "..\\evil3.txt",
                                                     "C:/windows.txt", "link/escape.txt"}));
  // Nothing appears in the sandbox outside dest, and the absolute path was never created.
  EXPECT_EQ(Tree(folder_ / "sandbox"),
            (std::vector<std::string>{"dest", "dest/dir", "dest/good", "dest/good/file.txt", "dest/link"}));
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "sandbox/dest/link"));
  // The link entry's target text became ordinary file content.
  EXPECT_EQ(ReadBytes(folder_ / "sandbox/dest/link"), "..");
  std::vector<std::string> messages = log.Messages();
  // There is one log line per failed entry, carrying the code UnzipItem returned: 1 for the first
  // parent-step name and 3 for the name that passes through the plain file "link".
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0], "UnZipFile failure: UnzipItem() returned 1 for file entry ../evil.txt");
  EXPECT_EQ(messages[5], "UnZipFile failure: UnzipItem() returned 3 for file entry link/escape.txt");
  // The line for the absolute name is checked only for having been recorded with the 'E' mark.
  EXPECT_TRUE(HasEntry(log, 'E', messages[1]));
}

TEST_F(ArchiveTest, UnzipNeverFollowsALinkInTheDestination) {
  TempFolder outside;
  std::filesystem::create_directories(folder_ / "dest");
  // dest/docs points to a folder outside the destination and dest/note.txt links to a file there,
  // so following either link would write outside the destination.
  std::filesystem::create_directory_symlink(outside.path(), folder_ / "dest/docs");
  std::filesystem::create_symlink(outside / "target.txt", folder_ / "dest/note.txt");
  WriteRawArchive(folder_ / "a.zip", {{"docs/planted.txt", "x"}, {"note.txt", "replaces the link"}});
  UnzipResult result;
  EXPECT_FALSE(io_->UnZipFile(folder_ / "a.zip", folder_ / "dest", &result));
  // The entry through the folder link fails instead of writing into the outside folder.
  EXPECT_EQ(result.failed, std::vector<std::string>{"docs/planted.txt"});
  EXPECT_TRUE(ListNames(outside.path()).empty());
  // The link itself was replaced by the file; its target was never written.
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "dest/note.txt"));
  EXPECT_EQ(ReadBytes(folder_ / "dest/note.txt"), "replaces the link");
}

TEST_F(ArchiveTest, UnzipFailuresAndTheirLogLines) {
  std::filesystem::create_directories(folder_ / "dest");
  WriteBytes(folder_ / "not.zip", "this is not an archive");
  WriteRawArchive(folder_ / "good.zip", {{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}});
  // Damage the first entry's compressed bytes (right after its 30-byte header and name).
  std::string damaged = ReadBytes(folder_ / "good.zip");
  // Inverting these ten bytes damages the compressed data while leaving the header and the name
  // before offset 35 unchanged.
  for (size_t i = 35; i < 45; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  WriteBytes(folder_ / "damaged.zip", damaged);
  // A directory that claims one entry more than it holds.
  std::string overcounted = ReadBytes(folder_ / "good.zip");
  // The end-of-central-directory record starts with the signature PK\x05\x06, and rfind takes the
  // last occurrence.
  size_t end = overcounted.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  // Offsets 8 and 10 of that record hold the entry count on this disk and the total entry count;
  // both change from 2 to 3.
  overcounted[end + 8] = overcounted[end + 10] = 3;
  WriteBytes(folder_ / "overcounted.zip", overcounted);
  WriteBytes(folder_ / "plain.txt", "secret");
  // zip -P encrypts the entry with a password, and extraction without that password fails.
  ASSERT_EQ(RunCommand("cd \"" + folder_.path() + "\" && zip -q -P pw locked.zip plain.txt"), 0);

  UnzipResult result;
  {
    LogCapture log;  // a missing destination fails before the archive is opened
    EXPECT_FALSE(io_->UnZipFile(folder_ / "good.zip", folder_ / "missing", &result));
    // A missing archive also fails without logging a line.
    EXPECT_FALSE(io_->UnZipFile(folder_ / "missing.zip", folder_ / "dest", &result));
    EXPECT_TRUE(log.Messages().empty());
  }
  {
    LogCapture log;
    EXPECT_FALSE(io_->UnZipFile(folder_ / "not.zip", folder_ / "dest", &result));
    // An archive that cannot be opened logs one line naming the file.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "UnZipFile failure: OpenZip() returned a NULL HZIP handle for file " +
                                  (folder_ / "not.zip")});
  }
  {
    LogCapture log;
    EXPECT_FALSE(io_->UnZipFile(folder_ / "damaged.zip", folder_ / "dest", &result));
    // Only the damaged entry fails, with code 4.
    EXPECT_EQ(result.failed, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(result.extracted, std::vector<std::string>{"b.txt"});  // the rest still comes out
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"UnZipFile failure: UnzipItem() returned 4 for file entry a.txt"});
    EXPECT_EQ(ListNames(folder_ / "dest"), std::vector<std::string>{"b.txt"});  // no partial file
  }
  {
    LogCapture log;
    EXPECT_FALSE(io_->UnZipFile(folder_ / "overcounted.zip", folder_ / "dest", &result));
    // Both real entries still extract; then reading the third claimed entry fails with -103 at
    // index 2.
    EXPECT_EQ(result.extracted, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"UnZipFile failure: GetZipItem() returned -103 for file entry at index 2"});
  }
  {
    LogCapture log;
    EXPECT_FALSE(io_->UnZipFile(folder_ / "locked.zip", folder_ / "dest", &result));
    // The encrypted entry fails with code 2.
    EXPECT_EQ(result.failed, std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"UnZipFile failure: UnzipItem() returned 2 for file entry plain.txt"});
  }
}

// SplitEntryName accepts a name only if every part stays inside the destination. Slashes and
// backslashes both separate parts, empty and "." parts are dropped, and a trailing separator marks
// a folder. A part equal to ".." fails, while dots inside a part are allowed. Empty names, names
// with no parts left, absolute names and drive-letter names fail.
TEST(EntryNameTest, SplitsOnlyNamesThatStayInside) {
  using V = std::vector<std::string>;
  struct Case {
    std::string name;
    bool ok, directory;
    V parts;
  } cases[] = {
      {"a/b.txt", true, false, V{"a", "b.txt"}},
      {"a\\b\\", true, true, V{"a", "b"}},
      {"./a//b", true, false, V{"a", "b"}},
      {"a..b/c..", true, false, V{"a..b", "c.."}},
      {"", false, false, V{}},
      {"./", false, true, V{}},
      {"/etc/x", false, false, V{}},
      {"\\x", false, false, V{}},
      {"C:x", false, false, V{}},
      {"a/../b", false, false, V{}},
      {"..", false, false, V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V parts;
    bool directory = false;
    EXPECT_EQ(file_io::SplitEntryName(c.name, &parts, &directory), c.ok);
    // The parts and the directory flag are checked only when the split succeeds.
    if (c.ok) {
      EXPECT_EQ(parts, c.parts);
      EXPECT_EQ(directory, c.directory);
    }
  }
}

TEST(EntryNameTest, NamesWithoutUtf8AreReadAsCodePage437) {
  // An unflagged name's high bytes are mapped through code page 437, an unflagged name that is
  // already valid UTF-8 passes unchanged, and a name flagged as UTF-8 is never converted.
  EXPECT_EQ(file_io::DecodeEntryName("caf\x82.txt", false), "café.txt");
  EXPECT_EQ(file_io::DecodeEntryName("café.txt", false), "café.txt");
  EXPECT_EQ(file_io::DecodeEntryName("\x82", true), "\x82");  // flagged UTF-8: kept as stored
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
