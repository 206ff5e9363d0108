/*
 * Answers the preview manager's key queries from the desktop's browser list. OpenKey recognises
 * two key shapes and resolves each to a string, then hands out a handle that indexes openKeys_.
 * QueryDefaultValue reads that string back, and CloseKey clears it. The other methods find
 * executables on PATH and in standard folders, start programs given by absolute path as detached
 * processes, and locate the user's data folder.
 */
#include "shell/linux/os_access_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "shell/core/utils.h"
#include "shell/linux/detached_process.h"

namespace quorl_authoring_tool_shell {

namespace {

constexpr char kBrowserClients[] = "SOFTWARE\\Clients\\StartMenuInternet";
constexpr char kOpenCommand[] = "\\shell\\open\\command";

}  // namespace

bool OSAccessLinux::OpenKey(RegistryRoot root, const std::string& subKey, RegistryKey* key) {
  // Without an output pointer or without desktop browsers, every key reads as absent.
  if (!key || !desktopBrowsers_) return false;
  const std::string clients = kBrowserClients;
  const std::string command = kOpenCommand;
  std::string value;
  if (subKey == clients) {
    // The default browser is the user's choice.
    if (root == kCurrentUser) value = desktopBrowsers_->DefaultClient();
  } else if (subKey.size() > clients.size() + 1 + command.size() && subKey.rfind(clients + "\\", 0) == 0 &&
             subKey.compare(subKey.size() - command.size(), command.size(), command) == 0) {
    // Strips the prefix, its backslash and the suffix, leaving "abc" in the example.
    const std::string client = subKey.substr(clients.size() + 1, subKey.size() - clients.size() - 1 - command.size());
    const std::string program = desktopBrowsers_->FindProgram(
        client, root == kCurrentUser ? DesktopBrowsers::Scope::kUser : DesktopBrowsers::Scope::kSystem);
    // The value is the program path wrapped in double quotes.
    if (!program.empty()) value = "\"" + program + "\"";
  }
  if (value.empty()) return false;
  std::lock_guard<std::mutex> lock(keysMutex_);
  openKeys_.push_back(value);
  *key = static_cast<RegistryKey>(openKeys_.size());
  return true;
}

bool OSAccessLinux::QueryDefaultValue(RegistryKey key, const std::string& subKey, std::string* value) {
  std::lock_guard<std::mutex> lock(keysMutex_);
  // Only the default value (an empty subKey) of a handle in range can be read; a handle that has
  // been closed yields an empty string and true.
  if (!value || !subKey.empty() || key < 1 || static_cast<size_t>(key) > openKeys_.size()) return false;
  *value = openKeys_[key - 1];
  return true;
}

void OSAccessLinux::CloseKey(RegistryKey key) {
  std::lock_guard<std::mutex> lock(keysMutex_);
  // The slot is cleared rather than erased, so the other handles keep their indexes.
  if (key >= 1 && static_cast<size_t>(key) <= openKeys_.size()) openKeys_[key - 1].clear();
  // A handle stays valid until it is closed; the list empties once every key is.
  if (std::all_of(openKeys_.begin(), openKeys_.end(), [](const std::string& v) { return v.empty(); })) {
    // Once every key is closed, the list empties and numbering starts again at 1.
    openKeys_.clear();
  }
}

bool OSAccessLinux::StartProcess(const std::vector<std::string>& argv) {
  // Only absolute program paths: the lookup has already been done by the caller.
  if (argv.empty() || argv[0].empty() || argv[0].front() != '/') return false;
  return LaunchDetached(argv);
}

bool OSAccessLinux::GetLocalAppDataFolder(std::string* folder) {
  if (!folder) return false;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, and an unset or relative HOME makes the call fail.
  if (dataHome && dataHome[0] == '/') {
    *folder = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return false;
    *folder = std::string(home) + "/.local/share";
  }
  return !folder->empty();
}

std::vector<std::string> OSAccessLinux::GetExecutableSearchFolders() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::vector<std::string> pieces;
    core::Split(path, ':', &pieces);
    for (const std::string& piece : pieces) {
      // Only absolute folders: an empty or relative entry would mean the current folder.
      if (!piece.empty() && piece.front() == '/') folders.push_back(piece);
    }
  }
  // The standard folders come after PATH, so the order of PATH wins on lookups.
  for (const char* standard : {"/usr/local/bin", "/usr/bin", "/bin", "/snap/bin"}) folders.push_back(standard);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    folders.push_back(std::string(home) + "/.local/bin");
  }
  std::vector<std::string> unique;
  for (const std::string& folder : folders) {
    // The first occurrence is kept; for example, PATH "/usr/bin:/opt/x" gives /usr/bin, /opt/x,
    // /usr/local/bin, /bin, /snap/bin, then ~/.local/bin.
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(folder);
  }
  return unique;
}

std::string OSAccessLinux::FindOnSearchPath(const std::string& name) {
  // A name containing a slash is not searched for and yields "".
  if (name.empty() || name.find('/') != std::string::npos) return std::string();
  for (const std::string& folder : GetExecutableSearchFolders()) {
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::string();
}

bool OSAccessLinux::IsExecutableFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link to an executable regular file counts; access checks execute
  // permission for the real user.
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace quorl_authoring_tool_shell
