// Finding the user's browsers from desktop entries and the default-browser
// setting, on a fake desktop: application folders, Flatpak and Snap exports and
// mimeapps.list files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/cef_objects/preview_manager.h"
#include "shell/linux/desktop_browsers.h"
#include "shell/linux/desktop_entry.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/os_access_linux.h"
#include "shell/linux/preview_browser_table.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

namespace fs = std::filesystem;

// The cases cover quoting, %% as a literal percent sign, field codes such as %u and %U being
// dropped, and tabs or repeated spaces as separators; an unclosed quote makes the split fail.
TEST(DesktopEntryTest, ExecLinesSplitLikeTheLauncher) {
  struct Case {
    const char* exec;
    bool ok;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"firefox %u", true, {"firefox"}},
      {"\"/opt/My App/run\" --rate=100%% %U --new", true, {"/opt/My App/run", "--rate=100%", "--new"}},
      {"sh -c \"echo \\\"hi\\\" \\\\ there\"", true, {"sh", "-c", "echo \"hi\" \\ there"}},
      {"  spaced\targs  ", true, {"spaced", "args"}},
      {"\"unterminated", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    std::vector<std::string> arguments;
    EXPECT_EQ(SplitExecLine(c.exec, &arguments), c.ok);
    // The arguments are compared only when the split succeeds.
    if (c.ok) {
      EXPECT_EQ(arguments, c.arguments);
    }
  }
}

TEST(DesktopEntryTest, OnlyTheMainGroupCounts) {
  // The Exec line under the action group must be ignored. Spaces around '=' are allowed, and \s
  // becomes a space before the split, so the value yields two arguments. Categories splits on ';'
  // with no empty last item, and a localized Name key does no harm.
  auto entry = ParseDesktopEntry(
      "# comment\n[Desktop Action new-window]\nExec=other --new-window\n"
      "[Desktop Entry]\nType=Application\nName[de]=Netz\nExec = /usr/bin/web\\sbrowser %u\n"
      "Categories=Network;WebBrowser;\nHidden=false\n");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->type, "Application");
  EXPECT_EQ(entry->exec, (std::vector<std::string>{"/usr/bin/web", "browser"}));
  EXPECT_EQ(entry->categories, (std::vector<std::string>{"Network", "WebBrowser"}));
  EXPECT_FALSE(entry->hidden);
  // A text with no main group fails, and so does a main group whose Exec line cannot be split.
  EXPECT_FALSE(ParseDesktopEntry("[Other]\nExec=x\n").has_value());
  EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nExec=\"open\n").has_value());
}

// The desktop of one test: its folders and programs live in a temporary folder.
class FakeDesktop {
 public:
  // Folders are listed in search order: user folders before system ones, and the desktop-specific
  // mimeapps list before the plain one.
  FakeDesktop() {
    folders_.userApplications = {Path("home/applications"), Path("home/flatpak/exports/share/applications")};
    folders_.systemApplications = {Path("usr/applications"), Path("flatpak/exports/share/applications"),
                                   Path("snapd/applications")};
    folders_.mimeappsLists = {Path("config/gnome-mimeapps.list"), Path("config/mimeapps.list")};
    // bin is the only folder searched for bare program names; see Access.
    fs::create_directories(Path("bin"));
  }

  std::string Path(const std::string& relative) const { return dir_.Child(relative); }
  const DesktopFolders& folders() const { return folders_; }

