// Page and frame events of adopted browsers turned into the client's load,
// display and request-handler callbacks on the UI thread: address changes,
// load start, end and error (with the network error an error page shows),
// loading state with the history, and renderer crashes.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_LOAD_EVENTS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_LOAD_EVENTS_H_

#include <set>
#include <string>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class LoadEvents {
 public:
  explicit LoadEvents(const InstanceContext& context) : context_(context) {}

  // All on the IO thread, for frames of adopted browsers.
  void OnFrameNavigated(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame, bool error_page);
  void OnFrameNavigatedWithinDocument(const FrameInfo& frame);
  void OnFrameStartedLoading(const FrameInfo& frame);
  void OnFrameStoppedLoading(const FrameInfo& frame);
  void OnPageCrashed(const PageInfo& page, const std::string& status);

 private:
  void RefreshHistory(RefPtr<ChromiumBrowser> browser);

  const InstanceContext& context_;
  std::set<std::string> error_frames_;  // frames showing an error page
};

// The framework's error code for a network error name ("ERR_ABORTED").
int NetErrorCode(const std::string& name);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_LOAD_EVENTS_H_
