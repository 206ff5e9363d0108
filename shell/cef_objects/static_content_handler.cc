/*
 * Maps URLs of a given host onto files below a folder and serves one such file as an HTTP
 * response. CreateStaticContentHandler checks the build flag and the host, asks the platform for
 * the web application folder and builds a StaticContentHandler from the mapped path, or from an
 * empty path when mapping fails. ProcessRequest reads the whole file and fixes status, MIME type
 * and body; GetResponseHeaders then reports them, and ReadResponse copies the body out in chunks
 * from a running offset.
 */
#include "shell/cef_objects/static_content_handler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

#include "deployment_values.h"
#include "shell/core/utils.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// -1 marks a character that is not a hex digit, so the caller keeps the '%' as it is.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each %XX pair; a '%' without two hex digits after it stays literal, so "a%2Fb" gives
// "a/b" and "100%" stays "100%". False when the result holds a NUL, as from "%00".
bool PercentDecode(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out->push_back(text[i]);
  }
  return out->find('\0') == std::string::npos;
}

}  // namespace

bool MapStaticContentUrl(const std::string& url, const std::string& webAppFolder, std::string* path) {
  return MapUrlBelowFolder(url, deployment::kStaticContentDomain, webAppFolder, path);
}

bool MapUrlBelowFolder(const std::string& url, const std::string& host, const std::string& folder,
                       std::string* path) {
  const std::string& webAppFolder = folder;
  if (path == nullptr || webAppFolder.empty()) return false;
  framework::UrlParts parts;
  if (!framework::ParseUrl(url, &parts)) return false;
  if (parts.host != host) return false;
  if (parts.scheme != "https" && parts.scheme != "http") return false;
  std::string decoded;
  // The checks run on the decoded path, so "/%2e%2e/x" is seen as "/../x" and refused.
  if (!PercentDecode(parts.path, &decoded) || decoded.empty() || decoded[0] != '/') return false;
  // Every segment must name something inside the folder.
  size_t start = 1;
  // Splits at each '/'; the <= lets a trailing '/' yield a last empty segment, e.g. "/a/" gives
  // "a" then "", and empty segments pass.
  while (start <= decoded.size()) {
    const size_t end = std::min(decoded.find('/', start), decoded.size());
    const std::string segment = decoded.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  // Trailing slashes are dropped so that the root and the path's leading '/' join with one slash;
  // a folder of "/" becomes empty and the result is the decoded path itself.
  std::string root = webAppFolder;
  while (!root.empty() && root.back() == '/') root.pop_back();
  std::string result = root + decoded;
  // At or above core::kMaxPathLength the mapping fails rather than cutting the path short.
  if (result.size() >= core::kMaxPathLength) return false;
  *path = std::move(result);
  return true;
}

framework::RefPtr<framework::ResourceHandler> CreateStaticContentHandler(
    const std::string& url, core::PlatformUtilsBase* platformUtils) {
  // Null lets the request go on to the network; any non-null handler answers it locally.
  if (!deployment::kLocalDeployment || platformUtils == nullptr) return nullptr;
  framework::UrlParts parts;
  if (!framework::ParseUrl(url, &parts) || parts.host != deployment::kStaticContentDomain) return nullptr;
  std::string folder;
  std::string path;
  // A URL of the domain that names nothing in the folder is answered too (404),
  // so it never reaches the network.
  if (!platformUtils->GetWebAppFolder(&folder) || !MapStaticContentUrl(url, folder, &path)) {
    // The empty path makes the handler answer 404.
    return new StaticContentHandler(std::string());
  }
  return new StaticContentHandler(path);
}

StaticContentHandler::StaticContentHandler(std::string path) : path_(std::move(path)) {}

bool StaticContentHandler::ProcessRequest(framework::RefPtr<framework::Request> request,
                                          framework::RefPtr<framework::Callback> callback) {
  // A null request counts as an unknown method and gets 405.
  const std::string method = request ? request->GetMethod() : std::string();
  if (method != "GET" && method != "HEAD") {
    status_ = 405;
  } else {
    struct stat info;
    // Only regular files are served; missing paths and directories both get 404.
    if (path_.empty() || stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      status_ = 404;
    } else if (info.st_size > kMaxStaticContentBytes) {
      status_ = 413;
    } else {
      std::ifstream file(path_, std::ios::binary);
      if (!file) {
        status_ = 404;
      } else {
        // The whole file is read into memory, capped by the size check above.
        body_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // A read error gives 500 with an empty body; the MIME type is still looked up.
        status_ = file.bad() ? 500 : 200;
        if (status_ != 200) body_.clear();
        std::string mime;
        if (core::GetMimeType(core::GetExtension(path_), &mime)) mime_type_ = mime;
        // HEAD keeps the status and MIME type but drops the body, so the reported length becomes
        // 0.
        if (method == "HEAD") body_.clear();
      }
    }
  }
  // Everything is ready here, so the request continues at once and true marks it handled.
  callback->Continue();
  return true;
}

void StaticContentHandler::GetResponseHeaders(framework::RefPtr<framework::Response> response,
                                              int64_t& responseLength, std::string& redirectUrl) {
  response->SetStatus(status_);
  if (!mime_type_.empty()) response->SetMimeType(mime_type_);
  framework::HeaderMap headers;
  // The folder changes when the shell installs a newer web application.
  headers.emplace("Cache-Control", "no-cache");
  std::string date;
  // The Date header is left out when formatting fails.
  if (core::FormatHttpDate(static_cast<int64_t>(std::time(nullptr)), &date)) headers.emplace("Date", date);
  response->SetHeaderMap(headers);
  // The length of the body held in memory: 0 for HEAD and for every error status.
  responseLength = static_cast<int64_t>(body_.size());
}

bool StaticContentHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                        framework::RefPtr<framework::Callback> callback) {
  bytesRead = 0;
  // False with bytesRead 0 ends the response once the body is used up, and at once for an empty
  // body.
  if (bytesToRead <= 0 || offset_ >= body_.size()) return false;
  // Copies at most what the caller asked for: with 100 bytes left and 64 asked, 64 now and 36 on
  // the next call.
  const size_t n = std::min(static_cast<size_t>(bytesToRead), body_.size() - offset_);
  std::memcpy(dataOut, body_.data() + offset_, n);
  offset_ += n;
  bytesRead = static_cast<int>(n);
  return true;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
