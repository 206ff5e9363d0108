// Decides which requests of the main browser the shell answers itself:
//  - the main frame asking host "quorl-shell" (http or https) for /api/file,
//    /api/directory, /api/dialog, /api/browser or /api/thumbnail gets that
//    API's handler (compared by exact path, without the query);
//  - a sub-frame that the web application registered and started is served
//    from its local folder, under its own URL (the frame keeps its origin);
//  - anything else is left to the caller (the network, or the local
//    deployment's static content).
//
// The client of the main browser owns one router and calls Route from
// GetResourceHandler on the IO thread, after checking the thread, storing the
// activity time and making sure the browser is the main one: requests of
// pop-ups, the developer tools and the off-screen browser never reach it.
#ifndef QUORL_SHELL_CEF_OBJECTS_API_ROUTER_H_
#define QUORL_SHELL_CEF_OBJECTS_API_ROUTER_H_

#include <functional>
#include <string>

#include "shell/cef_objects/frame_request_registry.h"
#include "shell/cef_objects/preview_manager_base.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/framework/frame.h"
#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

inline constexpr char kShellHost[] = "quorl-shell";

struct ApiRouteServices {
  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager;
  core::PlatformUtilsBase* platformUtils = nullptr;
  PreviewManagerBase* previewManager = nullptr;
  // The registered sub-frames (owned by the client).
  FrameRequestRegistry* registry = nullptr;
  // Hands out the client's pending next-dialog path and clears it ("" when none).
  std::function<std::string()> takeNextDialogPath;
  // A /api/thumbnail handler, or null when there is no off-screen browser
  // (the route then does not exist).
  std::function<framework::RefPtr<framework::ResourceHandler>()> createThumbnailHandler;
};

class ApiRouter {
 public:
  explicit ApiRouter(ApiRouteServices services);

  // The handler for a request of one of the main browser's frames, or null.
  framework::RefPtr<framework::ResourceHandler> Route(framework::RefPtr<framework::Frame> frame,
                                                      framework::RefPtr<framework::Request> request);

 private:
  framework::RefPtr<framework::ResourceHandler> RouteApiRequest(const std::string& path);
  framework::RefPtr<framework::ResourceHandler> RouteRegisteredFrame(int64_t frameId, const std::string& url);

  ApiRouteServices services_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_API_ROUTER_H_
