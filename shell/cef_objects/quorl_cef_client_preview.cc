#include "shell/cef_objects/preview_manager_base.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::cef_objects {

void QuorlCefClient::OpenUrlInStrata(const std::string& url) {
  if (!preview_manager_) return;
  const PreviewLaunchResult strata = preview_manager_->LaunchInBrowser(url, "strata");
  if (strata == kPreviewLaunched) return;
  // Without that browser the address still opens: in the desktop's default browser.
  QLOG(WARNING) << "Developer tools: the strata preview browser "
                << (strata == kPreviewBrowserNotFound ? "is not installed" : "could not be started")
                << "; opening " << url << " in the default browser";
  if (preview_manager_->LaunchInDefaultBrowser(url) != kPreviewLaunched) {
    QLOG(ERROR) << "Developer tools: no browser could open " << url;
  }
}

}  // namespace quorl_authoring_tool_shell::cef_objects
