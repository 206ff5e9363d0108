// Framework-wide settings (given to Initialize), per-browser settings and the
// window a browser is created in.
#ifndef QUORL_SHELL_FRAMEWORK_SETTINGS_H_
#define QUORL_SHELL_FRAMEWORK_SETTINGS_H_

#include <string>

#include "shell/core/framework_settings.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

// The settings' fields are those the shell's start-up fills (core): the
// layer takes them as they are and adds what only the layer needs.
using FrameworkLogSeverity = core::FrameworkLogSeverity;
using State = core::SettingState;
using BrowserSettings = core::BrowserSettings;

// The framework's spellings of the same values.
inline constexpr FrameworkLogSeverity LOGSEVERITY_DEFAULT = FrameworkLogSeverity::kDefault;
inline constexpr FrameworkLogSeverity LOGSEVERITY_VERBOSE = FrameworkLogSeverity::kVerbose;
inline constexpr FrameworkLogSeverity LOGSEVERITY_INFO = FrameworkLogSeverity::kInfo;
inline constexpr FrameworkLogSeverity LOGSEVERITY_WARNING = FrameworkLogSeverity::kWarning;
inline constexpr FrameworkLogSeverity LOGSEVERITY_ERROR = FrameworkLogSeverity::kError;
inline constexpr FrameworkLogSeverity LOGSEVERITY_FATAL = FrameworkLogSeverity::kFatal;
inline constexpr FrameworkLogSeverity LOGSEVERITY_DISABLE = FrameworkLogSeverity::kDisable;
inline constexpr State STATE_DEFAULT = State::kDefault;
inline constexpr State STATE_ENABLED = State::kEnabled;
inline constexpr State STATE_DISABLED = State::kDisabled;

struct Settings : core::FrameworkSettings {
  // Whether a control port is actually opened on remote_debugging_port (the
  // port still forms the developer-tools address). A browser that can read
  // and write the user's files must not be reachable by every local process,
  // so this is for developer mode only.
  bool remote_debugging_enabled = false;
  // The browser executable; empty: the QUORL_CHROMIUM environment variable,
  // else the build's default.
  std::string browser_executable_path;
  // A private folder for request bodies too long to hold in memory (emptied
  // at start); empty: they are held in memory.
  std::string upload_folder;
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
