// How the shell configures the browser framework: the framework-wide settings,
// the per-browser settings, the developer start URL and the proxy preferences.
#ifndef QUORL_SHELL_CORE_CEF_UTILITIES_H_
#define QUORL_SHELL_CORE_CEF_UTILITIES_H_

#include <string>

#include "shell/core/framework_settings.h"
#include "shell/core/platform_utils_base.h"
#include "shell/core/preference_manager_base.h"

namespace quorl_authoring_tool_shell::core {

// The remote-debugging port used when none is free or configured.
inline constexpr int kNoRemoteDebuggingPort = -1;
inline constexpr int kUncaughtExceptionStackSize = 20;

// Fills the framework settings: fixed flags, a free remote-debugging port
// (developer mode: preference "devtools-port" when set and non-zero), the
// cache and framework data folders, the framework's own log (developer mode
// only; disabled otherwise) and the user's locale. The caller sets the
// resources and locales folders. Nothing for a null settings object.
void FillCefSettings(FrameworkSettings* settings, bool developerMode, preferences::PreferenceManagerBase& prefs,
                     PlatformUtilsBase& platform);

// Sets every per-browser feature the shell decides; returns `settings`.
BrowserSettings* FillBrowserSettings(BrowserSettings* settings);

// The developer start-URL override: preference "url" in developer mode, else empty.
std::string GetStartUrl(preferences::PreferenceManagerBase& prefs, bool developerMode);

// Reads the five proxy preferences into `record`; true when at least one of
// them is stored (whatever its value).
bool ReadProxySettings(ProxySettings* record, preferences::PreferenceManagerBase& prefs);

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_CEF_UTILITIES_H_
