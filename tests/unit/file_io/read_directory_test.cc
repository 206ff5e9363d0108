// One-level listings: kind and extension filters, entry facts, and the time budget.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;
using file_io::DirectoryEntry;

// Sorting makes the comparison independent of the order in which ReadDirectory returns entries.
std::vector<std::string> Names(const std::deque<DirectoryEntry>& entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The fixture folder holds four files and one folder: one file has an upper-case extension, one
// has no extension, and the folder's name ends in ".html", so extension filters can be checked
// against a folder.
class ReadDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Five bytes, so the entry facts test can expect a size of 5.
    WriteBytes(folder_ / "a.html", "12345");
    WriteBytes(folder_ / "b.HTM", "");
    WriteBytes(folder_ / "c.txt", "");
    WriteBytes(folder_ / "noext", "");
    std::filesystem::create_directories(folder_ / "sub.html");
    // A fixed clock: the budget never runs out unless a test says so.
    io_->clock = [] { return int64_t{1000000}; };
  }

  // The start value passed equals the fixed clock, so no time has passed and the listing never
  // times out; expectOk lets a case expect failure.
  std::deque<DirectoryEntry> List(int kind, const std::string& extensions, bool expectOk = true) {
    std::deque<DirectoryEntry> entries;
    bool timedOut = false;
    EXPECT_EQ(io_->ReadDirectory(folder_.path(), kind, extensions, &entries, 1000000, &timedOut), expectOk);
    EXPECT_FALSE(timedOut);
    return entries;
  }

  TempFolder folder_;
  ManagerPtr io_ = MakeManager();
};

// From the cases, kind 0 lists everything, 1 only files and 2 only folders. Extensions are
// separated by semicolons, empty items are skipped, and matching ignores case: "HTML" matches
// a.html but not b.HTM, because "htm" is a different extension.
TEST_F(ReadDirectoryTest, KindAndExtensionFilters) {
  using V = std::vector<std::string>;
  struct Case {
    int kind;
    std::string extensions;
    V names;
  } cases[] = {
      {0, "", V{"a.html", "b.HTM", "c.txt", "noext", "sub.html"}},
      {1, "", V{"a.html", "b.HTM", "c.txt", "noext"}},
      {2, "", V{"sub.html"}},
      {0, "html;htm", V{"a.html", "b.HTM", "sub.html"}},  // folders are never filtered by extension
      {1, "HTML", V{"a.html"}},
      {1, "txt;;", V{"c.txt"}},
      {2, "txt", V{"sub.html"}},  // the extension filter does not apply to folder listings
  };
  // SCOPED_TRACE tags any failure with the kind and extension list of the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.extensions);
    EXPECT_EQ(Names(List(c.kind, c.extensions)), c.names);
  }
}

TEST_F(ReadDirectoryTest, EntriesCarryTheirFacts) {
  // Mode 0444 leaves c.txt read-only, so its entry must report writable as false.
  chmod((folder_ / "c.txt").c_str(), 0444);
  // One link points to a real folder and one points to nothing, so both link kinds show up in the
  // listing.
  std::filesystem::create_symlink(folder_ / "sub.html", folder_ / "folder-link");
  std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "dangling");
  std::deque<DirectoryEntry> entries;
  bool timedOut = false;
  // A trailing separator or none: the same listing.
  ASSERT_TRUE(io_->ReadDirectory(folder_.path() + "/", 0, "", &entries, 1000000, &timedOut));
  for (const DirectoryEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    // Even with the trailing separator, fullPath is the folder joined to the name with no doubled
    // separator.
    EXPECT_EQ(entry.fullPath, folder_ / entry.name);
    if (entry.name == "a.html") {
      EXPECT_EQ(entry.kind, file_io::kFileEntry);
      EXPECT_EQ(entry.size, 5u);
      EXPECT_TRUE(entry.writable);
      EXPECT_FALSE(entry.symbolicLink);
      struct stat info{};
      ASSERT_EQ(stat((folder_ / "a.html").c_str(), &info), 0);
      // Milliseconds come from seconds times 1000 plus nanoseconds over one million: 12 s and
      // 345000000 ns give 12345.
      EXPECT_EQ(entry.modificationTime, info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000);
      EXPECT_GT(entry.creationTime, 0);
    } else if (entry.name == "c.txt") {
      EXPECT_FALSE(entry.writable);
    } else if (entry.name == "sub.html") {
      EXPECT_EQ(entry.kind, file_io::kDirectoryEntry);
      EXPECT_EQ(entry.size, 0u);
      EXPECT_TRUE(entry.writable);
    } else if (entry.name == "folder-link") {
      EXPECT_EQ(entry.kind, file_io::kDirectoryEntry);
      EXPECT_TRUE(entry.symbolicLink);
    } else if (entry.name == "dangling") {
      // A link whose target is missing is still listed, reported as a file.
      EXPECT_EQ(entry.kind, file_io::kFileEntry);
      EXPECT_TRUE(entry.symbolicLink);
    }
  }
  // Seven is the five fixture entries plus the two links, so no entry is dropped, the dangling
  // link included.
  EXPECT_EQ(entries.size(), 7u);
}

// Each call fails on its own input: a missing path, a file, an empty path, a null output list and
// a null timeout flag. None of them adds entries or sets the flag.
TEST_F(ReadDirectoryTest, FailsForWhatIsNoFolder) {
  std::deque<DirectoryEntry> entries;
  bool timedOut = false;
  EXPECT_FALSE(io_->ReadDirectory(folder_ / "missing", 0, "", &entries, 0, &timedOut));
  EXPECT_FALSE(io_->ReadDirectory(folder_ / "a.html", 0, "", &entries, 0, &timedOut));
  EXPECT_FALSE(io_->ReadDirectory("", 0, "", &entries, 0, &timedOut));
  EXPECT_FALSE(io_->ReadDirectory(folder_.path(), 0, "", nullptr, 0, &timedOut));
  EXPECT_FALSE(io_->ReadDirectory(folder_.path(), 0, "", &entries, 0, nullptr));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(timedOut);
}

// The clock returns 1000, 2000, 3000 on successive calls against a start of 0, one call per entry.
TEST_F(ReadDirectoryTest, BudgetIsCheckedAfterEveryEntry) {
  // Each look at the clock advances it by 1000 ms: the third entry ends
  // the listing (3000 ms > 2000 ms), which then fails without a result.
  int64_t now = 0;
  io_->clock = [&now] { return now += 1000; };
  std::deque<DirectoryEntry> entries;
  bool timedOut = false;
  // The listing fails on the time limit, yet the three entries read so far stay in the output.
  EXPECT_FALSE(io_->ReadDirectory(folder_.path(), 0, "", &entries, 0, &timedOut));
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(entries.size(), 3u);

  // Exactly 2000 ms is still within the budget.
  io_->clock = [] { return int64_t{2000}; };
  entries.clear();
  timedOut = false;
  EXPECT_TRUE(io_->ReadDirectory(folder_.path(), 0, "", &entries, 0, &timedOut));
  EXPECT_FALSE(timedOut);
  // All five fixture entries are read when elapsed time equals the limit.
  EXPECT_EQ(entries.size(), 5u);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
