// Framework-wide settings (given to Initialize), per-browser settings and the
// window a browser is created in.
#ifndef QUORL_SHELL_FRAMEWORK_SETTINGS_H_
#define QUORL_SHELL_FRAMEWORK_SETTINGS_H_

#include <string>

#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

enum FrameworkLogSeverity {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE = 1,
  LOGSEVERITY_INFO = 2,
  LOGSEVERITY_WARNING = 3,
  LOGSEVERITY_ERROR = 4,
  LOGSEVERITY_FATAL = 5,
  LOGSEVERITY_DISABLE = 99,
};

struct Settings {
  bool single_process = false;
  bool no_sandbox = false;
  // Only false is supported: the framework runs on the main thread's loop.
  bool multi_threaded_message_loop = false;
  bool windowless_rendering_enabled = false;
  // The browser's own command line is never parsed for switches when set.
  bool command_line_args_disabled = false;
  // HTTP cache folder; empty: inside the user data folder.
  std::string cache_path;
  // Profile folder (cookies, local storage); empty: a private temporary one.
  std::string user_data_path;
  // "de-DE"; becomes the page's language and the Accept-Language default.
  std::string locale;
  // Accept-Language header value ("de-DE,de,en"); empty: derived from locale.
  std::string accept_language_list;
  // The framework's own log file; empty: no file.
  std::string log_file;
  FrameworkLogSeverity log_severity = LOGSEVERITY_DEFAULT;
  bool pack_loading_disabled = false;
  // Port shown in the developer-tools address; -1 or 0: none.
  int remote_debugging_port = 0;
  // Whether a control port is actually opened on remote_debugging_port. A
  // browser that can read and write the user's files must not be reachable
  // by any local process, so this is for developer mode only.
  bool remote_debugging_enabled = false;
  int uncaught_exception_stack_size = 0;
  bool ignore_certificate_errors = false;
  std::string resources_dir_path;
  std::string locales_dir_path;
  // The browser executable; empty: the QUORL_CHROMIUM environment variable,
  // else the build's default.
  std::string browser_executable_path;
};

enum State {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
};

struct BrowserSettings {
  State remote_fonts = STATE_DEFAULT;
  State javascript = STATE_DEFAULT;
  State javascript_open_windows = STATE_DEFAULT;
  State javascript_close_windows = STATE_DEFAULT;
  State javascript_access_clipboard = STATE_DEFAULT;
  State javascript_dom_paste = STATE_DEFAULT;
  State plugins = STATE_DEFAULT;
  State universal_access_from_file_urls = STATE_DEFAULT;
  State file_access_from_file_urls = STATE_DEFAULT;
  State web_security = STATE_DEFAULT;
  State image_loading = STATE_DEFAULT;
  State image_shrink_standalone_to_fit = STATE_DEFAULT;
  State text_area_resize = STATE_DEFAULT;
  State tab_to_links = STATE_DEFAULT;
  State local_storage = STATE_DEFAULT;
  State databases = STATE_DEFAULT;
  State application_cache = STATE_DEFAULT;
  State webgl = STATE_DEFAULT;
  // Frames per second painted by a windowless browser; 0: the default (30).
  int windowless_frame_rate = 0;
};

// Where a browser's window goes.
struct WindowInfo {
  // The native window that hosts the browser (a child filling bounds);
  // 0: the browser gets its own top-level window.
  WindowHandle parent_window = 0;
  Rect bounds;
  // Title of a top-level window.
  std::string window_name;
  // No window at all: frames reach the client's render handler.
  bool windowless_rendering_enabled = false;
  bool transparent_painting_enabled = false;
  // Created without being shown.
  bool hidden = false;

  void SetAsChild(WindowHandle parent, const Rect& rect) {
    parent_window = parent;
    bounds = rect;
    windowless_rendering_enabled = false;
  }
  // A top-level window of its own; the owner is not used on this platform.
  void SetAsPopup(WindowHandle /*owner*/, const std::string& name) {
    parent_window = 0;
    window_name = name;
    windowless_rendering_enabled = false;
  }
  void SetAsWindowless(WindowHandle parent, bool transparent) {
    parent_window = parent;
    windowless_rendering_enabled = true;
    transparent_painting_enabled = transparent;
  }
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_SETTINGS_H_
