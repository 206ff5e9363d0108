// The running shell end to end: real Chromium, an X display, a private profile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "shell/core/preference_keys.h"
#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

// A small tmpfs mounted over a folder for one test (read-only, or filled up).
class ScopedTmpfs {
 public:
  // Creates the folder first so the mount has a target. A failed mount is recorded instead of
  // thrown, so the caller can skip the case when this process may not mount; strerror(errno) is
  // kept for that skip message.
  ScopedTmpfs(const std::string& folder, const std::string& options, unsigned long flags) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~ScopedTmpfs() {
    // MNT_DETACH unmounts lazily, so the mount is removed even while a file inside is still open.
    // The check keeps a failed constructor from touching the folder at all.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  // Decides whether the destructor unmounts; error_ stays empty when the mount succeeded.
  bool mounted_ = false;
  std::string error_;
};

// Writes into |folder| until the file system refuses more.
void FillUp(const std::string& folder) {
  // One file receives 4096-byte blocks, each flushed at once, so the loop stops at the first write
  // or flush the file system rejects rather than at close. For the size=256k tmpfs used below,
  // that is at most 64 blocks.
  std::ofstream file(folder + "/filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (file.write(block.data(), static_cast<std::streamsize>(block.size())) && file.flush()) {
  }
}

// A path as a query value in the configuration's URL (spaces escaped).
std::string QueryPath(const std::string& path) {
  std::string value;
  // Only spaces are escaped: "/tmp/My Site/pages/index.html" becomes
  // "/tmp/My%20Site/pages/index.html". Every other character passes unchanged, so the paths given
  // here must hold nothing special to a URL query or to the XML that carries it.
  for (char c : path) value += c == ' ' ? std::string("%20") : std::string(1, c);
  return value;
}

// Shared by every test: each one skips without a display, and CloseAndWait is the common way to
// end a running shell.
class ShellE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // EnsureDisplay starts a private Xvfb once per test program when DISPLAY is unset. GTEST_SKIP
    // in SetUp keeps the test body from running.
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display and no Xvfb";
  }

  // Asks the running program to close (a shutdown notice) and waits for it.
  static std::optional<int> CloseAndWait(ShellProcess& shell) {
    // Returns nullopt when 30 s pass without an exit, so EXPECT_EQ(..., 0) fails both on a wrong
    // exit code and on a hang.
    shell.Signal(SIGTERM);
    return shell.WaitForExit(30s);
  }
};

TEST_F(ShellE2eTest, WebAppChosenFromTheConfigurationForThisVersion) {
  ShellProfile profile;
  ShellProcess shell(profile, {});
  ASSERT_TRUE(shell.started());
  // WaitForLog gives up early if the shell ends first. Diagnostics then prints the program output
  // and the last 40 log lines.
  ASSERT_TRUE(WaitForLog(profile.LogPath(), "Web application has loaded.", &shell)) << Diagnostics(profile.LogPath(), shell);
  const std::string log = profile.LogPath();
  // Exactly one request and one chosen URL: a count of 2 would mean the configuration was fetched
  // or applied twice.
  EXPECT_EQ(CountLogLines(log, "Creating config xml request with url: "
                               "https://static.quorl.invalid/quorl/config/shell_config.xml"),
            1);
  EXPECT_EQ(CountLogLines(log, "URL obtained from shell configuration: "
                               "https://static.quorl.invalid/quorl/studio/1.0/index.html"),
            1);
  // At least one load; later loads of the main frame do not fail the test.
  EXPECT_GE(CountLogLines(log, "Load end for main browser frame. status= 200"), 1);
  // The downloaded configuration became the last known one.
  std::string lastKnown;
  profile.preferences().GetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, &lastKnown, "");
  // Compared byte for byte with the copy in the source tree's webapp folder, which the profile's
  // environment names as QUORL_WEBAPP_DIR.
  EXPECT_EQ(lastKnown, test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/webapp/quorl/config/shell_config.xml"));

  // The bundled web application answers the close request and closes the shell.
  EXPECT_EQ(CloseAndWait(shell), 0);
  // A timeout line here would mean the shell forced the close instead of getting the web
  // application's answer.
  EXPECT_EQ(CountLogLines(log, "Timed out waiting for close acknowledgment"), 0);
  EXPECT_EQ(CountLogLines(log, "Application shutdown. Exit code = 0"), 1);
  // Chromium wrote nothing into the user's own configuration (its crash
  // reports stay in the shell's data folder).
  EXPECT_FALSE(std::filesystem::exists(profile.root() + "/config/chromium"));
  // The profile points HOME and the XDG folders into profile.root(), so these are the places
  // Chromium's default folders would land.
  EXPECT_FALSE(std::filesystem::exists(profile.root() + "/home/.config"));
  EXPECT_TRUE(std::filesystem::exists(profile.root() + "/data/Vexmoor/Quorl Studio/data/CEF/chromium/Crash Reports"));
}

