// The command line of a Chromium browser process driven by this shell.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_SWITCHES_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_SWITCHES_H_

#include <string>
#include <utility>
#include <vector>

namespace quorl_authoring_tool_shell::framework::chromium {

// Everything that decides how one Chromium instance is started.
struct ChromiumLaunchSettings {
  std::string binary;         // the Chromium executable
  std::string user_data_dir;  // private profile folder (required)
  std::string cache_dir;      // empty: inside the profile
  std::string log_file;       // empty: Chromium's own log is off
  // A TCP control port is opened only when asked for (developer mode); otherwise
  // the pipe is the only way to control the browser.
  bool open_remote_debugging_port = false;
  int remote_debugging_port = -1;  // 0: the system picks one
  bool ignore_certificate_errors = false;
  std::string locale;                      // "de-DE": LANGUAGE and accept-language
  bool no_proxy_server = false;
  bool proxy_auto_detect = false;
  std::string proxy_server;
  std::string proxy_bypass_list;
  std::string proxy_pac_url;
  bool disable_gpu = false;
  bool running_as_root = false;  // Chromium refuses its sandbox as root
  bool headless = false;         // the off-screen instance
  std::string window_class;      // --class, to find the X window
  std::string start_url = "about:blank";
  int window_x = 0, window_y = 0, window_width = 0, window_height = 0;  // 0: default
  // Switches added by the application ("name" or "name=value", no dashes).
  std::vector<std::string> extra_switches;
};

// The argument vector, argv[0] included.
std::vector<std::string> BuildChromiumArguments(const ChromiumLaunchSettings& settings);

// Variables added to Chromium's environment.
std::vector<std::pair<std::string, std::string>> BuildChromiumEnvironment(
    const ChromiumLaunchSettings& settings);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_SWITCHES_H_
