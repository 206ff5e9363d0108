// The command line of a Chromium browser process driven by this shell.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_SWITCHES_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_SWITCHES_H_

#include <string>
#include <utility>
#include <vector>

namespace quorl_authoring_tool_shell::framework::chromium {

// Everything that decides how one Chromium instance is started. The switches
// that carry the shell's framework settings (profile, cache, log, developer port,
// certificates, accept-language, sandbox) come ready-made from
// core::ChromiumSwitchesForSettings, so the mapping lives in one place.
struct ChromiumLaunchSettings {
  std::string binary;         // the Chromium executable
  std::string user_data_dir;  // private profile folder (required; DevToolsActivePort lies there)
  // A TCP control port is opened only when asked for (developer mode); otherwise
  // the pipe is the only way to control the browser.
  bool open_remote_debugging_port = false;
  int remote_debugging_port = -1;
  bool headless = false;         // the off-screen instance
  std::string window_class;      // --class, to find the X window
  std::string start_url = "about:blank";
  int window_x = 0, window_y = 0, window_width = 0, window_height = 0;  // 0: default
  // "--name[=value]" switches from the framework settings.
  std::vector<std::string> settings_switches;
  // Switches added by the application ("name" or "name=value", dashes optional):
  // the proxy and GPU switches of the app's command-line processing.
  std::vector<std::string> extra_switches;
  // Variables added to Chromium's environment (LANGUAGE from the locale).
  std::vector<std::pair<std::string, std::string>> environment;
  // Where long request bodies are kept while their request runs ("": memory).
  std::string upload_folder;
};

// The argument vector, argv[0] included.
std::vector<std::string> BuildChromiumArguments(const ChromiumLaunchSettings& settings);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_SWITCHES_H_