TEST_F(ShellE2eTest, LastKnownConfigurationUsedWhenTheDownloadFails) {
  ShellProfile profile;
  // UseProbePage installs the probe page and sets the override; the override is replaced below so
  // that the download fails, as the log checks confirm.
  profile.UseProbePage("");
  // "?stored" tags this configuration, so the URL check below proves that the stored copy was
  // used.
  const std::string stored = ShellProfile::ProbeConfiguration("?stored");
  profile.preferences().SetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, stored);
  profile.preferences().SetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, "missing.xml");
  ShellProcess shell(profile, {});
  ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe loaded\"", &shell)) << Diagnostics(profile.LogPath(), shell);
  const std::string log = profile.LogPath();
  EXPECT_EQ(CountLogLines(log, "Configuration download failed!"), 1);
  EXPECT_EQ(CountLogLines(log, "Using shell config file from preferences"), 1);
  EXPECT_EQ(CountLogLines(log, "URL obtained from shell configuration: "
                               "https://static.quorl.invalid/e2e/shell_probe.html?stored"),
            1);
  std::string lastKnown;
  profile.preferences().GetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, &lastKnown, "");
  // A failed download leaves the stored configuration as it was.
  EXPECT_EQ(lastKnown, stored);
  EXPECT_EQ(CloseAndWait(shell), 0);
}

TEST_F(ShellE2eTest, SecondLaunchHandsItsTemplateToTheRunningInstance) {
  ShellProfile profile;
  profile.UseProbePage("");
  test_support::ScopedTempDir templates;
  // Spaces in both the folder and the file names check that paths pass through unescaped and
  // unsplit.
  std::filesystem::create_directories(templates.Child("My Templates"));
  const std::string first = templates.Child("My Templates/first page.html");
  const std::string second = templates.Child("My Templates/second page.html");

  // A template named at start waits for the web application.
  ShellProcess shell(profile, {"--template=" + first});
  // The probe logs the path exactly as given, so this also checks that it arrives intact.
  ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe openTemplate:" + first + "\"", &shell)) << Diagnostics(profile.LogPath(), shell);
  // The window must exist before the second launch, which hands over to a running instance.
  ASSERT_TRUE(WaitForMainWindow().has_value());

  // The second launch (its switch value quoted, as typed on a command line that
  // keeps the quotes) hands the path over and ends with 0, touching nothing else.
  ShellProcess launch(profile, {"--template=\"" + second + "\""});
  // The probe line checked next expects the path without quotes, so the shell must strip them
  // before handing it over.
  EXPECT_EQ(launch.WaitForExit(20s), 0) << launch.Output();
  ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe openTemplate:" + second + "\"", &shell));
  // One opening and one "Session start" show that the running instance handled the path and the
  // second launch began no session of its own in the shared log.
  EXPECT_EQ(CountLogLines(profile.LogPath(), "Opening template with url=" + second), 1);
  EXPECT_EQ(CountLogLines(profile.LogPath(), "Session start"), 1);

  // A second launch without a template only brings the window forward.
  ShellProcess bare(profile, {});
  EXPECT_EQ(bare.WaitForExit(20s), 0);
  // Still only the two lines from the first and second templates: the bare launch opened nothing.
  EXPECT_EQ(CountLogLines(profile.LogPath(), "probe openTemplate:"), 2);
  EXPECT_EQ(CloseAndWait(shell), 0);
}

