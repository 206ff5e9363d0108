/*
 * Checks two mappings from framework settings to the browser process: ChromiumSwitchesForSettings,
 * which turns the settings and the developer-mode and root flags into an ordered list of
 * command-line switches, and the locale helpers, which give an Accept-Language list and a LANGUAGE
 * environment entry. Both tests are tables, and each row is run under SCOPED_TRACE so that a
 * failure names its row.
 */
#include "shell/core/chromium_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorl_authoring_tool_shell::core {
namespace {

// Baseline with every switch-producing field set; the cases below copy it and change one or two
// fields. kError is expected to show up as "--log-level=2".
FrameworkSettings DeveloperSettings() {
  FrameworkSettings settings;
  settings.user_data_path = "/r/data/CEF";
  settings.cache_path = "/r/data/cache";
  settings.log_file = "/r/logs/debug.log";
  settings.log_severity = FrameworkLogSeverity::kError;
  settings.remote_debugging_port = 9222;
  settings.ignore_certificate_errors = true;
  settings.locale = "de-DE";
  return settings;
}

TEST(ChromiumSwitchesTest, SettingsMapToSwitchesInOrder) {
  FrameworkSettings normal = DeveloperSettings();
  // Normal mode clears the log and turns off certificate errors. The port stays 9222, but with
  // developerMode false the expected list has no debugging switch.
  normal.log_file.clear();
  normal.log_severity = FrameworkLogSeverity::kDisable;
  normal.ignore_certificate_errors = false;
  // The path with spaces must stay one vector element, with no quoting and no split.
  normal.user_data_path = "/home/u/My Data/CEF";  // one argument, spaces and all
  FrameworkSettings disabledLog = DeveloperSettings();
  disabledLog.log_severity = FrameworkLogSeverity::kDisable;
  FrameworkSettings noPort = DeveloperSettings();
  // A port of -1 drops the debugging switch. kDefault severity keeps "--enable-logging" and
  // "--log-file" but adds no "--log-level".
  noPort.remote_debugging_port = -1;
  noPort.log_severity = FrameworkLogSeverity::kDefault;
  // An explicit accept_language_list replaces the list that would come from the locale, so
  // "fr-FR,fr,en" is expected instead of "de-DE,de".
  noPort.accept_language_list = "fr-FR,fr,en";
  FrameworkSettings empty;

  struct Case {
    const char* name;
    FrameworkSettings settings;
    bool developerMode;
    bool root;
    std::vector<std::string> switches;
  };
  // The root row passes empty settings and still expects "--no-sandbox" and "--test-type". Empty
  // settings without root expect no switches at all.
  const Case cases[] = {
      {"developer mode", DeveloperSettings(), true, false,
       {"--user-data-dir=/r/data/CEF", "--disk-cache-dir=/r/data/cache", "--enable-logging",
        "--log-file=/r/logs/debug.log", "--log-level=2", "--remote-debugging-port=9222",
        "--ignore-certificate-errors", "--accept-lang=de-DE,de"}},
      {"normal mode never opens the debugging port", normal, false, false,
       {"--user-data-dir=/home/u/My Data/CEF", "--disk-cache-dir=/r/data/cache", "--accept-lang=de-DE,de"}},
      {"a disabled log writes nothing", disabledLog, true, false,
       {"--user-data-dir=/r/data/CEF", "--disk-cache-dir=/r/data/cache", "--remote-debugging-port=9222",
        "--ignore-certificate-errors", "--accept-lang=de-DE,de"}},
      {"no port, default severity, explicit languages", noPort, true, false,
       {"--user-data-dir=/r/data/CEF", "--disk-cache-dir=/r/data/cache", "--enable-logging",
        "--log-file=/r/logs/debug.log", "--ignore-certificate-errors", "--accept-lang=fr-FR,fr,en"}},
      {"root turns the sandbox off", empty, false, true, {"--no-sandbox", "--test-type"}},
      {"nothing set", empty, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChromiumSwitchesForSettings(c.settings, c.developerMode, c.root), c.switches);
  }
}

// A valid tag gives itself followed by its primary subtag, so "de-DE" gives "de-DE,de". A single
// subtag such as "pt" is not repeated. LANGUAGE uses underscores plus a colon fallback,
// "de_DE:de". A comma, a leading hyphen, an empty subtag or a space rejects the locale and leaves
// both results empty.
TEST(ChromiumSwitchesTest, LocaleGivesAcceptLanguageAndLanguageEnvironment) {
  struct Case {
    const char* locale;
    const char* acceptLanguage;
    const char* languageVariable;  // empty: not set
  };
  const Case cases[] = {
      {"de-DE", "de-DE,de", "de_DE:de"},
      {"pt", "pt", "pt"},
      {"zh-Hant-TW", "zh-Hant-TW,zh", "zh_Hant_TW:zh"},
      {"", "", ""},
      {"de-DE,evil", "", ""},
      {"-DE", "", ""},
      {"de--DE", "", ""},
      {"de DE", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(AcceptLanguageForLocale(c.locale), c.acceptLanguage);
    FrameworkSettings settings;
    settings.locale = c.locale;
    std::vector<std::pair<std::string, std::string>> expected;
    // An empty languageVariable means the expected environment list is empty rather than holding
    // an empty LANGUAGE entry.
    if (c.languageVariable[0] != '\0') expected.push_back({"LANGUAGE", c.languageVariable});
    EXPECT_EQ(ChromiumEnvironmentForSettings(settings), expected);
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
