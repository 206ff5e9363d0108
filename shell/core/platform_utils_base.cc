#include "shell/core/platform_utils_base.h"

#include <filesystem>
#include <mutex>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::core {
namespace {

std::mutex g_factory_lock;
PlatformUtilsBase::Factory& FactorySlot() {
  static PlatformUtilsBase::Factory* factory = new PlatformUtilsBase::Factory();
  return *factory;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when a "/"-separated segment of `path` is "..".
bool HasParentSegment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool AppendPathComponent(const std::string& folder, const std::string& name, std::string* out) {
  if (!out || folder.empty()) return false;
  std::string result = folder;
  if (result.back() != kPathSeparator) result += kPathSeparator;
  result += name;
  if (result.size() >= kMaxPathLength) return false;
  *out = std::move(result);
  return true;
}

bool PlatformUtilsBase::GetAppDataSubfolder(const char* subfolder, std::string* out) {
  if (!out) return false;
  std::string root;
  if (!GetAppDataFolder(&root) || root.empty()) return false;
  return AppendPathComponent(root, subfolder, out);
}

bool PlatformUtilsBase::GetCacheFolder(std::string* out) {
  return GetAppDataSubfolder("data/cache", out);
}

bool PlatformUtilsBase::GetCefDataFolder(std::string* out) {
  return GetAppDataSubfolder("data/CEF", out);
}

bool PlatformUtilsBase::GetLogsFolder(std::string* out) {
  return GetAppDataSubfolder("logs", out);
}

bool PlatformUtilsBase::GetFrameworkLogFile(std::string* out) {
  if (!out) return false;
  std::string logs;
  if (!GetLogsFolder(&logs)) return false;
  return AppendPathComponent(logs, "debug.log", out);
}

bool PlatformUtilsBase::GetWebAppFolder(std::string* out) {
  return GetAppDataSubfolder("webapp", out);
}

bool PlatformUtilsBase::UnescapeUrl(std::string* text) {
  if (!text || text->empty()) return false;
  std::string result;
  result.reserve(text->size());
  for (size_t i = 0; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c == '%' && i + 2 < text->size() && HexValue((*text)[i + 1]) >= 0 &&
        HexValue((*text)[i + 2]) >= 0) {
      const char decoded = static_cast<char>(HexValue((*text)[i + 1]) * 16 + HexValue((*text)[i + 2]));
      // A byte 0 would cut the text short wherever it is used as a path.
      if (decoded == '\0') return false;
      result.push_back(decoded);
      i += 2;
    } else {
      result.push_back(c);
    }
  }
  *text = std::move(result);
  return true;
}

bool PlatformUtilsBase::CanonicalizePath(std::string* path) {
  if (!path || path->empty()) return false;
  std::string result = std::filesystem::path(*path).lexically_normal().string();
  if (result.empty() || result.size() >= kMaxPathLength) return false;
  *path = std::move(result);
  return true;
}

bool PlatformUtilsBase::IsSameHost(const std::string& url, const std::string& otherUrl) {
  return false;
}

namespace {

// The URL with its scheme and host in lower case (the path as it is).
std::string WithLowerCaseAuthority(std::string url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  size_t path_start = url.find('/', scheme_end + 3);
  if (path_start == std::string::npos) path_start = url.size();
  for (size_t i = 0; i < path_start; ++i) url[i] = AsciiLower(url[i]);
  return url;
}

}  // namespace

// Maps a request URL to a file below a local folder: a URL below the URL base
// (after percent-decoding; scheme and host in any letter case, the path
// exactly as on this case-sensitive file system) maps to the same relative
// path below the local root. Nothing outside the base maps: the local root is
// the boundary of what the frame may read.
// With the base http://h/app/ and the root /srv/site/, http://h/app/img/a%20b.png
// maps to /srv/site/img/a b.png; http://h/lib/x.js maps to nothing.
bool PlatformUtilsBase::MapUrlToLocalPath(const std::string& url, const std::string& urlBase,
                                          const std::string& localRoot, std::string* out) {
  if (url.empty() || urlBase.empty() || localRoot.empty() || !out) return false;
  std::string base = WithLowerCaseAuthority(urlBase);
  if (base.back() != '/') base += '/';
  std::string root = localRoot;
  if (root.back() != kPathSeparator) root += kPathSeparator;

  std::string decoded = url;
  if (!UnescapeUrl(&decoded)) return false;
  if (!RedecodeUtf8(&decoded)) decoded = url;  // not UTF-8: keep the text as it came
  decoded = WithLowerCaseAuthority(decoded);
  // Browsers resolve ".." in URLs; one that appears only after decoding ("..%2F")
  // would climb out of the local root.
  if (HasParentSegment(decoded)) return false;
  if (decoded.compare(0, base.size(), base) != 0) return false;

  std::string path = root + decoded.substr(base.size());
  ToPlatformSeparators(&path);
  if (!CanonicalizePath(&path)) return false;
  if (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  *out = std::move(path);
  return true;
}

std::unique_ptr<PlatformUtilsBase> PlatformUtilsBase::Create() {
  Factory factory;
  {
    std::lock_guard<std::mutex> hold(g_factory_lock);
    factory = FactorySlot();
  }
  return factory ? factory() : nullptr;
}

void PlatformUtilsBase::SetFactory(Factory factory) {
  std::lock_guard<std::mutex> hold(g_factory_lock);
  FactorySlot() = std::move(factory);
}

}  // namespace quorl_authoring_tool_shell::core
