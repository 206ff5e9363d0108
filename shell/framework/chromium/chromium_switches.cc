#include "shell/framework/chromium/chromium_switches.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// "de-DE" -> "de_DE:de" for LANGUAGE, and "de-DE,de" for accept-language.
std::string PrimaryLanguage(const std::string& locale) {
  return locale.substr(0, locale.find('-'));
}

}  // namespace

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
  if (s.running_as_root) {
    args.push_back("--no-sandbox");
    args.push_back("--test-type");  // hides the warning bar about the flag
  }
  if (s.open_remote_debugging_port && s.remote_debugging_port >= 0) {
    args.push_back("--remote-debugging-port=" + std::to_string(s.remote_debugging_port));
    // The built-in tools window is served by that port and connects back to it.
    if (s.remote_debugging_port > 0)
      args.push_back("--remote-allow-origins=http://127.0.0.1:" +
                     std::to_string(s.remote_debugging_port));
  }
  if (s.ignore_certificate_errors)
    args.push_back("--ignore-certificate-errors");
  if (!s.cache_dir.empty()) args.push_back("--disk-cache-dir=" + s.cache_dir);
  if (!s.log_file.empty()) {
    args.push_back("--enable-logging");
    args.push_back("--log-file=" + s.log_file);
  }
  if (!s.locale.empty()) {
    std::string lang = s.locale;
    std::string primary = PrimaryLanguage(s.locale);
    if (primary != lang) lang += "," + primary;
    args.push_back("--accept-lang=" + lang);
  }
  if (s.no_proxy_server) {
    args.push_back("--no-proxy-server");
  } else {
    if (!s.proxy_server.empty()) args.push_back("--proxy-server=" + s.proxy_server);
    if (!s.proxy_bypass_list.empty()) args.push_back("--proxy-bypass-list=" + s.proxy_bypass_list);
    if (s.proxy_auto_detect) args.push_back("--proxy-auto-detect");
    if (!s.proxy_pac_url.empty()) args.push_back("--proxy-pac-url=" + s.proxy_pac_url);
  }
  if (s.disable_gpu) args.push_back("--disable-gpu");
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

std::vector<std::pair<std::string, std::string>> BuildChromiumEnvironment(
    const ChromiumLaunchSettings& s) {
  std::vector<std::pair<std::string, std::string>> env;
  if (!s.locale.empty()) {
    std::string posix = s.locale;
    for (char& c : posix)
      if (c == '-') c = '_';
    std::string primary = PrimaryLanguage(s.locale);
    env.emplace_back("LANGUAGE", primary == posix ? posix : posix + ":" + primary);
  }
  return env;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
