// The private temporary area: its root, unique folders, and the erase with its
// refusals and time limit.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;

// Each user id gets its own folder under the sandbox's tmp.
std::string PrivateTemp() { return SandboxFolder() + "/tmp/quorl-studio-" + std::to_string(getuid()); }
// The root of the temporary area sits inside the per-user private folder.
std::string TempRoot() { return PrivateTemp() + "/quorl_studio_temp_files"; }

// TearDown removes the whole private folder so each test starts without one; the error_code
// overload keeps a missing folder from throwing.
class TempAreaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(PrivateTemp(), error);
  }
  ManagerPtr io_ = MakeManager();
};

TEST_F(TempAreaTest, RootAndUniqueFoldersArePrivate) {
  std::string root;
  // GetTempRoot creates the private folder with mode 0700 when it is absent.
  ASSERT_TRUE(io_->GetTempRoot(&root));
  EXPECT_EQ(root, TempRoot());
  EXPECT_EQ(PermissionBits(PrivateTemp()), 0700u);
  std::string temp;
  ASSERT_TRUE(io_->GetTempPath(&temp));
  EXPECT_EQ(temp, PrivateTemp() + "/");

  std::string first, second, name;
  ASSERT_TRUE(io_->CreateTempDirectory(&first));
  ASSERT_TRUE(io_->CreateTempDirectory(&second));
  EXPECT_NE(first, second);
  // Each new temporary directory is a direct child of the root.
  EXPECT_EQ(std::filesystem::path(first).parent_path(), root);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  ASSERT_TRUE(io_->MakeUniqueName(&name));
  // The unique name is two integers joined by an underscore, and either may be negative.
  EXPECT_TRUE(std::regex_match(name, std::regex("-?[0-9]+_-?[0-9]+"))) << name;
}

TEST_F(TempAreaTest, RootThatIsNotPrivateIsRefused) {
  std::string root, folder;
  ASSERT_TRUE(io_->GetTempRoot(&root));
  // Wider permissions inside the private folder are narrowed.
  chmod(root.c_str(), 0777);
  ASSERT_TRUE(io_->GetTempRoot(&root));
  EXPECT_EQ(PermissionBits(root), 0700u);

  // A link in place of the root is refused, whatever it points to.
  TempFolder elsewhere;
  // The empty root is removed and a directory link put in its place.
  std::filesystem::remove(root);
  std::filesystem::create_directory_symlink(elsewhere.path(), root);
  LogCapture log;
  EXPECT_FALSE(io_->GetTempRoot(&folder));
  EXPECT_FALSE(io_->CreateTempDirectory(&folder));
  EXPECT_FALSE(io_->EraseTempFolder());
  // All three operations refuse the linked root, log its path as an error and create nothing in
  // the link's target.
  EXPECT_TRUE(HasEntry(log, 'E', "Temporary folder is not private to the user: " + root));
  EXPECT_TRUE(ListNames(elsewhere.path()).empty());
}

