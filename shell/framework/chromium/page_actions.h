// What the shell does to a page: navigate a frame, load a document given as a
// string, run script in a frame, zoom, open the developer tools.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_ACTIONS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_ACTIONS_H_

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class PageActions {
 public:
  explicit PageActions(const InstanceContext& context) : context_(context) {}

  // Any thread.
  void Navigate(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                const std::string& url);
  // An http(s) |url| is navigated to and its document answered with |html|;
  // any other replaces the frame's document directly.
  void LoadString(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                  const std::string& html, const std::string& url);
  // The document LoadString gave for this frame and URL, taken once.
  bool TakeStringDocument(const std::string& frame_id, const std::string& url, std::string* html);
  void Evaluate(ChromiumBrowser* browser, const std::string& frame_id, const std::string& code);
  void ApplyZoom(ChromiumBrowser* browser, double factor);
  void ShowDevTools(ChromiumBrowser* browser);

 private:
  const InstanceContext& context_;
  std::mutex strings_mutex_;
  std::map<std::string, std::pair<std::string, std::string>> string_documents_;  // frame -> url, html
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_ACTIONS_H_
