/*
 * Checks how PlatformUtils on Linux derives its per-user folders, documents folder, runtime
 * folder, locale, private temp folder, URL unescaping, path canonicalization, version and OS data,
 * address-bar hook and log location. Each test first sets up the environment through
 * ScopedEnvironment and temporary folders, then builds a fresh PlatformUtils, so values come from
 * the environment and disk at call time. Warnings are checked through LogCapture. The folder tests
 * share the Folders/AllFolders helper, which asks for all six data folders at once.
 */
#include "shell/linux/platform_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "deployment_values.h"
#include "shell/core/logging.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test_support::LogCapture;
using test_support::ScopedEnvironment;
using test_support::ScopedTempDir;
using test_support::WriteFile;

// Results of the six folder getters, indexed in the order AllFolders calls them: 0 app data, 1
// cache, 2 browser data, 3 logs, 4 debug log file, 5 web app.
struct Folders {
  bool ok[6];
  std::string path[6];
};

Folders AllFolders(PlatformUtils& utils) {
  Folders f;
  f.ok[0] = utils.GetAppDataFolder(&f.path[0]);
  f.ok[1] = utils.GetCacheFolder(&f.path[1]);
  f.ok[2] = utils.GetCefDataFolder(&f.path[2]);
  f.ok[3] = utils.GetLogsFolder(&f.path[3]);
  f.ok[4] = utils.GetFrameworkLogFile(&f.path[4]);
  f.ok[5] = utils.GetWebAppFolder(&f.path[5]);
  return f;
}

// Every folder sits below one root taken from XDG_DATA_HOME. A trailing slash is dropped. An
// unset, empty or relative value falls back to HOME plus .local/share.
TEST(PlatformUtilsTest, FolderLayoutFollowsXdgDataHome) {
  const struct {
    std::optional<std::string> dataHome;
    std::string home;
    std::string root;
  } cases[] = {
      {"/data/home", "/home/u", "/data/home/Vexmoor/Quorl Studio"},
      {"/data/home/", "/home/u", "/data/home/Vexmoor/Quorl Studio"},
      {std::nullopt, "/home/u", "/home/u/.local/share/Vexmoor/Quorl Studio"},
      {"", "/home/u", "/home/u/.local/share/Vexmoor/Quorl Studio"},
      {"relative/data", "/home/u", "/home/u/.local/share/Vexmoor/Quorl Studio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataHome.value_or("(unset)"));
    ScopedEnvironment env({{"XDG_DATA_HOME", c.dataHome}, {"HOME", c.home}});
    PlatformUtils utils;
    const Folders f = AllFolders(utils);
    EXPECT_THAT(f.ok, ::testing::Each(true));
    EXPECT_EQ(f.path[0], c.root);
    EXPECT_EQ(f.path[1], c.root + "/data/cache");
    EXPECT_EQ(f.path[2], c.root + "/data/CEF");
    EXPECT_EQ(f.path[3], c.root + "/logs");
    EXPECT_EQ(f.path[4], c.root + "/logs/debug.log");
    EXPECT_EQ(f.path[5], c.root + "/webapp");
  }
}

// Worked numbers: with n = 4073 the root is 1 + 4073 + 21 = 4095 bytes and is accepted, but
// "/logs" alone makes it 4100. With 4074 the root itself is 4096 bytes and fails. Failed getters
// leave their output empty.
TEST(PlatformUtilsTest, TooLongRootFailsEveryFolder) {
  // "/" + n letters + "/Vexmoor/Quorl Studio" (21): the root fits PATH_MAX - 1
  // bytes with n = 4073, the sub-folders do not.
  for (size_t n : {4073u, 4074u, 5000u}) {
    SCOPED_TRACE(n);
    ScopedEnvironment env({{"XDG_DATA_HOME", "/" + std::string(n, 'a')}});
    PlatformUtils utils;
    std::string untouched = "untouched";
    EXPECT_EQ(utils.GetAppDataFolder(&untouched), n == 4073u);
    const Folders f = AllFolders(utils);
    for (int i = 1; i < 6; ++i) {
      EXPECT_FALSE(f.ok[i]) << i;
      EXPECT_EQ(f.path[i], "") << i;
    }
  }
}

// Without user-dirs.dirs the folder is HOME/Documents. Once the file exists, its comment line is
// skipped and $HOME inside XDG_DOCUMENTS_DIR is expanded. The same instance picks up the new file,
// so nothing is cached between calls.
TEST(PlatformUtilsTest, DocumentsFolderFromUserDirs) {
  ScopedTempDir config;
  ScopedEnvironment env({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config.path()}});
  PlatformUtils utils;
  std::string folder;
  EXPECT_TRUE(utils.GetDocumentsFolder(&folder));
  EXPECT_EQ(folder, "/home/u/Documents");
  ASSERT_TRUE(WriteFile(config.Child("user-dirs.dirs"),
                        "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n"));
  EXPECT_TRUE(utils.GetDocumentsFolder(&folder));
  EXPECT_EQ(folder, "/home/u/Papiere");
}

