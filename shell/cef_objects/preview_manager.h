// Finds the installed preview browsers and starts them. Everything that
// touches the operating system (registry-style lookups, folders, executable
// checks, process creation) goes through an OSAccess object, so the lookup
// rules can be exercised on any machine.
#ifndef QUORL_SHELL_CEF_OBJECTS_PREVIEW_MANAGER_H_
#define QUORL_SHELL_CEF_OBJECTS_PREVIEW_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/cef_objects/preview_manager_base.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::cef_objects {

class OSAccess {
 public:
  enum RegistryRoot { kCurrentUser = 0, kLocalMachine = 1 };
  using RegistryKey = intptr_t;

  virtual ~OSAccess() = default;
  // Opens a key of the per-user or machine-wide settings for reading.
  virtual bool OpenKey(RegistryRoot root, const std::string& subKey, RegistryKey* key) = 0;
  // Reads the default string value of the key (or of its sub-key when given).
  virtual bool QueryDefaultValue(RegistryKey key, const std::string& subKey, std::string* value) = 0;
  virtual void CloseKey(RegistryKey key) = 0;
  // Starts the program argv[0] with its arguments as a detached process that
  // inherits no descriptors; true once the program is running.
  virtual bool StartProcess(const std::vector<std::string>& argv) = 0;
  virtual bool GetLocalAppDataFolder(std::string* folder) = 0;
  // Folders searched, in order, for an executable given by name.
  virtual std::vector<std::string> GetExecutableSearchFolders() = 0;
  virtual bool IsExecutableFile(const std::string& path) = 0;
};

class PreviewManager : public PreviewManagerBase {
 public:
  // Browser name -> executables to look for: a bare name is searched in the
  // executable search folders, an absolute path is taken as it is.
  using InstallPaths = std::map<std::string, std::vector<std::string>>;

  PreviewManager(KnownBrowsers knownBrowsers, InstallPaths installPaths, std::unique_ptr<OSAccess> osAccess,
                 framework::RefPtr<file_io::FileIOManagerBase> fileIOManager);

  bool GetBrowserList(std::string* text) override;
  PreviewLaunchResult LaunchInBrowser(const std::string& url, const std::string& browserName) override;
  PreviewLaunchResult OpenWithDefaultApp(const std::string& url, const std::string& browserName) override;
  bool MakeFileUrl(const std::string& path, std::string* url) override;
  PreviewLaunchResult LaunchWithDefaultHandler(const std::string& url) override;
  // The browser the settings name as the default ("SOFTWARE\\Clients\\StartMenuInternet"
  // of the current user), else the default handler.
  PreviewLaunchResult LaunchInDefaultBrowser(const std::string& url) override;

  // The executable of a known browser (unquoted), or empty when it is not installed.
  std::string GetBrowserExecutable(const std::string& browserName);

 private:
  // Resolves an install-path entry to an executable file, or empty.
  std::string FindInstalledExecutable(const std::string& nameOrPath);
  std::string FindFromRegistry(const std::string& clientName);

  InstallPaths installPaths_;
  std::unique_ptr<OSAccess> osAccess_;
  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_PREVIEW_MANAGER_H_
