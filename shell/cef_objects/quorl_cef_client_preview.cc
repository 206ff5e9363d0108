/*
 * Opens a URL through the preview manager with the "strata" target; false when there is no manager
 * or the launch fails.
 */
#include "shell/cef_objects/preview_manager_base.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::cef_objects {

bool QuorlCefClient::OpenUrlInStrata(const std::string& url) {
  return preview_manager_ && preview_manager_->LaunchInBrowser(url, "strata") == kPreviewLaunched;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
