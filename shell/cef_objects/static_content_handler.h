// The local deployment's web server: requests for the static-content domain are
// answered from the web application folder, so the shell runs with no network
// and no server. Used for every browser of the shell (the main browser and the
// off-screen one).
#ifndef QUORL_SHELL_CEF_OBJECTS_STATIC_CONTENT_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_STATIC_CONTENT_HANDLER_H_

#include <cstdint>
#include <string>

#include "shell/core/platform_utils_base.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

// Largest file the route serves.
inline constexpr int64_t kMaxStaticContentBytes = 64 * 1024 * 1024;

// The file below webAppFolder that a static-content URL names: the URL's path,
// percent-decoded, without query or fragment. False for another host, a
// path that climbs out of the folder or holds a NUL, or a path that would not fit.
bool MapStaticContentUrl(const std::string& url, const std::string& webAppFolder, std::string* path);

// The same mapping for any host: the http(s) URL's decoded path below |folder|
// ("/" maps onto the whole file system).
bool MapUrlBelowFolder(const std::string& url, const std::string& host, const std::string& folder,
                       std::string* path);

// A handler for the request when the local deployment is built in and the URL
// belongs to the static-content domain; null otherwise (the request then goes to
// the network).
framework::RefPtr<framework::ResourceHandler> CreateStaticContentHandler(
    const std::string& url, core::PlatformUtilsBase* platformUtils);

// Serves one file: 200 with its bytes and MIME type, 404 when it is missing or
// not a regular file, 413 above kMaxStaticContentBytes, 405 for methods other
// than GET and HEAD.
class StaticContentHandler : public framework::ResourceHandler {
 public:
  explicit StaticContentHandler(std::string path);

  bool ProcessRequest(framework::RefPtr<framework::Request> request,
                      framework::RefPtr<framework::Callback> callback) override;
  void GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                          std::string& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                    framework::RefPtr<framework::Callback> callback) override;
  void Cancel() override {}

  // The file it serves; empty: it answers 404.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int status_ = 404;
  std::string mime_type_;
  std::string body_;
  size_t offset_ = 0;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_STATIC_CONTENT_HANDLER_H_
