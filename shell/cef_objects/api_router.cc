#include "shell/cef_objects/api_router.h"

#include <vector>

#include "deployment_values.h"
#include "shell/cef_objects/dialog_resource_handler.h"
#include "shell/cef_objects/directory_resource_handler.h"
#include "shell/cef_objects/file_resource_handler.h"
#include "shell/cef_objects/preview_handler.h"
#include "shell/core/utils.h"
#include "shell/framework/task.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

bool IsWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

ApiRouter::ApiRouter(ApiRouteHost* host, FrameRequestRegistry* registry,
                     framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                     core::PlatformUtilsBase* platformUtils, PreviewManagerBase* previewManager)
    : host_(host),
      registry_(registry),
      fileIOManager_(std::move(fileIOManager)),
      platformUtils_(platformUtils),
      previewManager_(previewManager) {}

framework::RefPtr<framework::ResourceHandler> ApiRouter::GetResourceHandler(
    framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
    framework::RefPtr<framework::Request> request) {
  if (!framework::CurrentlyOn(framework::TID_IO)) return nullptr;
  if (host_) host_->RecordActivity();
  if (!request) return nullptr;

  // Only the main browser's own frames reach the API and the registered
  // folders; a request without a frame (a worker's) belongs to no frame.
  if (host_ && browser && frame && host_->IsMainBrowser(browser)) {
    const std::string url = request->GetURL();
    if (frame->IsMain()) {
      framework::UrlParts parts;
      if (framework::ParseUrl(url, &parts) && parts.host == kShellHost) return RouteApiRequest(parts.path);
    } else if (auto handler = RouteRegisteredFrame(frame->GetIdentifier(), url)) {
      return handler;
    }
  }
  if (deployment::kLocalDeployment) return CreateStaticContentHandler(request, fileIOManager_, platformUtils_);
  return nullptr;
}

framework::RefPtr<framework::ResourceHandler> ApiRouter::RouteApiRequest(const std::string& path) {
  if (path == "/api/file") {
    return framework::RefPtr<framework::ResourceHandler>(new FileResourceHandler(fileIOManager_, platformUtils_));
  }
  if (path == "/api/directory") {
    return framework::RefPtr<framework::ResourceHandler>(
        new DirectoryResourceHandler(fileIOManager_, platformUtils_));
  }
  if (path == "/api/dialog") {
    framework::RefPtr<DialogResourceHandler> handler(new DialogResourceHandler(fileIOManager_, platformUtils_));
    std::string nextDialogPath = host_->TakeNextDialogPath();
    if (!nextDialogPath.empty()) handler->SetNextDialogPath(nextDialogPath);
    return handler;
  }
  if (path == "/api/browser") {
    return framework::RefPtr<framework::ResourceHandler>(
        new PreviewHandler(previewManager_, fileIOManager_, platformUtils_));
  }
  if (path == "/api/thumbnail") return host_->CreateThumbnailHandler();
  return nullptr;
}

framework::RefPtr<framework::ResourceHandler> ApiRouter::RouteRegisteredFrame(int64_t frameId,
                                                                              const std::string& url) {
  if (!registry_ || !platformUtils_) return nullptr;
  std::optional<FrameRequestRegistration> registration = registry_->FindByFrameId(frameId);
  if (!registration || !registration->started) return nullptr;
  std::string path;
  if (!platformUtils_->MapUrlToLocalPath(url, registration->urlBase, registration->localRoot, &path)) {
    return nullptr;
  }
  framework::RefPtr<FileResourceHandler> handler(new FileResourceHandler(fileIOManager_, platformUtils_));
  handler->SetFilePath(path);
  return handler;
}

bool MapStaticContentPath(const std::string& urlPath, const std::string& webAppFolder,
                          core::PlatformUtilsBase* platformUtils, std::string* localPath) {
  if (!localPath || webAppFolder.empty() || urlPath.empty() || urlPath.front() != '/' || !platformUtils) {
    return false;
  }
  std::vector<std::string> segments;
  core::Split(urlPath, '/', &segments);
  std::string path = webAppFolder;
  if (path.back() == '/') path.pop_back();
  for (std::string segment : segments) {
    if (segment.empty()) continue;
    // Decoded one segment at a time, so an escaped "/" cannot join segments.
    if (segment.find('%') != std::string::npos && !platformUtils->UnescapeUrl(&segment)) return false;
    if (segment == "." || segment == ".." || segment.find('/') != std::string::npos) return false;
    path += "/" + segment;
  }
  if (path.size() >= core::kMaxPathLength) return false;
  *localPath = path;
  return true;
}

framework::RefPtr<framework::ResourceHandler> CreateStaticContentHandler(
    const framework::RefPtr<framework::Request>& request, framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
    core::PlatformUtilsBase* platformUtils) {
  if (!request || !fileIOManager || !platformUtils) return nullptr;
  framework::UrlParts parts;
  if (!framework::ParseUrl(request->GetURL(), &parts) || !IsWebScheme(parts.scheme) ||
      parts.host != deployment::kStaticContentDomain) {
    return nullptr;
  }
  std::string folder;
  std::string path;
  if (!platformUtils->GetWebAppFolder(&folder) || !MapStaticContentPath(parts.path, folder, platformUtils, &path)) {
    return nullptr;
  }
  framework::RefPtr<FileResourceHandler> handler(new FileResourceHandler(std::move(fileIOManager), platformUtils));
  handler->SetFilePath(path);
  return handler;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