TEST_F(ShellE2eTest, MissingBrowserRuntimeExitsWithCodeTwo) {
  ShellProfile profile;
  // This path under the profile root is never created.
  ShellProcess shell(profile, {}, {{"QUORL_CHROMIUM", profile.root() + "/no/chromium"}});
  // The failure is also shown in a window with this title; closing it lets the program go on to
  // exit.
  EXPECT_TRUE(CloseWindowTitled("Quorl Studio", &shell)) << shell.Output();
  EXPECT_EQ(shell.WaitForExit(30s), 2) << Diagnostics(profile.LogPath(), shell);
  EXPECT_NE(shell.Output().find("quorl-studio: Chromium cannot be used: Chromium runtime missing"), std::string::npos)
      << shell.Output();
  // It ended before logging, preferences or any window.
  EXPECT_FALSE(std::filesystem::exists(profile.LogPath()));
  EXPECT_FALSE(std::filesystem::exists(profile.WebAppFolder()));
}

TEST_F(ShellE2eTest, HelpVersionAndWrongArgumentsEndBeforeAnythingStarts) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* output;
  };
  // 64 is EX_USAGE from sysexits.h, used for both unknown options and stray arguments.
  const Case cases[] = {
      {{"--help"}, 0, "--template=<path>"},
      {{"--version"}, 0, "quorl-studio 1."},
      {{"--bogus"}, 64, "quorl-studio: unknown option '--bogus'"},
      {{"page.html"}, 64, "quorl-studio: unexpected argument 'page.html'"},
  };
  for (const Case& c : cases) {
    // Names the case in failure messages; each case gets a fresh profile.
    SCOPED_TRACE(c.arguments[0]);
    ShellProfile profile;
    ShellProcess shell(profile, c.arguments);
    EXPECT_EQ(shell.WaitForExit(20s), c.exitCode);
    EXPECT_NE(shell.Output().find(c.output), std::string::npos) << shell.Output();
    // No folder, lock, log or window came to be.
    EXPECT_TRUE(std::filesystem::is_empty(profile.root() + "/data"));
    EXPECT_TRUE(std::filesystem::is_empty(profile.root() + "/runtime"));
  }
}

TEST_F(ShellE2eTest, FailedStartsEndWithStatusMessageAndMessageBox) {
  struct Case {
    const char* name;
    const char* dataMount;  // tmpfs options for the data folder; empty: none
    unsigned long mountFlags;
    bool fill;
    bool dataIsFile;
    const char* chromium;  // empty: the real one
    int exitCode;
    const char* message;
  };
  // Chromium replaced by /bin/false exits at once (code 2). The other cases make the data folder
  // unusable: XDG_DATA_HOME names a regular file (ENOTDIR), a read-only tmpfs (EROFS), or a filled
  // tmpfs (ENOSPC). Each of those exits with 1 and strerror's text.
  const Case cases[] = {
      {"Chromium that ends at once", "", 0, false, false, "/bin/false", 2, "did not start or ended at once"},
      {"data folder is a file", "", 0, false, true, "", 1, "cannot be written (Not a directory)"},
      {"read-only data folder", "size=1m", MS_RDONLY, false, false, "", 1, "cannot be written (Read-only file system)"},
      {"full data folder", "size=256k", 0, true, false, "", 1, "cannot be written (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellProfile profile;
    std::vector<std::pair<std::string, std::string>> environment;
    // An empty entry adds nothing, so the Chromium that the profile's environment leads to is
    // used.
    if (c.chromium[0] != '\0') environment.push_back({"QUORL_CHROMIUM", c.chromium});
    if (c.dataIsFile) {
      test_support::WriteFile(profile.root() + "/data-file", "");
      environment.push_back({"XDG_DATA_HOME", profile.root() + "/data-file"});
    }
    std::optional<ScopedTmpfs> tmpfs;
    if (c.dataMount[0] != '\0') {
      // Mounted over the profile's data folder, which requires mount privilege.
      tmpfs.emplace(profile.root() + "/data", c.dataMount, c.mountFlags);
      if (!tmpfs->mounted()) {
        std::cout << "[ skipped  ] " << c.name << ": tmpfs cannot be mounted here (" << tmpfs->error() << ")\n";
        // Reported as skipped and moved on from instead of failing. The unmounted ScopedTmpfs
        // leaves the folder alone as it goes out of scope.
        continue;
      }
      // Filled before launch, so the program's first write into the data folder meets ENOSPC.
      if (c.fill) FillUp(profile.root() + "/data");
    }
    ShellProcess shell(profile, {}, environment);
    EXPECT_TRUE(CloseWindowTitled("Quorl Studio", &shell)) << shell.Output();
    EXPECT_EQ(shell.WaitForExit(30s), c.exitCode) << shell.Output();
    EXPECT_NE(shell.Output().find(c.message), std::string::npos) << shell.Output();
    // A 0 ms deadline means a single look: any main window mapped now fails the case.
    EXPECT_FALSE(WaitForMainWindow(0ms).has_value());
  }
}

TEST_F(ShellE2eTest, CloseHandshakeIsAcknowledgedOrForced) {
  struct Case {
    const char* query;
    bool acknowledged;
  };
  for (const Case& c : {Case{"?close=ack", true}, Case{"?close=ignore", false}}) {
    SCOPED_TRACE(c.query);
    ShellProfile profile;
    profile.UseProbePage(c.query);
    ShellProcess shell(profile, {});
    ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe loaded\"", &shell)) << Diagnostics(profile.LogPath(), shell);
    EXPECT_EQ(CloseAndWait(shell), 0);
    const std::string log = profile.LogPath();
    EXPECT_EQ(CountLogLines(log, "CM: \"probe requestClose\""), 1);
    // "probe closing" appears only when the page acknowledges; otherwise the timeout line does. In
    // both cases the exit code is 0.
    EXPECT_EQ(CountLogLines(log, "CM: \"probe closing\""), c.acknowledged ? 1 : 0);
    EXPECT_EQ(CountLogLines(log, "Timed out waiting for close acknowledgment. Forcing browser close."),
              c.acknowledged ? 0 : 1);
    EXPECT_EQ(CountLogLines(log, "Application shutdown. Exit code = 0"), 1);
  }
}

