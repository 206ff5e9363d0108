// The preview browsers the shell offers on Linux, built by the entry routine
// and handed to the PreviewManager.
#ifndef QUORL_SHELL_LINUX_PREVIEW_BROWSER_TABLE_H_
#define QUORL_SHELL_LINUX_PREVIEW_BROWSER_TABLE_H_

#include <memory>

#include "shell/cef_objects/preview_manager.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/linux/desktop_browsers.h"

namespace quorl_authoring_tool_shell {

struct PreviewBrowserTables {
  cef_objects::PreviewManagerBase::KnownBrowsers knownBrowsers;
  cef_objects::PreviewManager::InstallPaths installPaths;
};

// Rows "chromium", "edge", "firefox", "ie", "opera", "strata" with the
// executables each may be installed as.
PreviewBrowserTables BuildPreviewBrowserTables();

class OSAccessLinux;

// How each row's browser shows up among desktop entries, by client name.
DesktopBrowsers::Clients BuildDesktopBrowserClients();

// The Linux OSAccess, finding browsers from the desktop entries in `folders`.
std::unique_ptr<OSAccessLinux> CreateOSAccess(DesktopFolders folders);

// A PreviewManager over those tables and the Linux OSAccess (the desktop's folders).
std::unique_ptr<cef_objects::PreviewManager> CreatePreviewManager(
    framework::RefPtr<file_io::FileIOManagerBase> fileIOManager);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_PREVIEW_BROWSER_TABLE_H_