TEST_F(TempAreaTest, PrivateFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the right to give a folder away";
  std::string root;
  ASSERT_TRUE(io_->GetTempRoot(&root));
  // The private folder is handed to another user id, and after that the root and new directories
  // are refused.
  ASSERT_EQ(chown(PrivateTemp().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(io_->GetTempRoot(&root));
  std::string folder;
  EXPECT_FALSE(io_->CreateTempDirectory(&folder));
}

TEST_F(TempAreaTest, EraseRefusesEverythingOutsideTheRoot) {
  std::string root, inside;
  ASSERT_TRUE(io_->GetTempRoot(&root));
  ASSERT_TRUE(io_->CreateTempDirectory(&inside));
  TempFolder outside;
  WriteBytes(outside / "keep.txt", "keep");
  std::filesystem::create_directories(root + "_sibling");
  WriteBytes(root + "_sibling/keep.txt", "keep");
  std::filesystem::create_directory_symlink(outside.path(), root + "/link-out");
  // Each case gives a path and the text expected in the log; an empty text stands for the path
  // itself.
  struct Case {
    std::string path;
    std::string logged;
  } cases[] = {
      {outside.path(), outside.path()},
      {root + "_sibling", root + "_sibling"},  // shares the root's text, is not inside it
      {inside + "/../" + std::filesystem::path(inside).filename().string(), ""},
      {root + "/link-out", root + "/link-out"},  // inside by text, outside when resolved
      {root + "/missing", root + "/missing"},
      {"", "NULL"},
  };
  for (Case& c : cases) {
    // For the ".." case the log names the path as written, although it leads back to a folder
    // inside the root.
    if (c.logged.empty()) c.logged = c.path;
    SCOPED_TRACE(c.path);
    LogCapture log;
    EXPECT_FALSE(io_->IsErasable(c.path));
    EXPECT_FALSE(io_->EraseDirectory(c.path));
    // The two calls together leave exactly one message, and an empty path is logged as "NULL".
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Specified directory cannot be erased: " + c.logged});
  }
  // The files outside the root are untouched, and the inside folder survives because its ".." form
  // was refused.
  EXPECT_EQ(ReadBytes(outside / "keep.txt"), "keep");
  EXPECT_EQ(ReadBytes(root + "_sibling/keep.txt"), "keep");
  EXPECT_TRUE(std::filesystem::is_directory(inside));
}

TEST_F(TempAreaTest, EraseRemovesTreesButNotWhatLinksPointTo) {
  std::string root, folder;
  ASSERT_TRUE(io_->GetTempRoot(&root));
  ASSERT_TRUE(io_->CreateTempDirectory(&folder));
  TempFolder outside;
  WriteBytes(outside / "keep.txt", "keep");
  WriteBytes(folder + "/a/b/c.txt", "c");
  WriteBytes(folder + "/readonly.txt", "r");
  // The erase must also remove a read-only file.
  chmod((folder + "/readonly.txt").c_str(), 0444);
  // The links themselves are erased, but the files and folders they point to are kept.
  std::filesystem::create_directory_symlink(outside.path(), folder + "/a/link-out");
  std::filesystem::create_symlink(outside / "keep.txt", folder + "/file-link");

  EXPECT_TRUE(io_->IsErasable(folder));
  EXPECT_TRUE(io_->EraseDirectory(folder));
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(ReadBytes(outside / "keep.txt"), "keep");

  // Emptying the area keeps the root.
  std::string other;
  ASSERT_TRUE(io_->CreateTempDirectory(&other));
  // A loose file placed directly in the root must be erased along with the folders.
  WriteBytes(root + "/loose.txt", "x");
  // EraseTempFolder empties the root of folders and loose files but keeps the root itself.
  EXPECT_TRUE(io_->EraseTempFolder());
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(ListNames(root).empty());
  EXPECT_TRUE(io_->EraseTempFolder());  // an empty root is fine
}

TEST_F(TempAreaTest, EraseStopsWhenItsTimeIsUp) {
  std::string folder;
  ASSERT_TRUE(io_->CreateTempDirectory(&folder));
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) WriteBytes(folder + "/" + name, "x");
  // The first look at the clock starts the erase; every later one is 1001 ms on.
  int64_t calls = 0;
  // The first read of the clock is the start; each later read is 1001 ms on, past the 1000 ms
  // limit in the message.
  io_->clock = [&calls] { return calls++ == 0 ? int64_t{0} : int64_t{1001}; };
  {
    LogCapture log;
    EXPECT_FALSE(io_->EraseDirectory(folder));
    // The expected text matches the logged message exactly, double space included.
    std::string timedOut = "Timed out while erasing directory. Operation took  longer than the allowed time of 1000ms";
    EXPECT_EQ(log.Messages(), std::vector<std::string>{timedOut});
    EXPECT_TRUE(HasEntry(log, 'I', timedOut));
    // Of the three files, one is erased before the clock check stops the erase, so two remain.
    EXPECT_EQ(ListNames(folder).size(), 2u);  // one entry went before the time ran out
  }
  // A listing that runs out of its own budget fails the erase before it starts.
  calls = 0;
  // Later reads are 2001 ms on, beyond the listing's 2000 ms budget, so the listing fails and
  // nothing is deleted.
  io_->clock = [&calls] { return calls++ == 0 ? int64_t{0} : int64_t{2001}; };
  {
    LogCapture log;
    EXPECT_FALSE(io_->EraseDirectory(folder));
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Failed to read directory contents prior to erasing the folder: " + folder});
    EXPECT_EQ(ListNames(folder).size(), 2u);
  }

  // With the clock cleared, the same erase returns true.
  io_->clock = nullptr;
  EXPECT_TRUE(io_->EraseDirectory(folder));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