TEST_F(ShellE2eTest, CloseTabKeysReachThePageAndAltF4AsksTheWebApplication) {
  ShellProfile profile;
  profile.UseProbePage("?close=ack");
  ShellProcess shell(profile, {});
  ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe loaded\"", &shell)) << Diagnostics(profile.LogPath(), shell);
  ASSERT_TRUE(WaitForMainWindow().has_value());
  const std::string log = profile.LogPath();
  struct Key {
    std::vector<std::string> modifiers;
    const char* key;
    const char* seen;
  };
  // Key combinations that close tabs in a browser; each must reach the page instead of the shell.
  const Key pageKeys[] = {
      {{"Control_L"}, "w", "probe key Ctrl+w"},
      {{"Control_L", "Shift_L"}, "w", "probe key Ctrl+Shift+W"},
      {{"Control_L"}, "F4", "probe key Ctrl+F4"},
  };
  for (const Key& k : pageKeys) {
    SCOPED_TRACE(k.seen);
    // Each key waits up to 20 s for its log line before the next one is pressed.
    ASSERT_TRUE(PressKeysOverMainWindow(k.modifiers, k.key));
    EXPECT_TRUE(WaitForLog(log, std::string("CM: \"") + k.seen + "\"", &shell, 20s)) << Diagnostics(log, shell);
  }
  // None of them closed anything.
  EXPECT_TRUE(shell.Running());
  EXPECT_EQ(CountLogLines(log, "CM: \"probe requestClose\""), 0);

  // Alt+F4 instead asks the web application to close; the probe was started with "?close=ack", so
  // it answers and no timeout occurs.
  ASSERT_TRUE(PressKeysOverMainWindow({"Alt_L"}, "F4"));
  EXPECT_EQ(shell.WaitForExit(30s), 0) << Diagnostics(log, shell);
  EXPECT_EQ(CountLogLines(log, "CM: \"probe requestClose\""), 1);
  EXPECT_EQ(CountLogLines(log, "CM: \"probe closing\""), 1);
  EXPECT_EQ(CountLogLines(log, "Timed out waiting for close acknowledgment"), 0);
}

