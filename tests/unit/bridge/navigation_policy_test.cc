/*
 * Checks the navigation policy: which domains are trusted, how a host is matched to a domain, and
 * whether a URL is trusted. It also checks whether main-frame navigations and pop-ups are
 * cancelled, along with the two log lines each decision writes, and the cross-origin whitelist
 * built for a page's origin. The whitelist tests change the framework's global whitelist and clear
 * it again before returning.
 */
#include "shell/cef_objects/navigation_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deployment_values.h"
#include "shell/core/cef_utilities.h"
#include "tests/support/log_capture.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework::CrossOriginWhitelistEntry;
using ::testing::ElementsAre;

TEST(NavigationPolicy, TrustedDomainsInTheirOrder) {
  // The order is part of the expected result: main web, API, static content, then video.
  EXPECT_THAT(TrustedDomains(),
              ElementsAre(deployment::kMainWebDomain, deployment::kApiDomain,
                          deployment::kStaticContentDomain, deployment::kVideoServiceDomain));
}

TEST(NavigationPolicy, HostMatchesDomain) {
  struct Case {
    const char* host;
    const char* domain;
    bool matches;
  } cases[] = {
      {"example.org", "example.org", true},
      {"a.example.org", "example.org", true},
      {"a.b.example.org", "example.org", true},
      {"badexample.org", "example.org", false},
      {"example.org.evil.net", "example.org", false},
      {"xample.org", "example.org", false},
      {".example.org", "example.org", true},
      {"", "example.org", false},
  };
  // A host matches when it equals the domain or ends with "." plus the domain. So a bare
  // ".example.org" matches, while "badexample.org" and "xample.org" do not.
  for (const Case& c : cases) {
    EXPECT_EQ(HostMatchesDomain(c.host, c.domain), c.matches) << c.host << " / " << c.domain;
  }
}

TEST(NavigationPolicy, TrustedUrls) {
  const std::string main = deployment::kMainWebDomain;
  const std::string video = deployment::kVideoServiceDomain;
  const std::string statics = deployment::kStaticContentDomain;
  std::string upper = statics;
  // The upper-cased copy of the static domain shows that host comparison ignores case. The cases
  // also show that http, a port and user information do not change trust.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string url;
    bool trusted;
  } cases[] = {
      {"https://" + main + "/", true},
      {"https://" + statics + "/quorl/app/index.html?x=1", true},
      {"http://" + upper + ":8443/x", true},
      {"https://cdn." + statics + "/lib.js", true},
      {"https://" + video + "/watch", true},
      {"https://user:pw@" + main + "/", true},
      {"https://evil" + main + "/", false},
      {"https://" + main + ".evil.net/", false},
      {"https://quorl-shell/api/file", false},
      {"about:blank", false},
      {"file:///home/u/a.html", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
      {"not a url", false},
      {"", false},
  };
  // Every trusted case uses http or https with a trusted host. The shell's own host quorl-shell,
  // about:, file:, data:, javascript: and unparseable text are all untrusted.
  for (const Case& c : cases) EXPECT_EQ(IsTrustedUrl(c.url), c.trusted) << c.url;
}

TEST(NavigationPolicy, NavigationDecisionsAndTheirLogLines) {
  test_support::LogCapture log;
  const std::string trusted = std::string("https://") + deployment::kStaticContentDomain + "/app/";
  const std::string untrusted = "https://elsewhere.example/";
  struct Case {
    bool developerMode;
    bool mainBrowser;
    std::string url;
    bool cancel;
    std::vector<std::string> lines;
  } cases[] = {
      {false, true, trusted, false,
       {"OnBeforeBrowse() received request from main browser",
        "OnBeforeBrowse() allowed request for url: " + trusted}},
      {false, true, untrusted, true,
       {"OnBeforeBrowse() received request from main browser",
        "OnBeforeBrowse() rejected request for url: " + untrusted}},
      {false, true, "about:blank", true,
       {"OnBeforeBrowse() received request from main browser",
        "OnBeforeBrowse() rejected request for url: about:blank"}},
      {false, false, untrusted, false,
       {"OnBeforeBrowse() received request from unknown browser",
        "OnBeforeBrowse() allowed request for url: " + untrusted}},
      {true, true, untrusted, false,
       {"OnBeforeBrowse() received request from main browser",
        "OnBeforeBrowse() allowed request for url: " + untrusted}},
  };
  // The capture accumulates across cases, so seen marks where this case's lines begin, and each
  // decision must add exactly its two lines.
  size_t seen = 0;
  for (const Case& c : cases) {
    // In these cases a non-developer main browser cancels untrusted URLs, including about:blank,
    // while another browser or developer mode lets them through.
    EXPECT_EQ(ShouldCancelNavigation(c.developerMode, c.mainBrowser, c.url), c.cancel) << c.url;
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), seen + c.lines.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin() + seen, messages.end()), c.lines);
    seen = messages.size();
  }
}