TEST(PlatformUtilsTest, RuntimeFolderIsChromiumsFolder) {
  ScopedTempDir dir;
  PlatformUtils utils;
  std::string folder;
  {
    // With QUORL_CHROMIUM unset, the build-time default binary decides, and its parent folder is
    // returned.
    ScopedEnvironment env({{"QUORL_CHROMIUM", std::nullopt}});
    ASSERT_TRUE(utils.GetRuntimeFolder(&folder));
    EXPECT_EQ(folder, std::filesystem::weakly_canonical(deployment::kDefaultChromiumBinary)
                          .parent_path()
                          .string());
  }
  {
    // The binary need not exist. The parent of the given path is taken as is.
    ScopedEnvironment env({{"QUORL_CHROMIUM", "/opt/browser/chrome"}});
    ASSERT_TRUE(utils.GetRuntimeFolder(&folder));
    EXPECT_EQ(folder, "/opt/browser");
  }
  {
    // A link to the binary: the runtime lies beside the real file.
    ASSERT_EQ(mkdir(dir.Child("real").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(dir.Child("real/chromium"), "#!/bin/sh\n"));
    ASSERT_EQ(symlink(dir.Child("real/chromium").c_str(), dir.Child("link").c_str()), 0);
    ScopedEnvironment env({{"QUORL_CHROMIUM", dir.Child("link")}});
    ASSERT_TRUE(utils.GetRuntimeFolder(&folder));
    // canonical is applied to the expected folder too, so the comparison still holds if the
    // temporary folder's own path passes through a link.
    EXPECT_EQ(folder, std::filesystem::canonical(dir.Child("real")).string());
  }
}

// Only the four packs written below exist, so a locale maps to its exact pack, then to its bare
// language, then to en-US with one warning. Traced: pt_BR has no pt-BR pack and falls to "pt".
// de_AT finds neither de-AT nor "de" and falls to en-US. LC_ALL outranks LC_MESSAGES, which
// outranks LANG. An empty LC_ALL is skipped. Codeset and @modifier suffixes are ignored.
TEST(PlatformUtilsTest, LocaleFallsBackToLanguageThenEnglish) {
  ScopedTempDir runtime;
  ASSERT_EQ(mkdir(runtime.Child("locales").c_str(), 0700), 0);
  for (const char* pack : {"pt", "de-DE", "es", "en-US"}) {
    ASSERT_TRUE(WriteFile(runtime.Child("locales/") + pack + ".pak", "pak"));
  }
  const struct {
    std::optional<std::string> lcAll, lcMessages, lang;
    std::string locale;
    bool warned;
  } cases[] = {
      {std::nullopt, std::nullopt, "pt_BR.UTF-8", "pt", false},
      {std::nullopt, std::nullopt, "de_DE.UTF-8", "de-DE", false},
      {std::nullopt, std::nullopt, "de_AT", "en-US", true},       // "de" has no pack here
      {std::nullopt, std::nullopt, "fr", "en-US", true},
      {"de_DE@euro", "es_ES", "pt_BR", "de-DE", false},
      {"", "es_MX.UTF-8", "pt_BR", "es", false},
      {std::nullopt, std::nullopt, "zh_TW.UTF-8", "en-US", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang.value_or(""));
    LogCapture log;
    // GetUserLocale looks for the locales folder beside this binary path, which is the runtime
    // folder.
    ScopedEnvironment env({{"QUORL_CHROMIUM", runtime.Child("chromium")},
                           {"LC_ALL", c.lcAll},
                           {"LC_MESSAGES", c.lcMessages},
                           {"LANG", c.lang}});
    PlatformUtils utils;
    std::string locale = "stale";
    EXPECT_TRUE(utils.GetUserLocale(&locale));
    EXPECT_EQ(locale, c.locale);
    if (c.warned) {
      EXPECT_THAT(log.Messages(), ElementsAre(::testing::StartsWith(
                                      "Detected locale not supported by CEF: ")));
      EXPECT_THAT(log.Messages()[0], ::testing::EndsWith(". Defaulting to English."));
    } else {
      EXPECT_THAT(log.Messages(), IsEmpty());
    }
  }
  // The warning names the detected locale.
  LogCapture log;
  ScopedEnvironment env({{"QUORL_CHROMIUM", runtime.Child("chromium")},
                         {"LC_ALL", std::nullopt},
                         {"LC_MESSAGES", std::nullopt},
                         {"LANG", "pt_PT.UTF-8"}});
  // With pt.pak gone, pt_PT has neither pt-PT nor pt, so the warning is forced. It shows the
  // detected locale with a hyphen in place of the underscore.
  ASSERT_TRUE(std::filesystem::remove(runtime.Child("locales/pt.pak")));
  PlatformUtils utils;
  std::string locale;
  EXPECT_TRUE(utils.GetUserLocale(&locale));
  EXPECT_EQ(locale, "en-US");
  EXPECT_THAT(log.Messages(),
              ElementsAre("Detected locale not supported by CEF: pt-PT. Defaulting to English."));
}

// TMPDIR is given with a trailing slash, yet the expected folder has no doubled slash. The folder
// is named after the real uid and returned with a trailing slash.
TEST(PlatformUtilsTest, PrivateTempFolder) {
  ScopedTempDir tmp;
  ScopedEnvironment env({{"TMPDIR", tmp.path() + "/"}});
  const std::string expected = tmp.Child("quorl-studio-" + std::to_string(getuid()));
  PlatformUtils utils;
  std::string folder;
  ASSERT_TRUE(utils.GetPrivateTempFolder(&folder));
  EXPECT_EQ(folder, expected + "/");
  struct stat info;
  ASSERT_EQ(lstat(expected.c_str(), &info), 0);
  // The mask 07777 also catches setuid, setgid and sticky bits, so the mode must be exactly 0700.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // An existing folder of ours that others could enter is made private again.
  ASSERT_EQ(chmod(expected.c_str(), 0755), 0);
  ASSERT_TRUE(utils.GetPrivateTempFolder(&folder));
  ASSERT_EQ(lstat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(rmdir(expected.c_str()), 0);

  // Planted by someone else: a link, a file, a folder of another user.
  LogCapture log;
  ASSERT_EQ(mkdir(tmp.Child("elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(symlink(tmp.Child("elsewhere").c_str(), expected.c_str()), 0);
  folder = "untouched";
  // A link at the name is refused without following it, and the output keeps its old value.
  EXPECT_FALSE(utils.GetPrivateTempFolder(&folder));
  EXPECT_EQ(folder, "untouched");
  ASSERT_EQ(unlink(expected.c_str()), 0);
  ASSERT_TRUE(WriteFile(expected, "x"));
  EXPECT_FALSE(utils.GetPrivateTempFolder(&folder));
  ASSERT_EQ(unlink(expected.c_str()), 0);
  // Only root can hand a folder to another uid, so this case runs only as root. That is why one
  // more log message is expected then.
  if (getuid() == 0) {
    ASSERT_EQ(mkdir(expected.c_str(), 0700), 0);
    ASSERT_EQ(chown(expected.c_str(), 4321, 4321), 0);
    EXPECT_FALSE(utils.GetPrivateTempFolder(&folder));
  }
  EXPECT_EQ(log.Messages().size(), getuid() == 0 ? 3u : 2u);
}

// Percent escapes with hex digits of either case are decoded in a single pass ("%2541" gives
// "%41"). Malformed escapes and "+" stay literal. Non-UTF-8 bytes pass through. Empty input fails,
// and so does a decoded NUL, which leaves the text unchanged.
TEST(PlatformUtilsTest, UnescapeUrl) {
  const struct {
    std::string text;
    bool ok;
    std::string expected;
  } cases[] = {
      {"a%20b", true, "a b"},          {"%41%4a%4A", true, "AJJ"},
      {"100%", true, "100%"},          {"%zz%2", true, "%zz%2"},
      {"a+b", true, "a+b"},            {"%C3%A9", true, "\xC3\xA9"},
      {"%E9", true, "\xE9"},           {"%2541", true, "%41"},
      {"", false, ""},                 {"a%00b", false, "a%00b"},
  };
  PlatformUtils utils;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(utils.UnescapeUrl(&text), c.ok);
    EXPECT_EQ(text, c.expected);
  }
}

// Dot segments and doubled slashes are removed, and a trailing slash survives. "/.." stops at the
// root. A 4095-byte result is accepted, while a 4096-byte one fails and is left untouched.
TEST(PlatformUtilsTest, CanonicalizePath) {
  const struct {
    std::string path;
    bool ok;
    std::string expected;
  } cases[] = {
      {"/a/./b/../c", true, "/a/c"}, {"/..", true, "/"},          {"/a//b", true, "/a/b"},
      {"/a/b/", true, "/a/b/"},      {"/a/b/..", true, "/a/"},    {"", false, ""},
      {"/" + std::string(4094, 'x'), true, "/" + std::string(4094, 'x')},
      {"/" + std::string(4095, 'x'), false, "/" + std::string(4095, 'x')},
  };
  PlatformUtils utils;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 20));
    std::string path = c.path;
    EXPECT_EQ(utils.CanonicalizePath(&path), c.ok);
    EXPECT_EQ(path, c.expected);
  }
}

TEST(PlatformUtilsTest, VersionAndOs) {
  PlatformUtils utils;
  std::string version;
  EXPECT_TRUE(utils.GetVersionString(&version));
  EXPECT_EQ(version, deployment::kShellVersion);

  std::string name;
  int major = 0, minor = 0, architecture = 0;
  EXPECT_TRUE(utils.GetOsInfo(&name, &major, &minor, &architecture));
  EXPECT_EQ(name, "Linux");
  EXPECT_GE(major, 2);
  EXPECT_GE(minor, 0);
  EXPECT_EQ(architecture, sizeof(void*) == 8 ? 2 : architecture);
  // GetShellArchitecture reports 2 for a 64-bit build and 1 otherwise.
  EXPECT_EQ(PlatformUtils::GetShellArchitecture(), sizeof(void*) == 8 ? 2 : 1);
  // GetOsInfo fails when any output pointer is null.
  EXPECT_FALSE(utils.GetOsInfo(&name, nullptr, &minor, &architecture));
  EXPECT_TRUE(utils.Initialize());
}

// Text set before a setter is installed is dropped, and an empty text is not forwarded, so the
// setter sees only the one URL.
TEST(PlatformUtilsTest, AddressBarHook) {
  PlatformUtils utils;
  utils.SetAddressBarText("nobody listens");
  std::vector<std::string> shown;
  utils.SetAddressBarSetter([&shown](const std::string& text) { shown.push_back(text); });
  utils.SetAddressBarText("https://example.invalid/");
  utils.SetAddressBarText("");
  EXPECT_THAT(shown, ElementsAre("https://example.invalid/"));
}

TEST(PlatformUtilsTest, LoggerFindsTheLogsFolder) {
  ScopedTempDir data;
  ScopedEnvironment env({{"XDG_DATA_HOME", data.path()}});
  const std::string logs = data.Child("Vexmoor/Quorl Studio/logs");
  std::filesystem::create_directories(logs);
  // Create runs before InitLogging, so the logger can find the logs folder below XDG_DATA_HOME.
  // The log file is named after the process type, here "browser.log".
  ASSERT_NE(core::PlatformUtilsBase::Create(), nullptr);
  ASSERT_TRUE(core::InitLogging("browser", core::LOG_ERROR));
  QLOG(ERROR) << "in the logs folder";
  core::ShutdownLogging();
  const auto lines = test_support::DecodeLogLines(test_support::ReadFile(logs + "/browser.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(test_support::MessageOf(lines[0]), "in the logs folder");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
