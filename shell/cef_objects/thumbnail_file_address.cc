#include "shell/cef_objects/thumbnail_file_address.h"

#include "shell/cef_objects/static_content_handler.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

bool ThumbnailAddressForFileUrl(const std::string& fileUrl, std::string* address) {
  if (address == nullptr) return false;
  for (const char* prefix : {"file:///", "file://localhost/"}) {
    const std::string start(prefix);
    if (fileUrl.compare(0, start.size(), start) == 0) {
      *address = std::string("https://") + kThumbnailFilesHost + "/" + fileUrl.substr(start.size());
      return true;
    }
  }
  return false;
}

framework::RefPtr<framework::ResourceHandler> CreateThumbnailFileHandler(
    framework::RefPtr<framework::Request> request) {
  if (!request) return nullptr;
  const std::string url = request->GetURL();
  framework::UrlParts parts;
  if (!framework::ParseUrl(url, &parts) || parts.host != kThumbnailFilesHost) return nullptr;
  std::string path;
  // Only these resource types get a path; any other type keeps the empty path and so gets a 404.
  switch (request->GetResourceType()) {
    case framework::RT_MAIN_FRAME:
    case framework::RT_SUB_FRAME:
    case framework::RT_STYLESHEET:
    case framework::RT_SCRIPT:
    case framework::RT_IMAGE:
    case framework::RT_FONT_RESOURCE:
    case framework::RT_MEDIA:
    case framework::RT_FAVICON:
      if (!MapUrlBelowFolder(url, kThumbnailFilesHost, "/", &path)) path.clear();
      break;
    default:
      break;
  }
  // Answered either way (404 for an empty path), so it never reaches a network.
  return new StaticContentHandler(path);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