TEST(NavigationPolicy, PopupDecisionsAndTheirLogLines) {
  test_support::LogCapture log;
  const std::string trusted = std::string("https://") + deployment::kMainWebDomain + "/help";
  const std::string untrusted = "https://elsewhere.example/";
  struct Case {
    bool developerMode;
    bool mainBrowser;
    std::string url;
    bool cancel;
    std::vector<std::string> lines;
  } cases[] = {
      {false, true, trusted, false,
       {"OnBeforePopup() received request from main browser",
        "OnBeforePopup() allowed request for url: " + trusted}},
      {false, true, untrusted, true,
       {"OnBeforePopup() received request from main browser",
        "OnBeforePopup() rejected request for url: " + untrusted}},
      // Pop-ups of other browsers follow the same rule.
      {false, false, "data:text/html,x", true,
       {"OnBeforePopup() received request from unknown browser",
        "OnBeforePopup() rejected request for url: data:text/html,x"}},
      {true, false, untrusted, false,
       {"OnBeforePopup() received request from unknown browser",
        "OnBeforePopup() allowed request for url: " + untrusted}},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    // The flag starts at the opposite of the expected value, which proves the call writes it:
    // false for an allowed pop-up, true for a cancelled one.
    bool noJavascriptAccess = !c.cancel;
    framework::BrowserSettings settings;
    // Unlike navigation, pop-ups from an unknown browser are still checked unless developer mode
    // is on.
    EXPECT_EQ(ShouldCancelPopup(c.developerMode, c.mainBrowser, c.url, &noJavascriptAccess, &settings),
              c.cancel);
    EXPECT_EQ(noJavascriptAccess, c.cancel);
    // An allowed pop-up gets the shell's browser settings.
    framework::BrowserSettings expected;
    // A cancelled pop-up leaves the settings at their defaults; an allowed one matches
    // FillBrowserSettings on the three fields compared.
    if (!c.cancel) core::FillBrowserSettings(&expected);
    EXPECT_EQ(settings.javascript_close_windows, expected.javascript_close_windows);
    EXPECT_EQ(settings.webgl, expected.webgl);
    EXPECT_EQ(settings.local_storage, expected.local_storage);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), seen + c.lines.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin() + seen, messages.end()), c.lines);
    seen = messages.size();
  }
}

TEST(NavigationPolicy, WhitelistHasEightEntriesForThePageOrigin) {
  const std::string statics = deployment::kStaticContentDomain;
  const std::string main = deployment::kMainWebDomain;
  const std::string api = deployment::kApiDomain;
  const std::string page = "https://" + statics + ":8443/quorl/app/index.html?x#y";
  // The origin is the page's scheme, host and port, without path, query or fragment.
  const std::string origin = "https://" + statics + ":8443";
  // There is an http and an https entry for each of the shell host, static content, main web and
  // API domains. Only the shell host entries refuse subdomains, and the video domain has no entry.
  const std::vector<CrossOriginWhitelistEntry> expected = {
      {origin, "http", "quorl-shell", false}, {origin, "https", "quorl-shell", false},
      {origin, "http", statics, true},        {origin, "https", statics, true},
      {origin, "http", main, true},           {origin, "https", main, true},
      {origin, "http", api, true},            {origin, "https", api, true},
  };
  EXPECT_EQ(CrossOriginWhitelistFor(page), expected);

  framework::ClearCrossOriginWhitelist();
  framework::AddCrossOriginWhitelistEntry("https://old.example", "https", "quorl-shell", false);
  // Setup replaces the whole list, so the older entry is gone afterwards.
  SetupCrossOriginWhitelist(page);
  EXPECT_EQ(framework::GetCrossOriginWhitelist(), expected);
  EXPECT_TRUE(framework::IsCrossOriginAllowed(origin, "https://quorl-shell/api/file?method=read"));
  EXPECT_FALSE(framework::IsCrossOriginAllowed("https://old.example", "https://quorl-shell/api/file"));
  // sub.quorl-shell is refused because that entry allows no subdomains, while cdn. under the API
  // domain passes.
  EXPECT_FALSE(framework::IsCrossOriginAllowed(origin, "https://sub.quorl-shell/api/file"));
  EXPECT_TRUE(framework::IsCrossOriginAllowed(origin, "https://cdn." + api + "/v1"));
  EXPECT_FALSE(framework::IsCrossOriginAllowed(origin, "https://elsewhere.example/v"));

  // An address that does not parse leaves the whitelist as it was.
  SetupCrossOriginWhitelist("not a url");
  EXPECT_EQ(framework::GetCrossOriginWhitelist(), expected);
  // Cleared so that the global whitelist state does not reach other tests.
  framework::ClearCrossOriginWhitelist();
}

TEST(NavigationPolicy, WhitelistFollowsMainFrameAddressChanges) {
  const std::string statics = deployment::kStaticContentDomain;
  struct Case {
    bool developerMode;
    std::string url;
    bool setup;
  } cases[] = {
      {false, "https://" + statics + "/app/", true},
      {false, "https://cdn." + statics + "/app/", true},
      {false, std::string("https://") + deployment::kMainWebDomain + "/", false},
      {false, "http://127.0.0.1:8080/", false},
      {true, "http://127.0.0.1:8080/", true},
      {true, "about:blank", false},
      {true, "", false},
      {true, "not a url", false},
  };
  for (const Case& c : cases) {
    // Outside developer mode, of these cases only the static content domain and its subdomains
    // qualify. In developer mode a parsed http address such as a local one qualifies, but
    // about:blank, empty text and unparseable text do not.
    EXPECT_EQ(ShouldSetupCrossOriginWhitelist(c.developerMode, c.url), c.setup) << c.url;
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
