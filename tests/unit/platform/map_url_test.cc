#include <gtest/gtest.h>

#include "shell/linux/platform_utils.h"

namespace quorl_authoring_tool_shell {
namespace {

TEST(MapUrlToLocalPathTest, MapsOnlyUrlsBelowTheBase) {
  const std::string base = "http://quorl-shell/app/";
  const std::string root = "/home/u/site/";
  const struct {
    std::string url, base, root;
    const char* expected;  // null: fails
  } cases[] = {
      {"http://quorl-shell/app/img/a%20b.png", base, root, "/home/u/site/img/a b.png"},
      // Beside or above the base: outside the local root, never mapped.
      {"http://quorl-shell/lib/x.js", base, root, nullptr},
      {"http://quorl-shell/", base, root, nullptr},
      {"http://quorl-shell/x.js", "http://quorl-shell/a/b/", root, nullptr},
      {"http://quorl-shell/a/c/d.js", "http://quorl-shell/a/b/", root, nullptr},
      {"http://quorl-shell/apples/x.js", "http://quorl-shell/app", root, nullptr},
      {"http://quorl-shell/app/x.js", "http://quorl-shell/app", "/home/u/site", "/home/u/site/x.js"},
      {"http://quorl-shell/app/", base, root, "/home/u/site"},
      {"http://quorl-shell/app/caf%C3%A9.png", base, root, "/home/u/site/caf\xC3\xA9.png"},
      // Not UTF-8 once decoded: the URL is taken as it came.
      {"http://quorl-shell/app/%E9t%E9.png", base, root, "/home/u/site/%E9t%E9.png"},
      // Scheme and host in any letter case; the path as the file system spells it.
      {"HTTP://Quorl-Shell/app/x.js", base, root, "/home/u/site/x.js"},
      {"http://quorl-shell/APP/x.js", base, root, nullptr},
      {"http://quorl-shell/app/a/./b.png", base, root, "/home/u/site/a/b.png"},
      {"http://quorl-shell/app/a%5Cb.png", base, root, "/home/u/site/a\\b.png"},
      {"http://other-host/app/x.js", base, root, nullptr},
      {"not a url", base, root, nullptr},
      // ".." that appears only after decoding would leave the mapped folders.
      {"http://quorl-shell/app/..%2F..%2F..%2Fetc/passwd", base, root, nullptr},
      {"http://quorl-shell/app/%2E%2E/x", base, root, nullptr},
      {"http://quorl-shell/app/a%00.png", base, root, nullptr},
      {"", base, root, nullptr},
      {"http://quorl-shell/app/x", "", root, nullptr},
      {"http://quorl-shell/app/x", base, "", nullptr},
      {"http://quorl-shell/app/" + std::string(4100, 'x'), base, root, nullptr},
  };
  PlatformUtils utils;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 60) + " | " + c.base);
    std::string path = "untouched";
    EXPECT_EQ(utils.MapUrlToLocalPath(c.url, c.base, c.root, &path), c.expected != nullptr);
    EXPECT_EQ(path, c.expected ? c.expected : "untouched");
  }
  EXPECT_FALSE(utils.MapUrlToLocalPath("http://quorl-shell/app/x", base, root, nullptr));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