TEST_F(ShellE2eTest, ThumbnailOfAProjectPageShowsItsStylesheetAndImage) {
  ShellProfile profile;
  // A page of a project folder (a space in its name) with a relative
  // stylesheet one folder up and a relative image.
  test_support::ScopedTempDir project;
  const std::string site = project.Child("My Site");
  std::filesystem::create_directories(site + "/pages");
  std::filesystem::create_directories(site + "/css");
  std::filesystem::create_directories(site + "/pages/img");
  test_support::WriteFile(site + "/css/site.css", "html, body { margin: 0; background: rgb(0, 128, 0); }\n");
  test_support::WriteFile(site + "/pages/img/red.svg",
                          "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                          "<rect width='100' height='100' fill='rgb(255,0,0)'/></svg>");
  const std::string page = site + "/pages/index.html";
  test_support::WriteFile(page,
                          "<!DOCTYPE html><html><head><link rel='stylesheet' href='../css/site.css'></head>"
                          "<body><img src='img/red.svg' style='display:block;width:100px;height:100px'></body></html>");
  // QueryPath escapes the space in "My Site".
  profile.UseProbePage("?thumbnail=" + QueryPath(page));
  ShellProcess shell(profile, {});
  const std::string log = profile.LogPath();
  ASSERT_TRUE(WaitForLog(log, "CM: \"probe thumbnail", &shell)) << Diagnostics(log, shell);
  // The probe reports the thumbnail size and sampled colours. Red from the image and green from
  // the stylesheet show that both relative references were resolved against the page's own folder.
  EXPECT_EQ(CountLogLines(log, "CM: \"probe thumbnail 400x250 image=255,0,0 page=0,128,0\""), 1)
      << Diagnostics(log, shell);
  EXPECT_EQ(CloseAndWait(shell), 0);
}

TEST_F(ShellE2eTest, PreviewAfterNewPageAndSaveAsShowsTheSavedPageWithItsStylesheet) {
  ShellProfile profile;
  test_support::ScopedTempDir site;
  test_support::WriteFile(site.Child("style.css"), "body { background: rgb(0, 128, 0); }\n");
  const std::string saved = site.Child("first page.html");
  // The driver script is added to the real studio page; "?saveas=" names where it saves the new
  // page.
  profile.UseStudioDriver("?saveas=" + QueryPath(saved));
  ShellProcess shell(profile, {});
  const std::string log = profile.LogPath();
  ASSERT_TRUE(WaitForLog(log, "CM: \"driver preview", &shell)) << Diagnostics(log, shell);
  // The preview URL carries the saved file's name, escaped as "first%20page.html". The background
  // colour comes from style.css beside it, and the title is the file name.
  EXPECT_EQ(CountLogLines(log, "CM: \"driver preview style rgb(0, 128, 0) "
                               "https://static.quorl.invalid/quorl/studio/1.0/preview/first%20page.html "
                               "title=first page.html\""),
            1)
      << Diagnostics(log, shell);
  // The saved page links its stylesheet by a relative name.
  EXPECT_NE(test_support::ReadFile(saved).find("<link rel=\"stylesheet\" href=\"style.css\">"), std::string::npos);
  EXPECT_EQ(CloseAndWait(shell), 0) << Diagnostics(log, shell);
}

TEST_F(ShellE2eTest, CloseOfAHungPageEndsTheProgram) {
  struct Case {
    // "&amp;" because the query is placed inside the configuration's XML text, which yields "&" in
    // the URL once parsed.
    const char* query;  // XML text
    const char* hung;   // the page's last line before it hangs
  };
  const Case cases[] = {
      {"?close=ignore&amp;hang=close", "probe requestClose"},
      {"?hang=now", "probe hanging"},
      {"?close=ignore&amp;hang=frame", "probe hanging"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ShellProfile profile;
    profile.UseProbePage(c.query);
    ShellProcess shell(profile, {});
    const std::string log = profile.LogPath();
    ASSERT_TRUE(WaitForLog(log, "CM: \"probe loaded\"", &shell)) << Diagnostics(log, shell);
    // One close request: the page never answers; the forced close still ends
    // the program.
    shell.Signal(SIGTERM);
    // The page must reach its hanging point before the exit is timed.
    ASSERT_TRUE(WaitForLog(log, std::string("CM: \"") + c.hung + "\"", &shell)) << Diagnostics(log, shell);
    EXPECT_EQ(shell.WaitForExit(30s), 0) << Diagnostics(log, shell);
    EXPECT_EQ(CountLogLines(log, "Timed out waiting for close acknowledgment. Forcing browser close."), 1);
    EXPECT_EQ(CountLogLines(log, "Application shutdown. Exit code = 0"), 1);
  }
}

TEST_F(ShellE2eTest, PlacementStoredAtCloseAndRestoredAtStart) {
  struct Case {
    const char* name;
    uint32_t storedShow;  // 0: nothing stored
    uint32_t expectedShow;
  };
  const Case cases[] = {
      {"normal", 1, 1},
      {"minimised comes back normal", 2, 1},
      {"nothing stored: maximised", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellProfile profile;
    profile.UseProbePage("");
    core::WindowPlacement record{};
    // The record states its own size in length, as the stored blob expects.
    record.length = core::kWindowPlacementSize;
    record.showCmd = c.storedShow;
    record.normalLeft = 120;
    record.normalTop = 90;
    record.normalRight = 1320;
    record.normalBottom = 890;
    // With storedShow 0 nothing is written, so the shell falls back to its default placement.
    if (c.storedShow) {
      ASSERT_TRUE(profile.preferences().SetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement,
                                                record));
    }
    ShellProcess shell(profile, {});
    ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe loaded\"", &shell)) << Diagnostics(profile.LogPath(), shell);
    const auto window = WaitForMainWindow();
    ASSERT_TRUE(window.has_value());
    if (c.storedShow) {
      EXPECT_EQ(window->x, 120);
      EXPECT_EQ(window->y, 90);
      // The stored rectangle 120,90 to 1320,890 gives width 1320 − 120 = 1200 and height 890 − 90
      // = 800.
      EXPECT_EQ(window->width, 1200);
      EXPECT_EQ(window->height, 800);
    }
    EXPECT_EQ(CloseAndWait(shell), 0);
    // Read back after exit, so this is what the shell wrote at close. A stored 2 expects 1 because
    // the window was restored normal.
    const auto stored = StoredPlacement(profile);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->showCmd, c.expectedShow);
    if (c.storedShow) {
      EXPECT_EQ(stored->normalLeft, 120);
      EXPECT_EQ(stored->normalTop, 90);
      EXPECT_EQ(stored->normalRight, 1320);
      EXPECT_EQ(stored->normalBottom, 890);
    }
  }
}

