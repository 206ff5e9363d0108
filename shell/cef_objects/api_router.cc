#include "shell/cef_objects/api_router.h"

#include <optional>

#include "shell/cef_objects/dialog_resource_handler.h"
#include "shell/cef_objects/directory_resource_handler.h"
#include "shell/cef_objects/file_resource_handler.h"
#include "shell/cef_objects/preview_handler.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

ApiRouter::ApiRouter(ApiRouteServices services) : services_(std::move(services)) {}

framework::RefPtr<framework::ResourceHandler> ApiRouter::Route(framework::RefPtr<framework::Frame> frame,
                                                               framework::RefPtr<framework::Request> request) {
  // A request without a frame (a worker's) belongs to no frame and is not answered.
  if (!frame || !request) return nullptr;
  const std::string url = request->GetURL();
  if (frame->IsMain()) {
    framework::UrlParts parts;
    if (!framework::ParseUrl(url, &parts) || parts.host != kShellHost) return nullptr;
    return RouteApiRequest(parts.path);
  }
  // The API is the main frame's only; a sub-frame asking quorl-shell is looked
  // up like any of its requests (and is not mapped: the host differs).
  if (services_.registry && request->GetResourceType() == framework::RT_SUB_FRAME) {
    services_.registry->AdoptDocumentAddress(frame->GetIdentifier(), url);
  }
  return RouteRegisteredFrame(frame->GetIdentifier(), url);
}

framework::RefPtr<framework::ResourceHandler> ApiRouter::RouteApiRequest(const std::string& path) {
  const auto& s = services_;
  if (path == "/api/file") {
    return framework::RefPtr<framework::ResourceHandler>(new FileResourceHandler(s.fileIOManager, s.platformUtils));
  }
  if (path == "/api/directory") {
    return framework::RefPtr<framework::ResourceHandler>(
        new DirectoryResourceHandler(s.fileIOManager, s.platformUtils));
  }
  if (path == "/api/dialog") {
    framework::RefPtr<DialogResourceHandler> handler(new DialogResourceHandler(s.fileIOManager, s.platformUtils));
    const std::string nextDialogPath = s.takeNextDialogPath ? s.takeNextDialogPath() : std::string();
    if (!nextDialogPath.empty()) handler->SetNextDialogPath(nextDialogPath);
    return handler;
  }
  if (path == "/api/browser") {
    return framework::RefPtr<framework::ResourceHandler>(
        new PreviewHandler(s.previewManager, s.fileIOManager, s.platformUtils));
  }
  if (path == "/api/thumbnail") return s.createThumbnailHandler ? s.createThumbnailHandler() : nullptr;
  return nullptr;
}

framework::RefPtr<framework::ResourceHandler> ApiRouter::RouteRegisteredFrame(int64_t frameId,
                                                                              const std::string& url) {
  if (!services_.registry || !services_.platformUtils) return nullptr;
  // Copied out under the registry's lock; mapping happens after it is released.
  std::optional<FrameRequestRegistration> registration = services_.registry->FindByFrameId(frameId);
  if (!registration || !registration->started) return nullptr;
  // The query and fragment are not part of the file's name ("style.css?v=2").
  const std::string location = url.substr(0, url.find_first_of("?#"));
  std::string path;
  if (!services_.platformUtils->MapUrlToLocalPath(location, registration->urlBase, registration->localRoot, &path)) {
    return nullptr;
  }
  // A URL with no file behind it goes to the network.
  if (!services_.fileIOManager || !services_.fileIOManager->FileExists(path)) return nullptr;
  framework::RefPtr<FileResourceHandler> handler(new FileResourceHandler(services_.fileIOManager,
                                                                         services_.platformUtils));
  handler->SetFilePath(path);
  return handler;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