  // The script gets mode 0755 so that it counts as an executable program; the absolute path is
  // returned for comparison.
  std::string Program(const std::string& relative) {
    const std::string path = Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    test_support::WriteFile(path, "#!/bin/sh\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  void Entry(const std::string& folder, const std::string& id, const std::string& body) {
    fs::create_directories(Path(folder));
    // The group header and Type=Application are added here, so each body holds only the keys a
    // case is about.
    test_support::WriteFile(Path(folder) + "/" + id, "[Desktop Entry]\nType=Application\n" + body);
  }
  void DefaultBrowser(const std::string& list, const std::string& id) {
    fs::create_directories(Path("config"));
    // The Added Associations line and the text/html default are decoys; only x-scheme-handler/http
    // under Default Applications names the default, given with a trailing ';'.
    test_support::WriteFile(Path("config/" + list),
                            "[Added Associations]\nx-scheme-handler/http=ignored.desktop\n"
                            "[Default Applications]\ntext/html=editor.desktop\nx-scheme-handler/http=" +
                                id + ";\n");
  }

  // The Linux access over this desktop, searching only its own bin folder.
  std::unique_ptr<OSAccessLinux> Access() {
    class Access : public OSAccessLinux {
     public:
      explicit Access(std::string bin) : bin_(std::move(bin)) {}
      std::vector<std::string> GetExecutableSearchFolders() override { return {bin_}; }

     private:
      std::string bin_;
    };
    auto access = std::make_unique<Access>(Path("bin"));
    // The lambda captures the same object that receives the DesktopBrowsers, so name lookups go
    // through its bin folder.
    OSAccessLinux* finder = access.get();
    access->SetDesktopBrowsers(std::make_shared<DesktopBrowsers>(
        folders_, BuildDesktopBrowserClients(), [finder](const std::string& name) { return finder->FindOnSearchPath(name); }));
    return access;
  }
  std::unique_ptr<cef_objects::PreviewManager> Manager() {
    PreviewBrowserTables tables = BuildPreviewBrowserTables();
    // Each call builds a new Access, so it reads the desktop files as they are at that moment.
    return std::make_unique<cef_objects::PreviewManager>(tables.knownBrowsers, tables.installPaths, Access(),
                                                         framework::RefPtr<file_io::FileIOManagerBase>(new FileIOManager()));
  }

 private:
  test_support::ScopedTempDir dir_;
  DesktopFolders folders_;
};

TEST(DesktopBrowsersTest, PreviewListShowsTheBrowsersTheDesktopKnows) {
  FakeDesktop desktop;
  // Firefox twice: a distribution package and a Snap (started through env).
  const std::string esr = desktop.Program("opt/firefox-esr/firefox-esr");
  const std::string snapFirefox = desktop.Program("snap/bin/firefox");
  desktop.Entry("usr/applications", "firefox-esr.desktop", "Exec=" + esr + " %u\n");
  // The program follows env and its variable assignment; the default-browser case expects this
  // path, so the env wrapper must be seen through.
  desktop.Entry("snapd/applications", "firefox_firefox.desktop",
                "Exec=env BAMF_DESKTOP_FILE_HINT=/x/firefox_firefox.desktop " + snapFirefox + " %u\n");
  // Chromium as a system-wide Flatpak: its launcher in the export folder.
  const std::string flatpakChromium = desktop.Program("flatpak/exports/bin/org.chromium.Chromium");
  // The command is the flatpak runner, yet the expected executable is the launcher in the export
  // bin folder named by the desktop id.
  desktop.Entry("flatpak/exports/share/applications", "org.chromium.Chromium.desktop",
                "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=chromium "
                "--file-forwarding org.chromium.Chromium @@u %U @@\n");
  // Strata as a user Flatpak, found by its desktop id; started by bare name on PATH elsewhere.
  const std::string strata = desktop.Program("home/flatpak/exports/bin/com.vexmoor.Strata");
  // This is found by desktop id in the user Flatpak export folder, even though Exec names only the
  // runner.
  desktop.Entry("home/flatpak/exports/share/applications", "com.vexmoor.Strata.desktop",
                "Exec=flatpak run com.vexmoor.Strata %U\n");
  // Opera is installed, but the user's own entry of the same id hides it.
  desktop.Entry("usr/applications", "opera.desktop", "Exec=" + desktop.Program("opt/opera/opera") + " %U\n");
  // A user entry with the same id and Hidden=true hides the system entry, so this browser must be
  // missing from the list.
  desktop.Entry("home/applications", "opera.desktop", "Hidden=true\nExec=opera\n");
  // Edge's entry names a program that is not there.
  desktop.Entry("usr/applications", "microsoft-edge.desktop", "TryExec=microsoft-edge\nExec=microsoft-edge %U\n");
  // An unknown browser.
  const std::string vivaldi = desktop.Program("bin/vivaldi");
  // The vendor subfolder makes its id vendor-vivaldi.desktop, and that id is how the default case
  // names it.
  desktop.Entry("usr/applications/vendor", "vivaldi.desktop", "Exec=vivaldi %U\nCategories=WebBrowser;\n");

  auto manager = desktop.Manager();
  std::string list;
  ASSERT_TRUE(manager->GetBrowserList(&list));
  // The hidden, the missing and the unknown browser are all left out.
  EXPECT_EQ(list, "\"chromium\",\"firefox\",\"strata\"");  // quoted names in name order
  EXPECT_EQ(manager->GetBrowserExecutable("chromium"), flatpakChromium);
  EXPECT_EQ(manager->GetBrowserExecutable("strata"), strata);

  struct Case {
    const char* name;
    const char* list;  // the gnome-mimeapps.list default ("" : none)
    std::string firefox;
    std::string defaultClient;
  };
  // A default browser changes which of the two installed entries of the same browser is used.
  // Without a default, the usr/applications entry wins because it comes first in the search order.
  // A default that is unknown keeps its desktop id as the client name, and one whose program is
  // missing gives no client.
  const Case cases[] = {
      {"no default: the first folder's entry", "", esr, ""},
      {"the default entry wins", "firefox_firefox.desktop", snapFirefox, "FIREFOX.EXE"},
      {"an unknown default is named by its id", "vendor-vivaldi.desktop", esr, "vendor-vivaldi.desktop"},
      {"a default that is not installed counts for nothing", "microsoft-edge.desktop", esr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.list) {
      // Both lists name a default; the results follow the gnome list, which comes first in
      // folders_.
      desktop.DefaultBrowser("mimeapps.list", "firefox-esr.desktop");  // the desktop-specific list wins over it
      desktop.DefaultBrowser("gnome-mimeapps.list", c.list);
    } else {
      // Removing both lists leaves no default at all.
      fs::remove(desktop.Path("config/mimeapps.list"));
      fs::remove(desktop.Path("config/gnome-mimeapps.list"));
    }
    auto access = desktop.Access();
    cef_objects::OSAccess::RegistryKey key = 0;
    std::string client;
    // When there is no default, opening the key or reading its value fails, and client stays
    // empty.
    if (access->OpenKey(cef_objects::OSAccess::kCurrentUser, "SOFTWARE\\Clients\\StartMenuInternet", &key)) {
      EXPECT_TRUE(access->QueryDefaultValue(key, "", &client));
      access->CloseKey(key);
    }
    EXPECT_EQ(client, c.defaultClient);
    EXPECT_EQ(desktop.Manager()->GetBrowserExecutable("firefox"), c.firefox);
  }
  // The default browser is the user's setting: the machine root has none, and a
  // browser command is looked up per root.
  cef_objects::OSAccess::RegistryKey key = 0;
  auto access = desktop.Access();
  // The default client exists only under the current-user root, while a browser's command key
  // exists only under the machine root.
  EXPECT_FALSE(access->OpenKey(cef_objects::OSAccess::kLocalMachine, "SOFTWARE\\Clients\\StartMenuInternet", &key));
  EXPECT_FALSE(access->OpenKey(cef_objects::OSAccess::kCurrentUser,
                               "SOFTWARE\\Clients\\StartMenuInternet\\Chromium\\shell\\open\\command", &key));
  ASSERT_TRUE(access->OpenKey(cef_objects::OSAccess::kLocalMachine,
                              "SOFTWARE\\Clients\\StartMenuInternet\\Chromium\\shell\\open\\command", &key));
  std::string command;
  EXPECT_TRUE(access->QueryDefaultValue(key, "", &command));
  // The command is the executable path wrapped in double quotes.
  EXPECT_EQ(command, "\"" + flatpakChromium + "\"");
  access->CloseKey(key);
  // A closed key can no longer be queried.
  EXPECT_FALSE(access->QueryDefaultValue(key, "", &command));
}

TEST(DesktopBrowsersTest, DefaultBrowserOpensAddresses) {
  FakeDesktop desktop;
  // The default browser writes the address it was given next to itself.
  const std::string reported = desktop.Path("opened");
  const std::string browser = desktop.Path("bin/vivaldi");
  // The script writes to a .part file and then renames it, so the polling loop never sees a
  // half-written address.
  test_support::WriteFile(browser, "#!/bin/sh\nprintf '%s' \"$1\" > '" + reported + ".part' && mv '" + reported +
                                       ".part' '" + reported + "'\n");
  chmod(browser.c_str(), 0755);
  // Exec names the program by its bare name, which is found through the bin folder.
  desktop.Entry("usr/applications", "vivaldi.desktop", "Exec=vivaldi %U\n");
  desktop.DefaultBrowser("mimeapps.list", "vivaldi.desktop");
  auto manager = desktop.Manager();
  ASSERT_EQ(manager->LaunchInDefaultBrowser("http://localhost:9222"), cef_objects::kPreviewLaunched);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The browser runs apart from the test, so its output is polled for up to 10 seconds.
  while (!fs::exists(reported) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(test_support::ReadFile(reported), "http://localhost:9222");
}

TEST(DesktopBrowsersTest, FoldersFollowTheDesktopSettings) {
  // XDG_DATA_HOME is unset, so user data falls back to HOME/.local/share. The relative entry in
  // XDG_DATA_DIRS must be dropped. XDG_CONFIG_DIRS is unset, so /etc/xdg is used.
  test_support::ScopedEnvironment environment({{"HOME", "/home/u"},
                                               {"XDG_DATA_HOME", std::nullopt},
                                               {"XDG_CONFIG_HOME", "/cfg"},
                                               {"XDG_DATA_DIRS", "/usr/share:relative"},
                                               {"XDG_CONFIG_DIRS", std::nullopt},
                                               {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}});
  DesktopFolders folders = DesktopFolders::FromEnvironment();
  EXPECT_EQ(folders.userApplications, (std::vector<std::string>{"/home/u/.local/share/applications",
                                                                "/home/u/.local/share/flatpak/exports/share/applications"}));
  EXPECT_EQ(folders.systemApplications,
            (std::vector<std::string>{"/usr/share/applications", "/var/lib/flatpak/exports/share/applications",
                                      "/var/lib/snapd/desktop/applications"}));
  ASSERT_GE(folders.mimeappsLists.size(), 4u);
  // Each desktop name, lowercased and in the given order, adds a prefixed list before the plain
  // mimeapps.list of each config folder. Only the first four are checked, so more may follow.
  EXPECT_EQ(std::vector<std::string>(folders.mimeappsLists.begin(), folders.mimeappsLists.begin() + 4),
            (std::vector<std::string>{"/cfg/ubuntu-mimeapps.list", "/cfg/gnome-mimeapps.list", "/cfg/mimeapps.list",
                                      "/etc/xdg/ubuntu-mimeapps.list"}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
