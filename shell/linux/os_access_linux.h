// The operating-system access of the preview manager on Linux. The settings
// Windows keeps in the registry come from the desktop: the browser
// command of a client ("SOFTWARE\\Clients\\StartMenuInternet\\<client>\\shell\\open\\command")
// is the program of its desktop entry (the user's folders for the current-user
// root, the system's for the machine root), and the default value of
// "SOFTWARE\\Clients\\StartMenuInternet" (current user) names the desktop's
// default browser. Other keys do not exist. Executables are looked up on PATH
// and in the standard folders, and browsers start as detached processes.
#ifndef QUORL_SHELL_LINUX_OS_ACCESS_LINUX_H_
#define QUORL_SHELL_LINUX_OS_ACCESS_LINUX_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/cef_objects/preview_manager.h"
#include "shell/linux/desktop_browsers.h"

namespace quorl_authoring_tool_shell {

class OSAccessLinux : public cef_objects::OSAccess {
 public:
  // Without desktop browsers every key is absent.
  void SetDesktopBrowsers(std::shared_ptr<DesktopBrowsers> browsers) { desktopBrowsers_ = std::move(browsers); }

  bool OpenKey(RegistryRoot root, const std::string& subKey, RegistryKey* key) override;
  bool QueryDefaultValue(RegistryKey key, const std::string& subKey, std::string* value) override;
  void CloseKey(RegistryKey key) override;
  // Starts the program (an absolute path) in its own session, detached from the
  // shell's descriptors. Fails when it cannot be executed.
  bool StartProcess(const std::vector<std::string>& argv) override;
  // $XDG_DATA_HOME, else ~/.local/share.
  bool GetLocalAppDataFolder(std::string* folder) override;
  // The folders of $PATH, then /usr/local/bin, /usr/bin, /bin, /snap/bin and ~/.local/bin.
  std::vector<std::string> GetExecutableSearchFolders() override;
  // A regular file (after following links) that the user may execute.
  bool IsExecutableFile(const std::string& path) override;
  // The first executable of that name in the search folders, or "".
  std::string FindOnSearchPath(const std::string& name);

 private:
  std::shared_ptr<DesktopBrowsers> desktopBrowsers_;
  std::mutex keysMutex_;
  std::vector<std::string> openKeys_;  // the default value of each opened key; handle = index + 1
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_OS_ACCESS_LINUX_H_
