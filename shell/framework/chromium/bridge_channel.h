// The page bridge on the protocol: the binding and the document script added
// to page sessions, and the binding's calls handed to the application's
// handlers on the RENDERER thread.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_BRIDGE_CHANNEL_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_BRIDGE_CHANNEL_H_

#include <json/json.h>

#include <functional>
#include <string>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class BridgeChannel {
 public:
  explicit BridgeChannel(const InstanceContext& context) : context_(context) {}

  void RegisterHandlers();
  // Once a browser is adopted: has the bridge described (with this browser when
  // it is the first) and installed in this browser's page only, then runs
  // |done| (IO thread). The page is running by then, so the replies come.
  void EnsureForBrowser(RefPtr<ChromiumBrowser> browser, std::function<void()> done);

 private:
  // Adds the binding and the document script; |done| runs once Chromium has
  // both (a navigation sent earlier could miss them).
  void Install(const std::string& session_id, std::function<void()> done);
  void OnBindingCalled(const std::string& session, const Json::Value& params);

  const InstanceContext& context_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_BRIDGE_CHANNEL_H_
