// window.quorlShell, the message protocol and the navigation policy in the
// running shell: the quorl-studio program with real Chromium, a private
// profile, and a probe page served from the web application folder that
// reports what it sees as console lines.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "shell/core/preference_keys.h"
#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

constexpr char kProbeUrl[] = "https://static.quorl.invalid/e2e/bridge/probe.html";

// Every byte except unreserved ones percent-encoded, so a value survives the
// configuration file and the query string unchanged.
std::string PercentEncode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Console(const std::string& text) { return "CM: \"bridge " + text + "\""; }

// The log's last lines, for failure messages.
std::string LogTail(const std::string& logPath, size_t count = 40) {
  const std::vector<std::string> lines = LogLines(logPath);
  std::string tail;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    tail += lines[i] + "\n";
  }
  return tail;
}

class BridgeE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display and no Xvfb";
  }

  // Serves the probe page with |query| as the web application this shell
  // version loads (outside developer mode), or as the developer start URL.
  static void UseProbe(ShellProfile& profile, const std::string& query, bool developerMode = false) {
    const std::string pages = std::string(QUORL_SOURCE_DIR) + "/tests/e2e/bridge/pages/";
    profile.WriteWebAppFile("e2e/bridge/probe.html", test_support::ReadFile(pages + "probe.html"));
    profile.WriteWebAppFile("e2e/bridge/child.html", test_support::ReadFile(pages + "child.html"));
    const std::string url = kProbeUrl + query;
    auto& prefs = profile.preferences();
    prefs.SetBool(preferences::kSettingsSection, preferences::kDeveloperMode, developerMode);
    if (developerMode) {
      prefs.SetString(preferences::kSettingsSection, preferences::kStartUrl, url);
      return;
    }
    profile.WriteWebAppFile("quorl/internal_config/bridge.xml",
                            "<QuorlConfig><UrlSpec><Url>" + XmlEscape(url) +
                                "</Url><Version>release</Version>"
                                "<OldestShellVersion>1.0.0.0</OldestShellVersion></UrlSpec></QuorlConfig>");
    prefs.SetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, "bridge.xml");
  }

  static std::optional<int> CloseAndWait(ShellProcess& shell) {
    shell.Signal(SIGTERM);
    return shell.WaitForExit(30s);
  }
};

TEST_F(BridgeE2eTest, ShellObjectInTheMainFrameOnlyWithItsChecksAndEvents) {
  ShellProfile profile;
  // A template path that would break out of a script string if it were not escaped.
  const std::string hostile = "/tmp/it's \"a\" \\x\n');console.log('bridge injected');//\xE2\x80\xA8.html";
  UseProbe(profile, "?timeout&frame&template=" + PercentEncode(hostile));
  ShellProcess shell(profile, {"--template=" + hostile});
  ASSERT_TRUE(shell.started());
  const std::string log = profile.LogPath();

  ASSERT_TRUE(WaitForLog(log, Console("loaded internal=false"), &shell)) << shell.Output();
  EXPECT_TRUE(WaitForLog(log, Console("iframe quorlShell=undefined"), &shell));

  EXPECT_TRUE(WaitForLog(
      log, Console("timeout threw: V8 Handler Execute method called with invalid parameters"), &shell));
  EXPECT_TRUE(WaitForLog(log, Console("timeout 1500 returned true"), &shell));
  EXPECT_TRUE(WaitForLog(log, Console("setup returned true"), &shell));
  // The completion events of the calls made with a transaction id. Whether the
  // registration itself succeeds is the frame request registry's matter.
  const std::string setupEvent = "CM: \"bridge notification tx-1 setupRequestCompleted preview succeeded=";
  const std::string stopEvent = "CM: \"bridge notification tx-2 stopRequestCompleted preview succeeded=";
  EXPECT_TRUE(WaitForLog(log, setupEvent, &shell)) << LogTail(log);
  EXPECT_TRUE(WaitForLog(log, stopEvent, &shell)) << LogTail(log);

  EXPECT_TRUE(WaitForLog(log, Console("template match"), &shell));

  EXPECT_EQ(CloseAndWait(shell), 0);
  EXPECT_EQ(CountLogLines(log, Console("injected")), 0);
  EXPECT_EQ(CountLogLines(log, "startRequestCompleted"), 0);  // no transaction id, no event
}

TEST_F(BridgeE2eTest, IsInternalShellFollowsDeveloperModeAndEachDocumentGetsAFreshObject) {
  ShellProfile profile;
  UseProbe(profile, "?reload", /*developerMode=*/true);
  ShellProcess shell(profile, {});
  ASSERT_TRUE(shell.started());
  EXPECT_TRUE(WaitForLog(profile.LogPath(), Console("loaded internal=true"), &shell)) << shell.Output();
  EXPECT_TRUE(WaitForLog(profile.LogPath(), Console("after reload addedByPage=undefined methods=function"),
                         &shell))
      << LogTail(profile.LogPath());
  EXPECT_EQ(CloseAndWait(shell), 0);
}

TEST_F(BridgeE2eTest, WebAppPreferenceKeptAcrossARestart) {
  ShellProfile profile;
  const std::string value = "it's \"dark\" \\ mode\nline\xE2\x80\xA9 \xC3\xA9t\xC3\xA9";
  UseProbe(profile, "?set=" + PercentEncode(value));
  {
    ShellProcess shell(profile, {});
    ASSERT_TRUE(WaitForLog(profile.LogPath(), Console("set"), &shell)) << shell.Output();
    EXPECT_EQ(CloseAndWait(shell), 0);
  }
  UseProbe(profile, "?get=" + PercentEncode(value));
  ShellProcess shell(profile, {});
  EXPECT_TRUE(WaitForLog(profile.LogPath(), Console("get match"), &shell)) << shell.Output();
  EXPECT_EQ(CloseAndWait(shell), 0);
}

TEST_F(BridgeE2eTest, UntrustedNavigationAndPopupRefusedWhileThePageStays) {
  ShellProfile profile;
  UseProbe(profile, "?leave");
  ShellProcess shell(profile, {});
  const std::string log = profile.LogPath();
  ASSERT_TRUE(WaitForLog(log, Console("loaded internal=false"), &shell)) << shell.Output();
  EXPECT_TRUE(WaitForLog(log, "OnBeforePopup() rejected request for url: https://elsewhere.example/popup.html",
                         &shell));
  EXPECT_TRUE(WaitForLog(log, "OnBeforeBrowse() rejected request for url: https://elsewhere.example/page.html",
                         &shell));
  // The page goes on running after both refusals: its heartbeat continues.
  const std::string beat = "CM: \"bridge alive ";
  const int beats = CountLogLines(log, beat);
  EXPECT_TRUE(WaitForLog(log, beat, &shell, 30s, beats + 3)) << LogTail(log);
  EXPECT_EQ(CountLogLines(log, Console("loaded internal=false")), 1);  // never reloaded
  EXPECT_EQ(CloseAndWait(shell), 0);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
