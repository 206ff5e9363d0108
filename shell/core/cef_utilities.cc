/*
 * Fills the framework-wide and per-browser settings from fixed choices, the developer-mode flag,
 * the preferences and the platform's folders and locale. It also reads the developer start URL and
 * the proxy preferences. Developer mode allows a chosen devtools port, ignored certificate errors,
 * the framework's own log and a start URL. Outside it the framework log is disabled and the start
 * URL is empty.
 */
#include "shell/core/cef_utilities.h"

#include "shell/core/app_utilities.h"
#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"

namespace quorl_authoring_tool_shell::core {

void FillCefSettings(FrameworkSettings* settings, bool developerMode, preferences::PreferenceManagerBase& prefs,
                     PlatformUtilsBase& platform) {
  if (settings == nullptr) return;
  settings->single_process = false;
  settings->no_sandbox = false;
  settings->multi_threaded_message_loop = false;
  // The off-screen thumbnail browser paints without a window.
  settings->windowless_rendering_enabled = true;
  settings->command_line_args_disabled = true;

  // A free port is stored even outside developer mode; ChromiumSwitchesForSettings passes it on
  // only in developer mode.
  int freePort = FindFreeTcpPort();
  settings->remote_debugging_port = freePort > 0 ? freePort : kNoRemoteDebuggingPort;
  if (developerMode) {
    int port = preferences::kDefaultDevToolsPort;
    // A stored 0 keeps the free port, and any other value must be a TCP port: 70000 logs a warning
    // and the free port stays.
    if (prefs.GetInt(preferences::kSettingsSection, preferences::kDevToolsPort, &port,
                           preferences::kDefaultDevToolsPort) &&
        port != 0) {
      if (port > 0 && port <= 65535) {
        settings->remote_debugging_port = port;
      } else {
        QLOG(WARNING) << "Ignoring devtools-port " << port << ": not a TCP port";
      }
    }
    settings->ignore_certificate_errors = true;
  }
  settings->pack_loading_disabled = false;
  settings->uncaught_exception_stack_size = kUncaughtExceptionStackSize;

  std::string folder;
  if (platform.GetCacheFolder(&folder)) settings->cache_path = folder;
  if (platform.GetCefDataFolder(&folder)) settings->user_data_path = folder;

  // In developer mode without a log file, log_file and log_severity keep whatever the caller's
  // settings held.
  if (!developerMode) {
    settings->log_severity = FrameworkLogSeverity::kDisable;
  } else if (std::string logFile; platform.GetFrameworkLogFile(&logFile)) {
    settings->log_file = logFile;
    settings->log_severity = FrameworkLogSeverity::kError;
  }

  std::string locale;
  // An empty locale counts as a failure and leaves settings->locale untouched.
  if (platform.GetUserLocale(&locale) && !locale.empty()) {
    settings->locale = locale;
    QLOG(INFO) << "User locale: " << locale;
  } else {
    QLOG(WARNING) << "Failed to determine user locale.";
  }
}

BrowserSettings* FillBrowserSettings(BrowserSettings* settings) {
  // A null pointer is handed back as it came.
  if (settings == nullptr) return settings;
  settings->remote_fonts = SettingState::kEnabled;
  settings->javascript = SettingState::kEnabled;
  settings->javascript_open_windows = SettingState::kEnabled;
  settings->javascript_close_windows = SettingState::kDisabled;
  settings->javascript_access_clipboard = SettingState::kEnabled;
  settings->javascript_dom_paste = SettingState::kEnabled;
  settings->plugins = SettingState::kDisabled;
  // Both file-URL access grants stay off for every browser this fills.
  settings->universal_access_from_file_urls = SettingState::kDisabled;
  settings->file_access_from_file_urls = SettingState::kDisabled;
  settings->web_security = SettingState::kEnabled;
  settings->image_loading = SettingState::kEnabled;
  settings->image_shrink_standalone_to_fit = SettingState::kDefault;
  settings->text_area_resize = SettingState::kDefault;
  settings->tab_to_links = SettingState::kDefault;
  settings->local_storage = SettingState::kEnabled;
  settings->databases = SettingState::kDisabled;
  settings->application_cache = SettingState::kDefault;
  settings->webgl = SettingState::kDisabled;
  return settings;
}

std::string GetStartUrl(preferences::PreferenceManagerBase& prefs, bool developerMode) {
  if (!developerMode) return std::string();
  std::string url;
  // A failed read gives an empty URL, the same as no override.
  if (!prefs.GetString(preferences::kSettingsSection, preferences::kStartUrl, &url, std::string())) {
    return std::string();
  }
  return url;
}

bool ReadProxySettings(ProxySettings* record, preferences::PreferenceManagerBase& prefs) {
  if (record == nullptr) return false;
  using preferences::kSettingsSection;
  // Every read runs, so the record is complete whatever is stored.
  bool any = prefs.GetBool(kSettingsSection, preferences::kNoProxyServer, &record->noProxyServer, false);
  // Each read is the left operand, so || never skips it; written as "any || prefs...", reading
  // would stop after the first stored value.
  any = prefs.GetBool(kSettingsSection, preferences::kProxyAutoDetect, &record->autoDetect, false) || any;
  any = prefs.GetString(kSettingsSection, preferences::kProxyServer, &record->proxyServer, "") || any;
  any = prefs.GetString(kSettingsSection, preferences::kProxyBypassList, &record->bypassList, "") || any;
  any = prefs.GetString(kSettingsSection, preferences::kProxyPacUrl, &record->pacUrl, "") || any;
  return any;
}

}  // namespace quorl_authoring_tool_shell::core
