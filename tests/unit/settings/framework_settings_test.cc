/*
 * Tests how preferences and platform answers turn into framework and browser settings.
 * FillCefSettings is checked against developer mode, stored ports, folders and locale, including
 * what it logs. The suite also covers FillBrowserSettings' fixed feature states, GetStartUrl,
 * ReadProxySettings with ProxyAndGpuSwitches, and FindFreeTcpPort. The fixture rewrites one
 * preferences file before each case and reads it back through the same PreferenceManager.
 * FixedPlatformUtils supplies the app-data folder and locale, or fails to.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/app_utilities.h"
#include "shell/core/cef_utilities.h"
#include "shell/core/chromium_switches.h"
#include "shell/core/preference_keys.h"
#include "shell/linux/preference_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::core {
namespace {

using preferences::PreferenceManager;
using test_support::LogCapture;
using test_support::ScopedTempDir;

// Fixed folders below "/r" (or none) and a fixed locale (or none).
class FixedPlatformUtils : public PlatformUtilsBase {
 public:
  // hasFolders false makes GetAppDataFolder fail. An empty optional makes GetUserLocale fail.
  // Either way the output argument is left untouched.
  FixedPlatformUtils(bool hasFolders, std::optional<std::string> locale)
      : has_folders_(hasFolders), locale_(std::move(locale)) {}
  bool GetAppDataFolder(std::string* out) override {
    if (has_folders_) *out = "/r";
    return has_folders_;
  }
  bool GetUserLocale(std::string* out) override {
    if (locale_) *out = *locale_;
    return locale_.has_value();
  }
  // The remaining overrides report failure or do nothing, so only the folder and the locale vary
  // between cases.
  bool GetDocumentsFolder(std::string*) override { return false; }
  void SetAddressBarText(const std::string&) override {}
  void CopyTextToClipboard(const std::string&) override {}
  bool GetVersionString(std::string*) override { return false; }
  bool GetOsInfo(std::string*, int*, int*, int*) override { return false; }
  bool OpenWithShell(const std::string&) override { return false; }
  bool GetRuntimeFolder(std::string*) override { return false; }

 private:
  // Whether GetAppDataFolder succeeds and writes "/r".
  bool has_folders_;
  // Locale handed out by GetUserLocale; nullopt means it reports failure.
  std::optional<std::string> locale_;
};

class FrameworkSettingsTest : public ::testing::Test {
 protected:
  // Replaces the preference file with the given "Settings" section.
  void StoreSettings(const std::string& section) {
    // Truncates the file and pastes the section text raw inside the Settings object. An empty
    // argument therefore stores an empty section, and members must already be valid JSON
    // fragments.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << "{\"Settings\": {" << section << "}}";
  }

  // The declaration order matters because members initialise in that order: file_ needs
  // temp_.path(), and prefs_ needs file_.
  ScopedTempDir temp_;
  std::string file_ = temp_.path() + "/preferences.json";
  PreferenceManager prefs_{file_};
};

TEST_F(FrameworkSettingsTest, FillCefSettingsFollowsDeveloperModeAndThePlatform) {
  // kFreePort means any valid port other than 9222. kPort9222 means exactly the stored value.
  enum Port { kFreePort, kPort9222 };
  struct Case {
    const char* name;
    bool developerMode;
    const char* stored;  // "Settings" members
    bool hasFolders;
    std::optional<std::string> locale;
    Port port;
    bool ignoreCertificateErrors;
    const char* logFile;
    FrameworkLogSeverity severity;
    std::vector<LogCapture::Entry> lines;
  };
  // Port 0 and the out-of-range 70000 both fall back to a free port, and only the second logs a
  // warning. Without folders there is no log file and the severity stays kDefault, even in
  // developer mode.
  const Case cases[] = {
      {"normal mode ignores devtools-port and disables the framework log", false,
       R"("devtools-port": {"dword": 9222})", true, "de-DE", kFreePort, false, "", FrameworkLogSeverity::kDisable,
       {{'I', "User locale: de-DE"}}},
      {"developer mode with port 0 keeps the free port", true, R"("devtools-port": {"dword": 0})", true, std::nullopt,
       kFreePort, true, "/r/logs/debug.log", FrameworkLogSeverity::kError,
       {{'W', "Failed to determine user locale."}}},
      {"developer mode with port 9222", true, R"("devtools-port": {"dword": 9222})", true, "en-US", kPort9222, true,
       "/r/logs/debug.log", FrameworkLogSeverity::kError, {{'I', "User locale: en-US"}}},
      {"developer mode without folders leaves the log at its default", true, "", false, "en-US", kFreePort, true, "",
       FrameworkLogSeverity::kDefault, {{'I', "User locale: en-US"}}},
      {"developer mode with a port out of range", true, R"("devtools-port": {"dword": 70000})", true, "en-US",
       kFreePort, true, "/r/logs/debug.log", FrameworkLogSeverity::kError,
       {{'W', "Ignoring devtools-port 70000: not a TCP port"}, {'I', "User locale: en-US"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(c.stored);
    LogCapture log;
    FixedPlatformUtils platform(c.hasFolders, c.locale);
    FrameworkSettings settings;
    // Set beforehand so the later check proves FillCefSettings leaves this field to the caller.
    settings.resources_dir_path = "/runtime";  // left to the caller
    FillCefSettings(&settings, c.developerMode, prefs_, platform);

    // These flags and the stack size of 20 are expected to be identical in every case.
    EXPECT_FALSE(settings.single_process);
    EXPECT_FALSE(settings.no_sandbox);
    EXPECT_FALSE(settings.multi_threaded_message_loop);
    EXPECT_TRUE(settings.windowless_rendering_enabled);
    EXPECT_TRUE(settings.command_line_args_disabled);
    EXPECT_FALSE(settings.pack_loading_disabled);
    EXPECT_EQ(settings.uncaught_exception_stack_size, 20);
    EXPECT_EQ(settings.resources_dir_path, "/runtime");
    if (c.port == kPort9222) {
      EXPECT_EQ(settings.remote_debugging_port, 9222);
    } else {
      // Free ports come from the ephemeral range, which does not hold 9222.
      EXPECT_GT(settings.remote_debugging_port, 0);
      EXPECT_LE(settings.remote_debugging_port, 65535);
      EXPECT_NE(settings.remote_debugging_port, 9222);
    }
    EXPECT_EQ(settings.ignore_certificate_errors, c.ignoreCertificateErrors);
    // Every path hangs off the platform folder: "/r" gives "/r/data/cache", "/r/data/CEF" and
    // "/r/logs/debug.log". With no folder, all of them stay empty.
    EXPECT_EQ(settings.cache_path, c.hasFolders ? "/r/data/cache" : "");
    EXPECT_EQ(settings.user_data_path, c.hasFolders ? "/r/data/CEF" : "");
    EXPECT_EQ(settings.log_file, c.logFile);
    EXPECT_EQ(settings.log_severity, c.severity);
    EXPECT_EQ(settings.locale, c.locale.value_or(""));
    // The comparison is exact and ordered, so in the 70000 case the port warning must come before
    // the locale line.
    EXPECT_EQ(log.Entries(), c.lines);
  }
  FixedPlatformUtils platform(true, "en-US");
  // A null settings pointer must simply return.
  FillCefSettings(nullptr, true, prefs_, platform);  // nothing to fill, no crash
}

TEST_F(FrameworkSettingsTest, FillBrowserSettingsSetsEveryDecidedFeature) {
  using S = SettingState;
  // windowless_frame_rate is preset to 30 to prove FillBrowserSettings does not touch fields it
  // does not decide.
  BrowserSettings settings;
  settings.windowless_frame_rate = 30;
  // FillBrowserSettings returns the pointer it was given, and null for null (checked below).
  ASSERT_EQ(FillBrowserSettings(&settings), &settings);
  // Each pair holds a copy of the field taken after the fill, next to its expected state. Some
  // features are expected to stay kDefault rather than be forced either way.
  const std::vector<std::pair<const char*, std::pair<S, S>>> fields = {
      {"remote_fonts", {settings.remote_fonts, S::kEnabled}},
      {"javascript", {settings.javascript, S::kEnabled}},
      {"javascript_open_windows", {settings.javascript_open_windows, S::kEnabled}},
      {"javascript_close_windows", {settings.javascript_close_windows, S::kDisabled}},
      {"javascript_access_clipboard", {settings.javascript_access_clipboard, S::kEnabled}},
      {"javascript_dom_paste", {settings.javascript_dom_paste, S::kEnabled}},
      {"plugins", {settings.plugins, S::kDisabled}},
      {"universal_access_from_file_urls", {settings.universal_access_from_file_urls, S::kDisabled}},
      {"file_access_from_file_urls", {settings.file_access_from_file_urls, S::kDisabled}},
      {"web_security", {settings.web_security, S::kEnabled}},
      {"image_loading", {settings.image_loading, S::kEnabled}},
      {"image_shrink_standalone_to_fit", {settings.image_shrink_standalone_to_fit, S::kDefault}},
      {"text_area_resize", {settings.text_area_resize, S::kDefault}},
      {"tab_to_links", {settings.tab_to_links, S::kDefault}},
      {"local_storage", {settings.local_storage, S::kEnabled}},
      {"databases", {settings.databases, S::kDisabled}},
      {"application_cache", {settings.application_cache, S::kDefault}},
      {"webgl", {settings.webgl, S::kDisabled}},
  };
  for (const auto& [name, states] : fields) {
    EXPECT_EQ(states.first, states.second) << name;
  }
  EXPECT_EQ(settings.windowless_frame_rate, 30);
  EXPECT_EQ(FillBrowserSettings(nullptr), nullptr);
}

// The start URL is returned only in developer mode and only when "url" is stored as a string. A
// missing value or a dword gives an empty URL.
TEST_F(FrameworkSettingsTest, StartUrlOverridesOnlyInDeveloperMode) {
  struct Case {
    const char* stored;
    bool developerMode;
    const char* url;
  };
  const Case cases[] = {
      {R"("url": {"string": "https://dev/"})", true, "https://dev/"},
      {R"("url": {"string": "https://dev/"})", false, ""},
      {"", true, ""},
      {R"("url": {"dword": 1})", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.developerMode ? " developer" : " normal"));
    StoreSettings(c.stored);
    EXPECT_EQ(GetStartUrl(prefs_, c.developerMode), c.url);
  }
}

// ReadProxySettings returns whether any proxy preference was stored, even one that yields no
// switch, such as auto-detect stored as 0. "no-proxy-server" set to 1 suppresses the other proxy
// values. Switches come in the order server, bypass list, auto-detect, PAC URL, then
// "--disable-gpu". The GPU flag alone does not count as a stored proxy value, and a value of the
// wrong type counts as absent.
TEST_F(FrameworkSettingsTest, ProxyPreferencesBecomeSwitchesInOrder) {
  struct Case {
    const char* name;
    const char* stored;
    bool anyStored;
    std::vector<std::string> switches;  // with GPU rendering as stored
  };
  const Case cases[] = {
      {"nothing stored", "", false, {}},
      {"auto-detect stored as false", R"("proxy-auto-detect": {"dword": 0})", true, {}},
      {"no proxy wins over a server",
       R"("no-proxy-server": {"dword": 1}, "proxy-server": {"string": "http://p:8080"},
          "proxy-auto-detect": {"dword": 1})",
       true,
       {"--no-proxy-server"}},
      {"every proxy value, then GPU off",
       R"("proxy-pac-url": {"string": "http://pac/p.pac"}, "proxy-auto-detect": {"dword": 1},
          "proxy-bypass-list": {"string": "<local>;*.corp"}, "proxy-server": {"string": "http://p:8080"},
          "no-proxy-server": {"dword": 0}, "disable-gpu-rendering": {"dword": 1})",
       true,
       {"--proxy-server=http://p:8080", "--proxy-bypass-list=<local>;*.corp", "--proxy-auto-detect",
        "--proxy-pac-url=http://pac/p.pac", "--disable-gpu"}},
      {"GPU off alone", R"("disable-gpu-rendering": {"dword": 1})", false, {"--disable-gpu"}},
      {"a value of the wrong kind counts as absent", R"("proxy-server": {"dword": 1})", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(c.stored);
    ProxySettings record;
    EXPECT_EQ(ReadProxySettings(&record, prefs_), c.anyStored);
    bool disableGpu = false;
    // The GPU preference is read separately, defaulting to false, and passed alongside the proxy
    // record.
    prefs_.GetBool(preferences::kSettingsSection, preferences::kDisableGpuRendering, &disableGpu, false);
    std::vector<std::string> switches;
    for (const CommandLineSwitch& s : ProxyAndGpuSwitches(record, disableGpu)) switches.push_back(s.ToArgument());
    EXPECT_EQ(switches, c.switches);
  }
}

TEST(FindFreeTcpPortTest, ReturnsAPortThatCanBeBoundOnLoopback) {
  int port = FindFreeTcpPort();
  ASSERT_GT(port, 0);
  ASSERT_LE(port, 65535);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Closes the probe socket so the port is released again.
  close(fd);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
