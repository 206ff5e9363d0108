/*
 * Turns the shell's settings into Chromium command-line switches and environment values, returning
 * plain strings without side effects. SplitLocale is the shared check for everything derived from
 * the locale: a tag it rejects yields no accept-lang and no LANGUAGE variable.
 */
#include "shell/core/chromium_switches.h"

namespace quorl_authoring_tool_shell::core {
namespace {

// Chromium's --log-level: 0 info, 1 warning, 2 error, 3 fatal.
int ChromiumLogLevel(FrameworkLogSeverity severity) {
  // Default, info and verbose all map to 0; kDisable does not reach here, because the logging
  // switches are skipped for it.
  switch (severity) {
    case FrameworkLogSeverity::kWarning:
      return 1;
    case FrameworkLogSeverity::kError:
      return 2;
    case FrameworkLogSeverity::kFatal:
      return 3;
    default:
      return 0;
  }
}

// Splits "ll-CC" (letters and digits, one or more "-" parts) into its
// language and the whole tag; false for anything else.
bool SplitLocale(const std::string& locale, std::string* language) {
  // The first character is never '-', so locale[i - 1] below is read only when i is at least 1.
  if (locale.empty() || locale.size() > 35 || locale.front() == '-' || locale.back() == '-') return false;
  for (std::size_t i = 0; i < locale.size(); ++i) {
    char c = locale[i];
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Rejects '_' and doubled hyphens: "de_DE" and "en--US" fail, while "zh-Hant-TW" gives
    // language "zh".
    if (!alnum && !(c == '-' && locale[i - 1] != '-')) return false;
  }
  *language = locale.substr(0, locale.find('-'));
  return true;
}

}  // namespace

// {"proxy-server", "host:8080"} gives "--proxy-server=host:8080"; {"disable-gpu", ""} gives
// "--disable-gpu".
std::string CommandLineSwitch::ToArgument() const { return value.empty() ? "--" + name : "--" + name + "=" + value; }

std::vector<CommandLineSwitch> ProxyAndGpuSwitches(const ProxySettings& proxy, bool disableGpu) {
  std::vector<CommandLineSwitch> switches;
  // No-proxy takes precedence, and the other proxy fields are then ignored.
  if (proxy.noProxyServer) {
    switches.push_back({"no-proxy-server", ""});
  } else {
    if (!proxy.proxyServer.empty()) switches.push_back({"proxy-server", proxy.proxyServer});
    if (!proxy.bypassList.empty()) switches.push_back({"proxy-bypass-list", proxy.bypassList});
    if (proxy.autoDetect) switches.push_back({"proxy-auto-detect", ""});
    if (!proxy.pacUrl.empty()) switches.push_back({"proxy-pac-url", proxy.pacUrl});
  }
  if (disableGpu) switches.push_back({"disable-gpu", ""});
  return switches;
}

std::string AcceptLanguageForLocale(const std::string& locale) {
  std::string language;
  if (!SplitLocale(locale, &language)) return std::string();
  // A bare language is not repeated: "pt" stays "pt".
  return language == locale ? locale : locale + "," + language;
}

std::vector<std::string> ChromiumSwitchesForSettings(const FrameworkSettings& settings, bool developerMode,
                                                     bool runningAsRoot) {
  std::vector<std::string> switches;
  auto add = [&switches](const std::string& name, const std::string& value) {
    switches.push_back(CommandLineSwitch{name, value}.ToArgument());
  };
  if (!settings.user_data_path.empty()) add("user-data-dir", settings.user_data_path);
  if (!settings.cache_path.empty()) add("disk-cache-dir", settings.cache_path);
  if (!settings.log_file.empty() && settings.log_severity != FrameworkLogSeverity::kDisable) {
    add("enable-logging", "");
    add("log-file", settings.log_file);
    // With kDefault no --log-level is added.
    if (settings.log_severity != FrameworkLogSeverity::kDefault) {
      add("log-level", std::to_string(ChromiumLogLevel(settings.log_severity)));
    }
  }
  // A port outside 1-65535, such as kNoRemoteDebuggingPort, adds nothing.
  if (developerMode && settings.remote_debugging_port > 0 && settings.remote_debugging_port <= 65535) {
    add("remote-debugging-port", std::to_string(settings.remote_debugging_port));
  }
  if (settings.ignore_certificate_errors) add("ignore-certificate-errors", "");
  std::string acceptLanguage = settings.accept_language_list;
  // An explicit accept-language list is used before the one derived from the locale.
  if (acceptLanguage.empty()) acceptLanguage = AcceptLanguageForLocale(settings.locale);
  if (!acceptLanguage.empty()) add("accept-lang", acceptLanguage);
  if (settings.no_sandbox || runningAsRoot) {
    add("no-sandbox", "");
    // Hides the warning bar that --no-sandbox brings.
    add("test-type", "");
  }
  return switches;
}

std::vector<std::pair<std::string, std::string>> ChromiumEnvironmentForSettings(const FrameworkSettings& settings) {
  std::string language;
  if (!SplitLocale(settings.locale, &language)) return {};
  std::string value = settings.locale;
  // "zh-Hant-TW" becomes "zh_Hant_TW:zh".
  for (char& c : value) {
    if (c == '-') c = '_';
  }
  if (language != settings.locale) value += ":" + language;
  return {{"LANGUAGE", value}};
}

}  // namespace quorl_authoring_tool_shell::core
