/*
 * Turns one static list of browser rows into the tables that the preview manager and the desktop
 * browser lookup need. Each row carries a short name, the client name it is known by, its
 * executable names and its desktop entry ids. BuildPreviewBrowserTables keys its tables by short
 * name, and BuildDesktopBrowserClients keys its result by client name. CreatePreviewManager builds
 * both and joins them with an OSAccessLinux over the desktop folders taken from the environment.
 */
#include "shell/linux/preview_browser_table.h"

#include "shell/linux/os_access_linux.h"

namespace quorl_authoring_tool_shell {

namespace {

struct Row {
  const char* name;
  const char* clientName;
  std::vector<std::string> executables;
  // Desktop ids of its entries (distribution packages, Flatpak, Snap).
  std::vector<std::string> desktopIds;
};

// Built once on first call and shared by both builders, so the two tables always come from the
// same rows.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"strata", "Vexmoor Strata", {"strata", "strata-stable"}, {"strata", "com.vexmoor.Strata", "strata_strata"}},
      {"firefox",
       "FIREFOX.EXE",
       {"firefox", "firefox-esr"},
       {"firefox", "firefox-esr", "org.mozilla.firefox", "firefox_firefox"}},
      {"ie", "IEXPLORE.EXE", {}, {}},
      {"opera", "OperaStable", {"opera"}, {"opera", "com.opera.Opera", "opera_opera"}},
      {"edge",
       "Microsoft Edge",
       {"microsoft-edge", "microsoft-edge-stable"},
       {"microsoft-edge", "com.microsoft.Edge"}},
      {"chromium",
       "Chromium",
       {"chromium", "chromium-browser"},
       {"chromium", "org.chromium.Chromium", "chromium_chromium"}},
  };
  return rows;
}

}  // namespace

PreviewBrowserTables BuildPreviewBrowserTables() {
  PreviewBrowserTables tables;
  for (const Row& row : Rows()) {
    tables.knownBrowsers[row.name] = {row.clientName};
    tables.installPaths[row.name] = row.executables;
  }
  return tables;
}

DesktopBrowsers::Clients BuildDesktopBrowserClients() {
  DesktopBrowsers::Clients clients;
  for (const Row& row : Rows()) {
    // Rows with no desktop ids, such as "ie", are left out of the clients.
    if (!row.desktopIds.empty()) clients[row.clientName] = {row.desktopIds, row.executables};
  }
  return clients;
}

std::unique_ptr<OSAccessLinux> CreateOSAccess(DesktopFolders folders) {
  auto access = std::make_unique<OSAccessLinux>();
  // The lookup callback holds this plain pointer, so it stays valid only while the returned
  // OSAccessLinux lives.
  OSAccessLinux* finder = access.get();
  access->SetDesktopBrowsers(std::make_shared<DesktopBrowsers>(
      std::move(folders), BuildDesktopBrowserClients(),
      [finder](const std::string& name) { return finder->FindOnSearchPath(name); }));
  return access;
}

std::unique_ptr<cef_objects::PreviewManager> CreatePreviewManager(
    framework::RefPtr<file_io::FileIOManagerBase> fileIOManager) {
  PreviewBrowserTables tables = BuildPreviewBrowserTables();
  return std::make_unique<cef_objects::PreviewManager>(std::move(tables.knownBrowsers),
                                                       std::move(tables.installPaths),
                                                       CreateOSAccess(DesktopFolders::FromEnvironment()),
                                                       std::move(fileIOManager));
}

}  // namespace quorl_authoring_tool_shell
