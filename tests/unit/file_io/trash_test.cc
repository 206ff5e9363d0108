// Deletion to the desktop trash of the test's HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "shell/linux/desktop_trash.h"
#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;

class TrashTest : public ::testing::Test {
 protected:
  // TearDown removes the trash and the HOME-based .local tree, then puts XDG_DATA_HOME back to the
  // sandbox data folder. HomeTrashIsUnderHomeWithoutXdgDataHome unsets that variable, and without
  // the reset a later test would look in the wrong trash.
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(trash_, error);
    std::filesystem::remove_all(SandboxFolder() + "/home/.local", error);
    setenv("XDG_DATA_HOME", (SandboxFolder() + "/data").c_str(), 1);
  }

  // The info file must match exactly three lines: the header, Path, and a DeletionDate of the form
  // YYYY-MM-DDThh:mm:ss with nothing after it. The recorded Path must then equal the escaped form
  // of the original path.
  void ExpectInfo(const std::string& infoFile, const std::string& originalPath) {
    std::string text = ReadBytes(infoFile);
    std::regex format("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, format)) << text;
    EXPECT_EQ(match[1].str(), EscapeTrashInfoPath(originalPath));
  }

  // trash_ points into the same data folder that TearDown restores as XDG_DATA_HOME.
  std::string trash_ = SandboxFolder() + "/data/Trash";
  TempFolder folder_;
  ManagerPtr io_ = MakeManager();
};

TEST_F(TrashTest, DeletedItemsLandInTheTrashWithTheirInfo) {
  WriteBytes(folder_ / "page.html", "first");
  // With the flag set, the file must leave its folder, keep its bytes under trash_/files, and gain
  // a matching .trashinfo under trash_/info.
  ASSERT_TRUE(io_->DeleteFile(folder_ / "page.html", true));
  EXPECT_FALSE(Exists(folder_ / "page.html"));
  EXPECT_EQ(ReadBytes(trash_ + "/files/page.html"), "first");
  ExpectInfo(trash_ + "/info/page.html.trashinfo", folder_ / "page.html");

  // A second item of the same name gets a name of its own.
  WriteBytes(folder_ / "page.html", "second");
  // page.html is already in the trash, so the new entry becomes page.2.html, with the number put
  // before the extension. Its info file follows the new name, while Path still records the
  // original location.
  ASSERT_TRUE(io_->DeleteFile(folder_ / "page.html", true));
  EXPECT_EQ(ReadBytes(trash_ + "/files/page.2.html"), "second");
  ExpectInfo(trash_ + "/info/page.2.html.trashinfo", folder_ / "page.html");

  WriteBytes(folder_ / "site/index.html", "index");
  // The trailing slash is not part of the trashed name: the info file is site.trashinfo, and Path
  // has no slash.
  ASSERT_TRUE(io_->DeleteDirectory(folder_ / "site/", true));
  EXPECT_FALSE(Exists(folder_ / "site"));
  EXPECT_EQ(ReadBytes(trash_ + "/files/site/index.html"), "index");
  ExpectInfo(trash_ + "/info/site.trashinfo", folder_ / "site");
  // The trash folder is expected to be readable and writable by its owner only.
  EXPECT_EQ(PermissionBits(trash_), 0700u);
}

TEST_F(TrashTest, HomeTrashIsUnderHomeWithoutXdgDataHome) {
  // Without XDG_DATA_HOME, the trash must be under HOME/.local/share. The sandbox HOME is
  // SandboxFolder()/home.
  unsetenv("XDG_DATA_HOME");
  WriteBytes(folder_ / "note.txt", "n");
  ASSERT_TRUE(io_->DeleteFile(folder_ / "note.txt", true));
  EXPECT_EQ(ReadBytes(SandboxFolder() + "/home/.local/share/Trash/files/note.txt"), "n");
  EXPECT_TRUE(Exists(SandboxFolder() + "/home/.local/share/Trash/info/note.txt.trashinfo"));
}

TEST_F(TrashTest, MissingItemIsNotTrashed) {
  LogCapture log;
  EXPECT_FALSE(io_->DeleteFile(folder_ / "missing.txt", true));
  // A missing source returns false, writes an error-level log line naming the file, and leaves no
  // info file behind.
  EXPECT_TRUE(HasEntry(log, 'E', "DeleteFile failed for file:" + (folder_ / "missing.txt")));
  EXPECT_FALSE(Exists(trash_ + "/info/missing.txt.trashinfo"));
}

TEST(TrashInfoPathTest, EscapesLikeAUrl) {
  // Each byte outside the kept set is percent-encoded. A space becomes %20, é becomes its two
  // UTF-8 bytes %C3%A9, and % becomes %25. Slashes and the marks on the next line stay as they
  // are.
  EXPECT_EQ(EscapeTrashInfoPath("/a b/é%.txt"), "/a%20b/%C3%A9%25.txt");
  EXPECT_EQ(EscapeTrashInfoPath("/ok-_.!~*'()/x"), "/ok-_.!~*'()/x");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
