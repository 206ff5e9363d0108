// Downloads: a loopback server, proxies, the web application folder of the
// local deployment, and failures with their log lines.
#include <gtest/gtest.h>

#include "deployment_values.h"
#include "shell/linux/url_downloader.h"
#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;

// The local-deployment test writes the files it serves under this folder.
std::string WebAppFolder() { return SandboxFolder() + "/data/Vexmoor/Quorl Studio/webapp"; }

class UrlDownloadTest : public ::testing::Test {
 protected:
  // Each test starts with noProxyServer set, so requests go straight to the loopback servers.
  // ProxyPreferenceIsHonoured replaces this setting with its own.
  UrlDownloadTest() {
    core::ProxySettings direct;
    direct.noProxyServer = true;
    io_->SetProxySettings(direct);
  }
  ManagerPtr io_ = MakeManager();
};

TEST_F(UrlDownloadTest, DownloadsFromALoopbackServerAndAnswersOnTheIoThread) {
  LoopbackHttpServer server(200, "<config/>");
  DownloadResult result;
  // ReadDataFromURL only accepts the request. The outcome arrives later through
  // DownloadResult::Callback, so the test waits for it before checking anything.
  ASSERT_TRUE(io_->ReadDataFromURL("http://127.0.0.1:" + std::to_string(server.port()) + "/quorl/config.xml",
                                   &DownloadResult::Callback, &result));
  ASSERT_TRUE(result.Wait());
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.data, "<config/>");
  EXPECT_EQ(io_->lastPostedThread, 6);
  // Thirty-two characters cover exactly the request line and its CRLF: 4 for "GET ", 17 for the
  // path, 9 for " HTTP/1.1" and 2 for the line end.
  EXPECT_EQ(server.RequestHead(0).substr(0, 32), "GET /quorl/config.xml HTTP/1.1\r\n");
}

TEST_F(UrlDownloadTest, FailuresAreReportedAndLogged) {
  LoopbackHttpServer missing(404, "not here");
  LoopbackHttpServer empty(200, "");
  // The server in the inner block is destroyed at its closing brace. Its port is no longer
  // listening, so requests to it fail to connect.
  int closedPort = 0;
  {
    LoopbackHttpServer gone(200, "");
    closedPort = gone.port();
  }
  struct Case {
    std::string url;
    bool success, nullData;
    std::string logged;  // "" = no line
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(missing.port()) + "/x", false, false, "CefRequest failed with error 404"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", false, true, "CefRequest failed with error 7"},
      {"ftp://127.0.0.1/x", false, true, "CefRequest failed with error 1"},
      {"http://127.0.0.1:" + std::to_string(empty.port()) + "/x", true, true, ""},
  };
  // A 404 reports failure but still hands over data (nullData false). A closed port or an ftp URL
  // gives null data and logs its own error number. An empty 200 body succeeds with null data and
  // logs nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    DownloadResult result;
    ASSERT_TRUE(io_->ReadDataFromURL(c.url, &DownloadResult::Callback, &result));
    ASSERT_TRUE(result.Wait());
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.nullData, c.nullData);
    EXPECT_EQ(log.Messages(), c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
  }
  DownloadResult unused;
  // An empty URL or a null callback is refused at once with false, so no result is waited for.
  EXPECT_FALSE(io_->ReadDataFromURL("", &DownloadResult::Callback, &unused));
  EXPECT_FALSE(io_->ReadDataFromURL("http://127.0.0.1/", nullptr, &unused));
}

