#include "shell/framework/url.h"

#include <gtest/gtest.h>

namespace quorl_authoring_tool_shell::framework {
namespace {

TEST(ParseUrlTest, SplitsUrlsIntoParts) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
    const char* query;
    const char* fragment;
    const char* origin;
  } cases[] = {
      {"http://quorl-shell/api/file?method=read&file=C%3A%2Fa#top", "http", "quorl-shell", "",
       "/api/file", "method=read&file=C%3A%2Fa", "top", "http://quorl-shell/"},
      {"HTTPS://Static.Example.COM:8443", "https", "static.example.com", "8443", "/", "", "",
       "https://static.example.com:8443/"},
      {"https://a.example:443/x", "https", "a.example", "", "/x", "", "", "https://a.example/"},
      {"http://[::1]:9222/json", "http", "[::1]", "9222", "/json", "", "", "http://[::1]:9222/"},
      {"about:blank", "about", "", "", "blank", "", "", ""},
      {"data:text/html,<p>a?b#c", "data", "", "", "text/html,<p>a", "b", "c", ""},
      {"file:///tmp/a%20b.html", "file", "", "", "/tmp/a%20b.html", "", "", ""},
      {"filesystem:https://x.example/temporary/", "filesystem", "", "", "https://x.example/temporary/",
       "", "", ""},
      {"http://h/a b?c d", "http", "h", "", "/a b", "c d", "", "http://h/"},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    ASSERT_TRUE(ParseUrl(c.url, &parts)) << c.url;
    EXPECT_EQ(parts.spec, c.url);
    EXPECT_EQ(parts.scheme, c.scheme) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
    EXPECT_EQ(parts.query, c.query) << c.url;
    EXPECT_EQ(parts.fragment, c.fragment) << c.url;
    EXPECT_EQ(parts.origin, c.origin) << c.url;
  }
  UrlParts user;
  ASSERT_TRUE(ParseUrl("ftp://me:secret@files.example/pub", &user));
  EXPECT_EQ(user.username, "me");
  EXPECT_EQ(user.password, "secret");
  EXPECT_EQ(user.host, "files.example");
}

TEST(ParseUrlTest, RefusesMalformedUrls) {
  const char* bad[] = {
      "",           "quorl-shell/api/file", "1http://x/",       "ht tp://x/", "http:///path",
      "http:x",     "http://h:99999/",      "http://h:8a/",     "http://[::1/", "http://a b/",
      "http://h/\n", "://x",                "http://h\\x/",
  };
  for (const char* url : bad) {
    UrlParts parts;
    parts.host = "unchanged";
    EXPECT_FALSE(ParseUrl(url, &parts)) << url;
    EXPECT_EQ(parts.host, "unchanged") << url;
  }
  EXPECT_FALSE(ParseUrl("http://x/", nullptr));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
