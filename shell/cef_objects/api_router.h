// Decides which requests of the browsers the shell answers itself:
//  - the main browser's main frame asking host "quorl-shell" (http or https)
//    for /api/file, /api/directory, /api/dialog, /api/browser or
//    /api/thumbnail gets that API's handler;
//  - a sub-frame of the main browser that the web application registered and
//    started is served from its local folder, under its own URL;
//  - in the local deployment, the static-content domain is answered from the
//    web application folder (for every browser of the shell);
//  - everything else goes to the network.
// The client of the main browser owns one router and calls it from
// GetResourceHandler on the IO thread.
#ifndef QUORL_SHELL_CEF_OBJECTS_API_ROUTER_H_
#define QUORL_SHELL_CEF_OBJECTS_API_ROUTER_H_

#include <string>

#include "shell/cef_objects/frame_request_registry.h"
#include "shell/cef_objects/preview_manager_base.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

inline constexpr char kShellHost[] = "quorl-shell";

// What the router needs from the client of the main browser.
class ApiRouteHost {
 public:
  virtual ~ApiRouteHost() = default;
  // True for the main browser (never for pop-ups or the developer tools).
  virtual bool IsMainBrowser(framework::RefPtr<framework::Browser> browser) = 0;
  // Stores the current tick count as the last activity time (under its lock).
  virtual void RecordActivity() = 0;
  // Hands out the pending next-dialog path and clears it ("" when none).
  virtual std::string TakeNextDialogPath() = 0;
  // A handler for /api/thumbnail, or null when there is no off-screen browser.
  virtual framework::RefPtr<framework::ResourceHandler> CreateThumbnailHandler() = 0;
};

class ApiRouter {
 public:
  // All pointers must outlive the router.
  ApiRouter(ApiRouteHost* host, FrameRequestRegistry* registry,
            framework::RefPtr<file_io::FileIOManagerBase> fileIOManager, core::PlatformUtilsBase* platformUtils,
            PreviewManagerBase* previewManager);

  // The handler for the request, or null to let it go to the network.
  // Answers null unless called on the IO thread.
  framework::RefPtr<framework::ResourceHandler> GetResourceHandler(framework::RefPtr<framework::Browser> browser,
                                                                   framework::RefPtr<framework::Frame> frame,
                                                                   framework::RefPtr<framework::Request> request);

 private:
  framework::RefPtr<framework::ResourceHandler> RouteApiRequest(const std::string& path);
  framework::RefPtr<framework::ResourceHandler> RouteRegisteredFrame(int64_t frameId, const std::string& url);

  ApiRouteHost* host_;
  FrameRequestRegistry* registry_;
  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager_;
  core::PlatformUtilsBase* platformUtils_;
  PreviewManagerBase* previewManager_;
};

// Local deployment: a handler serving a request for the static-content domain
// (http or https) from the web application folder, or null for any other
// request (a path that would leave the folder is not answered; the .invalid
// domain then fails in the network). Missing files are answered 404. Used by
// the main browser's router and by the off-screen browser's client.
framework::RefPtr<framework::ResourceHandler> CreateStaticContentHandler(
    const framework::RefPtr<framework::Request>& request, framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
    core::PlatformUtilsBase* platformUtils);

// The file below webAppFolder that a static-content URL path names; false when
// the path is not absolute, holds a "." or ".." segment or an escaped "/" or NUL.
bool MapStaticContentPath(const std::string& urlPath, const std::string& webAppFolder,
                          core::PlatformUtilsBase* platformUtils, std::string* localPath);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_API_ROUTER_H_
