#include "shell/framework/chromium/chromium_switches.h"

namespace quorl_authoring_tool_shell::framework::chromium {

std::vector<std::string> BuildChromiumArguments(const ChromiumLaunchSettings& s) {
  std::vector<std::string> args;
  args.push_back(s.binary);
  args.push_back("--remote-debugging-pipe");
  args.push_back("--user-data-dir=" + s.user_data_dir);
  // Without these the closed network is contacted at every start.
  args.push_back("--no-first-run");
  args.push_back("--no-default-browser-check");
  args.push_back("--disable-background-networking");
  args.push_back("--disable-component-update");
  args.push_back("--disable-sync");
  args.push_back("--disable-default-apps");
  args.push_back("--password-store=basic");
  // Pop-ups are decided by the application (OnBeforePopup), not by the blocker.
  args.push_back("--disable-popup-blocking");
  args.insert(args.end(), s.settings_switches.begin(), s.settings_switches.end());
  // The built-in tools window is served by the developer port and connects back to it.
  if (s.open_remote_debugging_port && s.remote_debugging_port > 0)
    args.push_back("--remote-allow-origins=http://127.0.0.1:" + std::to_string(s.remote_debugging_port));
  if (s.headless) {
    args.push_back("--headless=new");
    args.push_back("--hide-scrollbars");
    args.push_back("--mute-audio");
  } else {
    if (!s.window_class.empty()) args.push_back("--class=" + s.window_class);
    if (s.window_width > 0 && s.window_height > 0) {
      args.push_back("--window-position=" + std::to_string(s.window_x) + "," +
                     std::to_string(s.window_y));
      args.push_back("--window-size=" + std::to_string(s.window_width) + "," +
                     std::to_string(s.window_height));
    }
  }
  for (const std::string& sw : s.extra_switches) {
    if (!sw.empty()) args.push_back(sw.rfind("--", 0) == 0 ? sw : "--" + sw);
  }
  // One clean page target: an app window without tabs or toolbars (a data: URL, since
  // about:blank also opens a stray new-tab target).
  std::string url = s.start_url.empty() || s.start_url == "about:blank"
                        ? std::string("data:text/html,")
                        : s.start_url;
  if (s.headless)
    args.push_back(url);
  else
    args.push_back("--app=" + url);
  return args;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
