/*
 * Locates preview browsers and starts them, doing every operating-system step through the OSAccess
 * object. GetBrowserExecutable resolves a known browser name in two stages. It first tries the
 * browser's client names against the settings keys, per-user then machine-wide. It then tries the
 * install paths, which are bare names searched in the executable search folders or absolute paths
 * taken as they are. GetBrowserList and LaunchInBrowser build on this lookup, the default-browser
 * launch falls back on the default handler, and MakeFileUrl escapes a local path into a file URL.
 */
#include "shell/cef_objects/preview_manager.h"

#include <climits>

#include "shell/cef_objects/json_text.h"
#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

constexpr char kEdgeMarker[] = "edge";
constexpr char kDefaultHandler[] = "xdg-open";
// A launch command line may hold two paths' worth of text.
constexpr size_t kMaxCommandLine = 2 * PATH_MAX + 4;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Scanning resumes after the inserted text, so a replacement that contains the searched text, such
// as "%" to "%25", is not rescanned and the loop ends.
void ReplaceEvery(std::string* text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text->find(from, pos)) != std::string::npos) {
    text->replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

PreviewManager::PreviewManager(KnownBrowsers knownBrowsers, InstallPaths installPaths,
                               std::unique_ptr<OSAccess> osAccess,
                               framework::RefPtr<file_io::FileIOManagerBase> fileIOManager)
    : PreviewManagerBase(std::move(knownBrowsers)),
      installPaths_(std::move(installPaths)),
      osAccess_(std::move(osAccess)),
      fileIOManager_(std::move(fileIOManager)) {}

std::string PreviewManager::FindInstalledExecutable(const std::string& nameOrPath) {
  if (nameOrPath.empty() || !osAccess_) return std::string();
  // An absolute path is accepted only if it is itself an executable file. A relative path
  // containing a slash is rejected without searching.
  if (nameOrPath.front() == '/') return osAccess_->IsExecutableFile(nameOrPath) ? nameOrPath : std::string();
  if (nameOrPath.find('/') != std::string::npos) return std::string();
  for (std::string folder : osAccess_->GetExecutableSearchFolders()) {
    if (folder.empty()) continue;
    // A slash is appended where missing, so folder "/usr/bin" and name "b" give "/usr/bin/b". The
    // first executable found in search-folder order wins.
    if (folder.back() != '/') folder.push_back('/');
    std::string candidate = folder + nameOrPath;
    if (osAccess_->IsExecutableFile(candidate)) return candidate;
  }
  return std::string();
}

std::string PreviewManager::FindFromRegistry(const std::string& clientName) {
  const std::string keyPath = "SOFTWARE\\Clients\\StartMenuInternet\\" + clientName + "\\shell\\open\\command";
  // The per-user key is tried before the machine-wide one, and each opened key is closed before
  // moving to the next root or returning.
  for (OSAccess::RegistryRoot root : {OSAccess::kCurrentUser, OSAccess::kLocalMachine}) {
    OSAccess::RegistryKey key = 0;
    if (!osAccess_->OpenKey(root, keyPath, &key)) continue;
    std::string value;
    std::string result;
    if (osAccess_->QueryDefaultValue(key, std::string(), &value) && !value.empty()) {
      // All double quotes are removed, so a stored "\"/opt/b/b\"" becomes /opt/b/b. The whole
      // remaining value must then name an existing file shorter than PATH_MAX.
      ReplaceEvery(&value, "\"", "");
      if (value.size() < PATH_MAX && fileIOManager_ && fileIOManager_->FileExists(value)) result = value;
    }
    osAccess_->CloseKey(key);
    if (!result.empty()) return result;
  }
  return std::string();
}

std::string PreviewManager::GetBrowserExecutable(const std::string& browserName) {
  if (browserName.empty() || !osAccess_) return std::string();
  auto known = knownBrowsers_.find(browserName);
  if (known == knownBrowsers_.end()) return std::string();
  auto install = installPaths_.find(browserName);
  const std::vector<std::string> noPaths;
  const std::vector<std::string>& paths = install == installPaths_.end() ? noPaths : install->second;

  std::string result;
  // Client names are tried in order. The marker name stops the settings search at that point and
  // tries the install paths instead.
  for (const std::string& clientName : known->second) {
    if (clientName == kEdgeMarker) {
      for (const std::string& path : paths) {
        result = FindInstalledExecutable(path);
        if (!result.empty()) break;
      }
      if (result.empty()) {
        QLOG(INFO) << "Edge browser exe not found " << (paths.empty() ? std::string() : paths.front());
      }
      break;
    }
    result = FindFromRegistry(clientName);
    if (!result.empty()) break;
  }
  // Install paths are the last resort for any browser whose client names yielded nothing, whether
  // or not the marker was present.
  if (result.empty()) {
    for (const std::string& path : paths) {
      result = FindInstalledExecutable(path);
      if (!result.empty()) break;
    }
  }
  return result;
}

bool PreviewManager::GetBrowserList(std::string* text) {
  if (!text) return false;
  text->clear();
  // knownBrowsers_ is a std::map, so names come out in sorted order. Only names with a resolvable
  // executable are listed, each JSON-quoted and separated by commas.
  for (const auto& [name, clientNames] : knownBrowsers_) {
    if (GetBrowserExecutable(name).empty()) continue;
    if (!text->empty()) text->push_back(',');
    text->append(JsonQuote(name));
  }
  return true;
}

PreviewLaunchResult PreviewManager::LaunchInBrowser(const std::string& url, const std::string& browserName) {
  std::string executable = GetBrowserExecutable(browserName);
  if (executable.empty()) return kPreviewBrowserNotFound;
  // The quoted command line is built only for the length limit and the log. The process itself
  // receives the executable and the URL as separate arguments, so no quoting reaches it.
  std::string commandLine = Quoted(executable) + " " + Quoted(url);
  if (commandLine.size() > kMaxCommandLine) return kPreviewLaunchFailed;
  QLOG(INFO) << "Launching " << browserName << " preview browser via " << commandLine;
  return osAccess_->StartProcess({executable, url}) ? kPreviewLaunched : kPreviewLaunchFailed;
}

PreviewLaunchResult PreviewManager::LaunchWithDefaultHandler(const std::string& url) {
  // A URL longer than PATH_MAX is refused before the handler is searched for.
  if (!osAccess_ || url.empty() || url.size() > PATH_MAX) return kPreviewLaunchFailed;
  std::string handler = FindInstalledExecutable(kDefaultHandler);
  if (handler.empty()) return kPreviewLaunchFailed;
  return osAccess_->StartProcess({handler, url}) ? kPreviewLaunched : kPreviewLaunchFailed;
}

PreviewLaunchResult PreviewManager::LaunchInDefaultBrowser(const std::string& url) {
  if (!osAccess_ || url.empty()) return kPreviewLaunchFailed;
  std::string client;
  OSAccess::RegistryKey key = 0;
  // The current user's default value under this key is read as a client name, which
  // FindFromRegistry then resolves like any other.
  if (osAccess_->OpenKey(OSAccess::kCurrentUser, "SOFTWARE\\Clients\\StartMenuInternet", &key)) {
    if (!osAccess_->QueryDefaultValue(key, std::string(), &client)) client.clear();
    osAccess_->CloseKey(key);
  }
  const std::string executable = client.empty() ? std::string() : FindFromRegistry(client);
  if (!executable.empty()) {
    QLOG(INFO) << "Launching the default browser " << client << " via " << Quoted(executable) << " " << Quoted(url);
    if (osAccess_->StartProcess({executable, url})) return kPreviewLaunched;
  }
  // This is reached when no default client is recorded, when it cannot be resolved, or when its
  // process fails to start.
  QLOG(INFO) << "Opening " << url << " with " << kDefaultHandler;
  return LaunchWithDefaultHandler(url);
}

PreviewLaunchResult PreviewManager::OpenWithDefaultApp(const std::string& url, const std::string& browserName) {
  // The default handler is always tried first. browserName matters only when that fails, and an
  // unknown name falls back to the first known browser in name order.
  if (LaunchWithDefaultHandler(url) == kPreviewLaunched) return kPreviewLaunched;
  if (knownBrowsers_.count(browserName)) return LaunchInBrowser(url, browserName);
  if (knownBrowsers_.empty()) return kPreviewBrowserNotFound;
  return LaunchInBrowser(url, knownBrowsers_.begin()->first);
}

bool PreviewManager::MakeFileUrl(const std::string& path, std::string* url) {
  if (!url || path.empty()) return false;
  std::string escaped = path;
  // "%" first, so the escapes added below are not escaped again.
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"%", "%25"}, {" ", "%20"}, {"#", "%23"}, {"?", "%3F"}, {"\\", "%5C"},
      {"^", "%5E"}, {"!", "%21"}, {"{", "%7B"}, {"}", "%7D"}, {"`", "%60"}};
  for (const auto& [from, to] : kEscapes) ReplaceEvery(&escaped, from, to);
  *url = (escaped.front() == '/' ? "file://" : "file:///") + escaped;
  return true;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
