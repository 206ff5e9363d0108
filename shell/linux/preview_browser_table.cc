#include "shell/linux/preview_browser_table.h"

#include "shell/linux/os_access_linux.h"

namespace quorl_authoring_tool_shell {

PreviewBrowserTables BuildPreviewBrowserTables() {
  PreviewBrowserTables tables;
  struct Row {
    const char* name;
    const char* clientName;
    std::vector<std::string> executables;
  };
  const Row rows[] = {
      {"strata", "Vexmoor Strata", {"strata", "strata-stable"}},
      {"firefox", "FIREFOX.EXE", {"firefox", "firefox-esr"}},
      {"ie", "IEXPLORE.EXE", {}},
      {"opera", "OperaStable", {"opera"}},
      {"edge", "edge", {"microsoft-edge", "microsoft-edge-stable"}},
      {"chromium", "Chromium", {"chromium"}},
  };
  for (const Row& row : rows) {
    tables.knownBrowsers[row.name] = {row.clientName};
    tables.installPaths[row.name] = row.executables;
  }
  return tables;
}

std::unique_ptr<cef_objects::PreviewManager> CreatePreviewManager(
    framework::RefPtr<file_io::FileIOManagerBase> fileIOManager) {
  PreviewBrowserTables tables = BuildPreviewBrowserTables();
  return std::make_unique<cef_objects::PreviewManager>(std::move(tables.knownBrowsers),
                                                       std::move(tables.installPaths),
                                                       std::make_unique<OSAccessLinux>(),
                                                       std::move(fileIOManager));
}

}  // namespace quorl_authoring_tool_shell
