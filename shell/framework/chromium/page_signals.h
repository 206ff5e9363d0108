// What a windowed page reports that the protocol has no event for: the link
// under the pointer (the status text), a context menu asked for, and a
// storage quota asked for. A script that runs first in every document of the
// page reports them through a binding of its own; the page's title comes
// from the target's information. Each becomes the client's callback.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_SIGNALS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_SIGNALS_H_

#include <json/json.h>

#include <functional>
#include <map>
#include <string>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// The document script for the binding and the page's answer function.
std::string PageSignalsScript(const std::string& binding_name, const std::string& answer_name);

// One report of the script, checked: kind "status" (text), "menu" (x, y,
// link, editable, selection) or "quota" (id, size).
struct PageSignal {
  std::string kind;
  std::string text;
  int x = 0;
  int y = 0;
  bool editable = false;
  bool selection = false;
  int id = 0;
  int64_t size = 0;
};
// False for anything the script would not send.
bool ParsePageSignal(const std::string& payload, PageSignal* signal);

class PageSignals {
 public:
  explicit PageSignals(const InstanceContext& context);

  void RegisterHandlers();
  // Installs the script in a windowed page (IO thread); commands sent later
  // on the page's session (its navigation) find it in place.
  void Install(const PageInfo& page);

 private:
  void OnBindingCalled(const std::string& session, const Json::Value& params);
  void OnTargetInfoChanged(const Json::Value& params);
  void OnQuotaRequest(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame, int id, int64_t size);

  const InstanceContext& context_;
  const std::string binding_name_;
  const std::string answer_name_;
  std::map<int, std::string> titles_;  // browser id -> last title (IO thread)
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_SIGNALS_H_