TEST_F(UrlDownloadTest, ProxyPreferenceIsHonoured) {
  LoopbackHttpServer proxy(200, "through the proxy");
  core::ProxySettings settings;
  // origin.invalid cannot be resolved, so the proxy's answer can only arrive through the proxy. A
  // request through a proxy carries the absolute URL in its request line.
  settings.proxyServer = "127.0.0.1:" + std::to_string(proxy.port());
  io_->SetProxySettings(settings);
  DownloadResult result;
  ASSERT_TRUE(io_->ReadDataFromURL("http://origin.invalid/page", &DownloadResult::Callback, &result));
  ASSERT_TRUE(result.Wait());
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.data, "through the proxy");
  // Forty characters reach the \r: 4 for "GET ", 26 for the URL, 9 for " HTTP/1.1" and 1 for \r.
  EXPECT_EQ(proxy.RequestHead(0).substr(0, 40), "GET http://origin.invalid/page HTTP/1.1\r");
}

TEST_F(UrlDownloadTest, StaticContentOfTheLocalDeploymentComesFromTheWebAppFolder) {
  if (!deployment::kLocalDeployment) GTEST_SKIP() << "a remote deployment has no local content";
  WriteBytes(WebAppFolder() + "/quorl/config/shell_config.xml", "<shellConfig/>");
  // secret.txt sits one level above the web app folder. If either traversal form below escaped the
  // folder, the test would read it.
  WriteBytes(WebAppFolder() + "/../secret.txt", "outside");
  std::string base = std::string("https://") + deployment::kStaticContentDomain;
  struct Case {
    std::string url;
    bool success;
    std::string data;
  } cases[] = {
      {base + "/quorl/config/shell_config.xml", true, "<shellConfig/>"},
      {base + "/quorl/config/shell_config.xml?v=2#top", true, "<shellConfig/>"},
      {base + "/quorl/config/missing.xml", false, ""},
      {base + "/quorl/config/", false, ""},
      {base + "/%2e%2e/secret.txt", false, ""},
      {base + "/../secret.txt", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    DownloadResult result;
    ASSERT_TRUE(io_->ReadDataFromURL(c.url, &DownloadResult::Callback, &result));
    ASSERT_TRUE(result.Wait());
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.data, c.data);
    if (!c.success) {
      EXPECT_EQ(log.Messages(), std::vector<std::string>{"CefRequest failed with error 404"});
    }
  }
}

// ChooseCurlProxy turns the proxy preferences and the request scheme into curl options. Without a
// proxy server or a no-proxy flag, it sets nothing.
TEST(CurlProxyChoiceTest, PreferencesBecomeTransferOptions) {
  struct Case {
    core::ProxySettings proxy;
    std::string scheme;
    bool setProxy;
    std::string proxyServer;
    bool setNoProxy;
    std::string noProxy;
  } cases[] = {
      {{}, "https", false, "", false, ""},
      {{true, false, "p:1", "x.org", ""}, "https", true, "", false, ""},  // "no proxy" wins
      {{false, false, "p:8080", "", ""}, "https", true, "p:8080", false, ""},
      {{false, false, "http=h:1;https=s:2", "", ""}, "https", true, "s:2", false, ""},
      {{false, false, "http=h:1;https=s:2", "", ""}, "http", true, "h:1", false, ""},
      {{false, false, "ftp=f:1", "", ""}, "https", true, "", false, ""},
      {{false, false, "http=h:1;socks=k:1080", "", ""}, "https", true, "socks4://k:1080", false, ""},
      {{false, false, "socks5://k:1080", "", ""}, "http", true, "socks5://k:1080", false, ""},
      {{false, false, "p:1", "*.corp.org; <local>,http://x.org", ""}, "http", true, "p:1", true,
       "corp.org,localhost,x.org"},
      {{false, true, "", "", "http://pac/proxy.pac"}, "http", false, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy.proxyServer + " / " + c.scheme);
    CurlProxyChoice choice = ChooseCurlProxy(c.proxy, c.scheme);
    EXPECT_EQ(choice.setProxy, c.setProxy);
    EXPECT_EQ(choice.proxy, c.proxyServer);
    EXPECT_EQ(choice.setNoProxy, c.setNoProxy);
    EXPECT_EQ(choice.noProxy, c.noProxy);
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
