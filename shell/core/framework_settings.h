// Settings handed to the browser framework layer: the process-wide framework
// settings, the per-browser settings and the proxy preferences. Field names
// follow the framework's settings structures; the framework layer turns them
// into browser switches (shell/core/chromium_switches.h).
#ifndef QUORL_SHELL_CORE_FRAMEWORK_SETTINGS_H_
#define QUORL_SHELL_CORE_FRAMEWORK_SETTINGS_H_

#include <string>

namespace quorl_authoring_tool_shell::core {

// The framework's log severities.
enum class FrameworkLogSeverity {
  kDefault = 0,
  kVerbose = 1,
  kInfo = 2,
  kWarning = 3,
  kError = 4,
  kFatal = 5,
  kDisable = 99,
};

struct FrameworkSettings {
  bool single_process = false;
  bool no_sandbox = false;
  bool multi_threaded_message_loop = false;
  bool windowless_rendering_enabled = false;
  bool command_line_args_disabled = false;
  std::string cache_path;
  std::string user_data_path;
  // "de-DE"; empty: the framework's default.
  std::string locale;
  // Comma-separated languages for Accept-Language and navigator.languages;
  // empty: derived from the locale.
  std::string accept_language_list;
  std::string log_file;
  FrameworkLogSeverity log_severity = FrameworkLogSeverity::kDefault;
  bool pack_loading_disabled = false;
  // -1: none could be found; 0: not set.
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  bool ignore_certificate_errors = false;
  std::string resources_dir_path;
  std::string locales_dir_path;
};

// A per-browser feature: left to the framework, or switched on or off.
enum class SettingState { kDefault, kEnabled, kDisabled };

struct BrowserSettings {
  SettingState remote_fonts = SettingState::kDefault;
  SettingState javascript = SettingState::kDefault;
  SettingState javascript_open_windows = SettingState::kDefault;
  SettingState javascript_close_windows = SettingState::kDefault;
  SettingState javascript_access_clipboard = SettingState::kDefault;
  SettingState javascript_dom_paste = SettingState::kDefault;
  SettingState plugins = SettingState::kDefault;
  SettingState universal_access_from_file_urls = SettingState::kDefault;
  SettingState file_access_from_file_urls = SettingState::kDefault;
  SettingState web_security = SettingState::kDefault;
  SettingState image_loading = SettingState::kDefault;
  SettingState image_shrink_standalone_to_fit = SettingState::kDefault;
  SettingState text_area_resize = SettingState::kDefault;
  SettingState tab_to_links = SettingState::kDefault;
  SettingState local_storage = SettingState::kDefault;
  SettingState databases = SettingState::kDefault;
  SettingState application_cache = SettingState::kDefault;
  SettingState webgl = SettingState::kDefault;
  // Frames per second of a windowless browser; 0: the framework's default.
  int windowless_frame_rate = 0;
};

// The proxy preferences, read at start-up.
struct ProxySettings {
  bool noProxyServer = false;
  bool autoDetect = false;
  std::string proxyServer;
  std::string bypassList;
  std::string pacUrl;
};

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_FRAMEWORK_SETTINGS_H_
