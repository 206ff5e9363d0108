#include "shell/linux/os_access_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "shell/core/utils.h"
#include "shell/linux/detached_process.h"

namespace quorl_authoring_tool_shell {

bool OSAccessLinux::OpenKey(RegistryRoot, const std::string&, RegistryKey*) { return false; }

bool OSAccessLinux::QueryDefaultValue(RegistryKey, const std::string&, std::string*) { return false; }

void OSAccessLinux::CloseKey(RegistryKey) {}

bool OSAccessLinux::StartProcess(const std::vector<std::string>& argv) {
  // Only absolute program paths: the lookup has already been done by the caller.
  if (argv.empty() || argv[0].empty() || argv[0].front() != '/') return false;
  return LaunchDetached(argv);
}

bool OSAccessLinux::GetLocalAppDataFolder(std::string* folder) {
  if (!folder) return false;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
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
  for (const char* standard : {"/usr/local/bin", "/usr/bin", "/bin", "/snap/bin"}) folders.push_back(standard);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    folders.push_back(std::string(home) + "/.local/bin");
  }
  std::vector<std::string> unique;
  for (const std::string& folder : folders) {
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(folder);
  }
  return unique;
}

bool OSAccessLinux::IsExecutableFile(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace quorl_authoring_tool_shell
