/*
 * Checks two pieces that let thumbnail pages load local files. The first turns a local-folder file
 * URL base into an address under the shell's thumbnail files host. The second is the request
 * handler that answers that host. Each test walks a table of cases. The handler cases inspect the
 * path of the returned StaticContentHandler to see which file, if any, would be read.
 */
#include "shell/cef_objects/thumbnail_file_address.h"

#include <gtest/gtest.h>

#include "shell/cef_objects/static_content_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

// A base is mapped only for file URLs with no host or with the localhost host. The path is kept
// percent-encoded as it came, so "My%20Site" stays encoded in the address.
TEST(ThumbnailFileAddressTest, LocalFolderBaseUrlsBecomeTheShellsAddress) {
  struct Case {
    const char* base;
    bool mapped;
    const char* address;
  };
  const Case cases[] = {
      {"file:///home/a/My%20Site/", true, "https://local-files.quorl-shell.invalid/home/a/My%20Site/"},
      {"file://localhost/srv/x/", true, "https://local-files.quorl-shell.invalid/srv/x/"},
      {"https://static.quorl.invalid/", false, ""},
      {"file://otherhost/x/", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Seeded with a marker because the output is checked only when a mapping is reported; unmapped
    // cases leave it unexamined.
    std::string address = "unchanged";
    EXPECT_EQ(ThumbnailAddressForFileUrl(c.base, &address), c.mapped) << c.base;
    if (c.mapped) {
      EXPECT_EQ(address, c.address) << c.base;
    }
  }
}

// In this table only stylesheet, image and font requests yield a file path. The XHR case, the
// sub-resource case and the encoded parent-directory segment still get a handler, but with no
// path. Paths are percent-decoded and the query is dropped, so x.png?v=2 serves /home/a/img/x.png.
// A URL on another host gets no handler at all.
TEST(ThumbnailFileAddressTest, OnlyWhatAPageRendersWithIsReadFromDisk) {
  const std::string host = std::string("https://") + kThumbnailFilesHost;
  struct Case {
    std::string url;
    framework::ResourceType type;
    bool handled;
    const char* path;  // the file served; empty: answered 404
  };
  const Case cases[] = {
      {host + "/home/a/My%20Site/css/site.css", framework::RT_STYLESHEET, true, "/home/a/My Site/css/site.css"},
      {host + "/home/a/img/x.png?v=2", framework::RT_IMAGE, true, "/home/a/img/x.png"},
      {host + "/home/a/font.woff2", framework::RT_FONT_RESOURCE, true, "/home/a/font.woff2"},
      {host + "/home/a/.ssh/id_rsa", framework::RT_XHR, true, ""},
      {host + "/home/a/secret", framework::RT_SUB_RESOURCE, true, ""},
      {host + "/home/a/%2e%2e/b/x.css", framework::RT_STYLESHEET, true, ""},
      {"https://static.quorl.invalid/home/a/x.css", framework::RT_STYLESHEET, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = framework::Request::Create();
    request->SetURL(c.url);
    request->SetResourceType(c.type);
    framework::RefPtr<framework::ResourceHandler> handler = CreateThumbnailFileHandler(request);
    ASSERT_EQ(handler != nullptr, c.handled);
    if (!handler) continue;
    // Every handler this function returns is expected to be a StaticContentHandler, so its path()
    // can be compared.
    auto* file = dynamic_cast<StaticContentHandler*>(handler.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path(), c.path);
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
