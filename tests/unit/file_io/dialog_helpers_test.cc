// What the file dialogs are built from: filters from file types, the default
// extension of a saved file, and their refusal off the interface thread.
#include <gtest/gtest.h>

#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;
using file_io::FileIOManagerBase;
using file_io::FileType;

TEST(DialogHelpersTest, AppendDefaultExtension) {
  struct Case {
    std::string initial, chosen, expected;
  } cases[] = {
      {"/a/page.html", "/b/new", "/b/new.html"},
      {"/a/page.html", "/b.x/new", "/b.x/new"},  // any "." in the chosen path counts
      {"/a/page.html", "/b/new.htm", "/b/new.htm"},
      {"/a/page", "/b/new", "/b/new"},
      {"/a.d/page", "/b/new", "/b/new"},  // the folder's "." is no extension
      {"/a/page.", "/b/new", "/b/new"},
      {"", "/b/new", "/b/new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial + " + " + c.chosen);
    std::string result;
    ASSERT_TRUE(FileIOManagerBase::AppendDefaultExtension(c.initial, c.chosen, &result));
    EXPECT_EQ(result, c.expected);
  }
  std::string result = "unchanged";
  EXPECT_FALSE(FileIOManagerBase::AppendDefaultExtension("/a/p.html", "/" + std::string(4093, 'n'), &result));
  EXPECT_EQ(result, "unchanged");
}

TEST(DialogHelpersTest, FiltersFromFileTypes) {
  using V = std::vector<std::string>;
  struct Case {
    std::vector<FileType> types;
    V filters;
  } cases[] = {
      {{{"HTML files", {"html", "htm"}}, {"All files", {"*"}}}, V{"HTML files (*.html *.htm)", "All files (*)"}},
      {{{"Images", {"", "png", ""}}}, V{"Images (*.png)"}},  // empty extensions are skipped
      {{{"HTML files", {"html"}}, {"Nothing", {""}}}, V{}},  // one unusable type: no filters at all
      {{{"", {"html"}}}, V{}},
      {{}, V{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileIOManager::QtNameFilters(c.types), c.filters);
  }
  std::vector<file_io::FileTypeFilter> filters;
  ASSERT_TRUE(FileIOManagerBase::BuildFileTypeFilters({{"Pages", {"html", "htm"}}}, &filters));
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].displayName, "Pages");
  EXPECT_EQ(filters[0].patterns, "*.html;*.htm");
}

TEST(DialogHelpersTest, DialogsNeedTheInterfaceThread) {
  ManagerPtr io = MakeManager();
  LogCapture log;
  std::vector<std::string> paths{"stale"};
  std::string path = "stale";
  EXPECT_EQ(io->ShowOpenDialog("", "", true, {}, &paths), 0);
  EXPECT_FALSE(io->ShowSaveDialog("", "", {}, &path));
  EXPECT_FALSE(io->ChooseFolder("", "", &path));
  EXPECT_EQ(path, "stale");
  EXPECT_EQ(log.Messages().size(), 3u);
  EXPECT_TRUE(HasEntry(log, 'E', "File dialogs can only be shown on the user interface thread"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
