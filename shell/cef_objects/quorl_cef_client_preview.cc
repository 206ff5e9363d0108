#include "shell/cef_objects/preview_manager_base.h"
#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::cef_objects {

void QuorlCefClient::OpenUrlInStrata(const std::string& url) {
  if (preview_manager_) preview_manager_->LaunchInBrowser(url, "strata");
}

}  // namespace quorl_authoring_tool_shell::cef_objects
