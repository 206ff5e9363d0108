/*
 * Tests how URLs on the static content host are mapped to files in the web app folder and served.
 * The first test calls MapStaticContentUrl directly with the folder "/w" and checks which URLs map
 * and to what path. The second sends requests through a client and a browser double to the main
 * frame, then checks the status, MIME type and body of each finished response.
 */
#include "shell/cef_objects/static_content_handler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/framework_double/request_runner.h"
#include "tests/unit/client/client_test_fixture.h"

namespace quorl_authoring_tool_shell::client_test {
namespace {

using framework_double::MakeRequest;

TEST(StaticContentMappingTest, MapsOnlyPathsInsideTheFolder) {
  struct Case {
    const char* url;
    bool mapped;
    const char* path;
  };
  // Both http and https map, percent escapes are decoded (%20 becomes a space), and the query and
  // fragment are dropped; refused are encoded dot-dot segments, an encoded slash, an encoded NUL,
  // other hosts including one that only starts with the static host name, and file URLs.
  const Case cases[] = {
      {"https://static.quorl.invalid/quorl/studio/1.0/index.html", true, "/w/quorl/studio/1.0/index.html"},
      {"https://static.quorl.invalid/a%20b/c.html?x=1#top", true, "/w/a b/c.html"},
      {"http://static.quorl.invalid/x.css", true, "/w/x.css"},
      {"https://static.quorl.invalid/%2e%2e/secret", false, ""},
      {"https://static.quorl.invalid/a/..%2F..%2Fsecret", false, ""},
      {"https://static.quorl.invalid/a/%00.html", false, ""},
      {"https://quorl.invalid/x.html", false, ""},
      {"https://static.quorl.invalid.example/x.html", false, ""},
      {"file:///etc/passwd", false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(cef_objects::MapStaticContentUrl(c.url, "/w", &path), c.mapped) << c.url;
    // The path is compared only for mapped URLs; for refused ones only the return value is
    // checked.
    if (c.mapped) {
      EXPECT_EQ(path, c.path) << c.url;
    }
  }
}

TEST_F(ClientTest, StaticContentDomainIsServedFromTheWebAppFolder) {
  WriteWebAppFile("quorl/studio/1.0/index.html", "<!DOCTYPE html><p>hi</p>");
  WriteWebAppFile("quorl/studio/1.0/js/app.js", "'use strict';");
  // An existing but empty directory, so the quorl/folder case shows that a folder path still
  // answers 404.
  std::filesystem::create_directories(WebAppFile("quorl/folder"));
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = framework_->AddBrowser(client);
  ASSERT_TRUE(framework_->NotifyAfterCreated(browser));
  struct Case {
    const char* url;
    const char* method;
    int status;
    const char* mime;
    const char* body;
  };
  // The shell handles and finishes every one of these: missing files, folders and paths leaving
  // the folder get 404 with an empty MIME type and body, and a POST to an existing file gets 405.
  const Case cases[] = {
      {"https://static.quorl.invalid/quorl/studio/1.0/index.html", "GET", 200, "text/html", "<!DOCTYPE html><p>hi</p>"},
      {"https://static.quorl.invalid/quorl/studio/1.0/js/app.js", "GET", 200, "application/x-javascript",
       "'use strict';"},
      {"https://static.quorl.invalid/quorl/missing.html", "GET", 404, "", ""},
      {"https://static.quorl.invalid/quorl/folder", "GET", 404, "", ""},
      {"https://static.quorl.invalid/%2e%2e/%2e%2e/preferences.json", "GET", 404, "", ""},
      {"https://static.quorl.invalid/quorl/studio/1.0/index.html", "POST", 405, "", ""},
  };
  for (const Case& c : cases) {
    auto result = framework_->DeliverRequest(browser, browser->main_frame(), MakeRequest(c.url, c.method, "x"));
    ASSERT_TRUE(result.handled) << c.url;
    ASSERT_TRUE(result.finished) << c.url;
    EXPECT_EQ(result.status, c.status) << c.url;
    EXPECT_EQ(result.mime_type, c.mime) << c.url;
    EXPECT_EQ(result.body, c.body) << c.url;
  }
  // Other hosts go to the network.
  auto other = framework_->DeliverRequest(browser, browser->main_frame(), MakeRequest("https://quorl.invalid/x"));
  // Requests to other hosts are not handled here.
  EXPECT_FALSE(other.handled);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::client_test