TEST_F(ShellE2eTest, DeveloperModeShowsMenuAndToolbarAboveTheBrowser) {
  // Index 0 is standard mode and index 1 developer mode; -1 until measured.
  int browserTop[2] = {-1, -1};
  for (bool developer : {false, true}) {
    SCOPED_TRACE(developer ? "developer mode" : "standard");
    ShellProfile profile;
    profile.UseProbePage("");
    if (developer) {
      profile.preferences().SetBool(preferences::kSettingsSection, preferences::kDeveloperMode, true);
    }
    ShellProcess shell(profile, {});
    ASSERT_TRUE(WaitForLog(profile.LogPath(), "CM: \"probe loaded\"", &shell)) << Diagnostics(profile.LogPath(), shell);
    ASSERT_TRUE(WaitForMainWindow().has_value());
    // The browser area is the largest native child of the window.
    const auto children = MainWindowChildren();
    ASSERT_FALSE(children.empty());
    const WindowGeometry* area = &children[0];
    for (const WindowGeometry& child : children) {
      // Largest by area; a tie keeps the earlier child.
      if (child.width * child.height > area->width * area->height) area = &child;
    }
    browserTop[developer ? 1 : 0] = area->y;
    EXPECT_EQ(CloseAndWait(shell), 0);
  }
  // Standard mode: the browser fills the window. Developer mode: the menu bar
  // and the 30-pixel toolbar come first.
  EXPECT_EQ(browserTop[0], 0);
  // Only a lower bound, since the menu bar's height is not fixed here.
  EXPECT_GT(browserTop[1], 30);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
