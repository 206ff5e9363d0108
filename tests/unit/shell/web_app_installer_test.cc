/*
 * Checks that InstallWebApp copies a source folder into a target and records WebAppStamp of the
 * source in a stamp file. It skips the copy when the source's stamp is unchanged, copies again
 * when the stamp differs, and keeps files found only in the target. WebAppStamp must change with a
 * file's content or name and be empty for a missing folder.
 */
#include "shell/linux/web_app_installer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

using test_support::ReadFile;
using test_support::ScopedTempDir;
using test_support::WriteFile;

TEST(WebAppInstallerTest, FillsTheFolderWhenMissingOrDifferent) {
  ScopedTempDir source;
  ScopedTempDir data;
  const std::string target = data.Child("webapp");
  std::filesystem::create_directories(source.Child("quorl/config"));
  ASSERT_TRUE(WriteFile(source.Child("quorl/config/shell_config.xml"), "<QuorlConfig/>"));
  ASSERT_TRUE(WriteFile(source.Child("index.html"), "one"));

  ASSERT_TRUE(InstallWebApp(source.path(), target));
  EXPECT_EQ(ReadFile(target + "/quorl/config/shell_config.xml"), "<QuorlConfig/>");
  EXPECT_EQ(ReadFile(target + "/index.html"), "one");
  // The stamp file holds the stamp followed by a newline.
  EXPECT_EQ(ReadFile(target + "/" + kWebAppStampName), WebAppStamp(source.path()) + "\n");

  // Same content: nothing is copied (a local change survives); files of the
  // folder's own are kept either way.
  ASSERT_TRUE(WriteFile(target + "/index.html", "local"));
  // This extra file survives both the skipped install and the repeated copy below.
  ASSERT_TRUE(WriteFile(target + "/quorl/extra.html", "extra"));
  ASSERT_TRUE(InstallWebApp(source.path(), target));
  EXPECT_EQ(ReadFile(target + "/index.html"), "local");

  // Different installed content: copied again.
  ASSERT_TRUE(WriteFile(source.Child("index.html"), "two"));
  ASSERT_TRUE(InstallWebApp(source.path(), target));
  EXPECT_EQ(ReadFile(target + "/index.html"), "two");
  EXPECT_EQ(ReadFile(target + "/quorl/extra.html"), "extra");

  // A missing source fails without creating the target folder.
  EXPECT_FALSE(InstallWebApp(source.Child("missing"), data.Child("other")));
  EXPECT_FALSE(std::filesystem::exists(data.Child("other")));
}

TEST(WebAppInstallerTest, StampFollowsNamesAndContent) {
  ScopedTempDir a;
  ASSERT_TRUE(WriteFile(a.Child("x"), "ab"));
  const std::string first = WebAppStamp(a.path());
  EXPECT_EQ(first.size(), 64u);
  ASSERT_TRUE(WriteFile(a.Child("x"), "ac"));
  const std::string second = WebAppStamp(a.path());
  EXPECT_NE(first, second);
  // The same content under a new name still changes the stamp.
  std::filesystem::rename(a.Child("x"), a.Child("y"));
  EXPECT_NE(WebAppStamp(a.path()), second);
  EXPECT_EQ(WebAppStamp(a.Child("none")), "");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
