// The operating-system access of the preview manager on Linux: there is no
// registry (every lookup answers "not found"), executables are looked up on
// PATH and in the standard folders, and browsers start as detached processes.
#ifndef QUORL_SHELL_LINUX_OS_ACCESS_LINUX_H_
#define QUORL_SHELL_LINUX_OS_ACCESS_LINUX_H_

#include <string>
#include <vector>

#include "shell/cef_objects/preview_manager.h"

namespace quorl_authoring_tool_shell {

class OSAccessLinux : public cef_objects::OSAccess {
 public:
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
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_OS_ACCESS_LINUX_H_
