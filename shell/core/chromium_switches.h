// The browser switches that carry the shell's framework settings to Chromium,
// and the proxy and GPU switches of the browser process's command line.
// Pure functions: the framework layer appends their results to Chromium's
// command line and environment.
#ifndef QUORL_SHELL_CORE_CHROMIUM_SWITCHES_H_
#define QUORL_SHELL_CORE_CHROMIUM_SWITCHES_H_

#include <string>
#include <utility>
#include <vector>

#include "shell/core/framework_settings.h"

namespace quorl_authoring_tool_shell::core {

// One command-line switch: "--name" or "--name=value".
struct CommandLineSwitch {
  std::string name;
  std::string value;  // empty: a switch without value

  std::string ToArgument() const;
  bool operator==(const CommandLineSwitch&) const = default;
};

// The switches of the browser process's command-line processing, in order:
// "no-proxy-server" alone when set; otherwise "proxy-server", "proxy-bypass-list"
// (each when non-empty), "proxy-auto-detect" (when set), "proxy-pac-url" (when
// non-empty); then "disable-gpu" when GPU rendering is switched off.
std::vector<CommandLineSwitch> ProxyAndGpuSwitches(const ProxySettings& proxy, bool disableGpu);

// Chromium arguments ("--name[=value]") for the framework settings, in order:
// --user-data-dir, --disk-cache-dir, --enable-logging --log-file --log-level
// (only with a log file and logging not disabled), --remote-debugging-port
// (developer mode only, so that outside it nobody can take control of the
// browser), --ignore-certificate-errors, --accept-lang (the accept-language
// list, or one derived from the locale), and --no-sandbox --test-type when
// the sandbox is off or the process runs as root (Chromium refuses its
// sandbox there).
std::vector<std::string> ChromiumSwitchesForSettings(const FrameworkSettings& settings, bool developerMode,
                                                     bool runningAsRoot);

// Environment for the Chromium process: LANGUAGE from the locale ("de-DE"
// gives "de_DE:de"), which sets the language of Chromium's own texts.
std::vector<std::pair<std::string, std::string>> ChromiumEnvironmentForSettings(const FrameworkSettings& settings);

// "de-DE" gives "de-DE,de"; "pt" gives "pt"; empty for an empty or malformed locale.
std::string AcceptLanguageForLocale(const std::string& locale);

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_CHROMIUM_SWITCHES_H_
