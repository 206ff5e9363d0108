// Preview browsers: finding them, launching them, and /api/browser. Browsers
// and the default handler are small scripts in a temporary folder that report
// their arguments through a FIFO.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "shell/cef_objects/preview_handler.h"
#include "shell/cef_objects/preview_manager.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/os_access_linux.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preview_browser_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/unit/api/api_test_util.h"
#include "tests/unit/api/handler_driver.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using api_test::DrivenResponse;
using api_test::Encode;
using ::testing::Contains;
namespace fs = std::filesystem;

// The Linux access with the executable search limited to one folder, and a
// settings store ("registry") given by the test.
class TestOSAccess : public OSAccessLinux {
 public:
  // binFolder is the only folder searched for executables. registry maps full key names, prefixed
  // "HKCU\\" or "HKLM\\", to their default values.
  TestOSAccess(std::string binFolder, std::map<std::string, std::string> registry)
      : binFolder_(std::move(binFolder)), registry_(std::move(registry)) {}
  // Limits the search to the test's bin folder, so programs installed on the host cannot show up.
  std::vector<std::string> GetExecutableSearchFolders() override { return {binFolder_}; }
  // A found key gets a 1-based handle into opened_: the first opened key is 1 and the second is 2.
  // A name missing from the map fails.
  bool OpenKey(RegistryRoot root, const std::string& subKey, RegistryKey* key) override {
    std::string name = (root == kCurrentUser ? "HKCU\\" : "HKLM\\") + subKey;
    if (!registry_.count(name)) return false;
    opened_.push_back(name);
    *key = static_cast<RegistryKey>(opened_.size());
    return true;
  }
  // The handle is mapped back through opened_; the value name is ignored and the key's stored
  // string is returned.
  bool QueryDefaultValue(RegistryKey key, const std::string&, std::string* value) override {
    *value = registry_[opened_.at(key - 1)];
    return true;
  }

 private:
  std::string binFolder_;
  std::map<std::string, std::string> registry_;
  std::vector<std::string> opened_;
};

// Browsers are scripts in bin_ and report through the FIFO; files_ is shared by the manager and
// every handler.
class PreviewTest : public ::testing::Test {
 protected:
  framework_double::FrameworkDouble framework_;

  // The FIFO must exist before any script runs, since each script redirects into it.
  void SetUp() override {
    fs::create_directory(bin_);
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // Opened before any script runs, so a script's write never blocks on an absent reader.
    reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
    // Holding a write end open means the reader never sees a hang-up between reports, so poll in
    // NextLaunch waits for a script to write.
    keepOpen_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
  }
  void TearDown() override {
    close(reader_);
    close(keepOpen_);
  }

  // An executable script that writes its name and arguments to the FIFO.
  std::string Program(const std::string& name, bool executable = true) {
    std::string path = bin_ + "/" + name;
    test_support::WriteFile(path, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + fifo_ + "'\n");
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  // What the next started program reported, or "" at the deadline.
  std::string NextLaunch() {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{reader_, POLLIN, 0};
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (poll(&p, 1, std::max(left, 0)) <= 0) break;
      char buffer[4096];
      ssize_t n = read(reader_, buffer, sizeof(buffer));
      if (n > 0) text.append(buffer, n);
      if (!text.empty() && text.back() == '|') {
        // A whole report arrived when the writer closed; one more byte would block on no one.
        break;
      }
    }
    return text;
  }
  // Uses the real known-browser and install-path tables with the test's OS access.
  std::unique_ptr<PreviewManager> Manager(std::map<std::string, std::string> registry = {}) {
    PreviewBrowserTables tables = BuildPreviewBrowserTables();
    return std::make_unique<PreviewManager>(tables.knownBrowsers, tables.installPaths,
                                            std::make_unique<TestOSAccess>(bin_, std::move(registry)), files_);
  }
  // Each call builds a new handler and sends a GET to /api/browser with the given query.
  DrivenResponse Call(PreviewManager* manager, const std::string& query) {
    framework::RefPtr<PreviewHandler> handler(new PreviewHandler(manager, files_, &platformUtils_));
    return api_test::Drive(framework_, handler, api_test::MakeRequest("https://quorl-shell/api/browser?" + query));
  }

  test_support::ScopedTempDir dir_;
  std::string bin_ = dir_.Child("bin");
  std::string fifo_ = dir_.Child("launches");
  int reader_ = -1;
  int keepOpen_ = -1;
  framework::RefPtr<file_io::FileIOManagerBase> files_{new FileIOManager()};
  PlatformUtils platformUtils_;
};

// opera is present but not executable, so it is left out. The executables firefox-esr and
// microsoft-edge are listed by their short names in sorted order. The method name matches in any
// case, and an unknown method is not accepted by the handler.
TEST_F(PreviewTest, ListNamesTheInstalledBrowsersInNameOrder) {
  Program("firefox-esr");
  Program("microsoft-edge");
  Program("opera", false);  // present but not executable
  auto manager = Manager();
  DrivenResponse r = Call(manager.get(), "method=list");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.mimeType, "text/plain");
  EXPECT_EQ(r.body, "{\"browsers\":[\"edge\",\"firefox\"]}");
  EXPECT_EQ(r.Header("Cache-Control"), "max-age=0, no-cache, no-store");
  EXPECT_TRUE(api_test::IsHttpDate(r.Header("Date")));
  EXPECT_EQ(Call(Manager().get(), "method=LIST").status, 200);
  EXPECT_FALSE(Call(manager.get(), "method=close").accepted);
}

// A registry value is used only when the whole quoted value names a file. With " -x" after it,
// strata falls back to bin_/strata. An unknown or empty browser name gives "".
TEST_F(PreviewTest, RegistryValuesWinWhenTheyNameAFile) {
  std::string registered = Program("registered-fox");
  Program("firefox");
  Program("strata");
  const std::string key = "SOFTWARE\\Clients\\StartMenuInternet\\";
  auto manager = Manager({{"HKLM\\" + key + "FIREFOX.EXE\\shell\\open\\command", "\"" + registered + "\""},
                          // Arguments after the executable: not a file, so the install path is used.
                          {"HKCU\\" + key + "Vexmoor Strata\\shell\\open\\command", "\"" + registered + "\" -x"}});
  EXPECT_EQ(manager->GetBrowserExecutable("firefox"), registered);
  EXPECT_EQ(manager->GetBrowserExecutable("strata"), bin_ + "/strata");
  EXPECT_EQ(manager->GetBrowserExecutable("safari"), "");
  EXPECT_EQ(manager->GetBrowserExecutable(""), "");
}

// The space and '#' in the path become %20 and %23. The script receives the escaped URL, and the
// log quotes both the executable and the URL.
TEST_F(PreviewTest, OpenLaunchesTheNamedBrowserWithAnEscapedFileUrl) {
  test_support::LogCapture log;
  std::string firefox = Program("firefox");
  fs::create_directory(dir_.Child("My Docs"));
  std::string document = dir_.Child("My Docs/a b#1.html");
  ASSERT_TRUE(test_support::WriteFile(document, "<p>"));
  auto manager = Manager();
  DrivenResponse r = Call(manager.get(), "method=open&browser=firefox&url=" + Encode("file://" + document));
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(r.body, "");
  const std::string url = "file://" + dir_.path() + "/My%20Docs/a%20b%231.html";
  EXPECT_EQ(NextLaunch(), firefox + "|" + url + "|");
  EXPECT_THAT(log.Messages(), Contains("Launching firefox preview browser via \"" + firefox + "\" \"" + url + "\""));
}

// Every failure answers with an empty body: a missing file or an unknown or uninstalled browser
// gives 404, and a missing or unparseable URL gives 400.
TEST_F(PreviewTest, OpenAnswersTheFailuresWithTheirStatus) {
  Program("firefox");
  auto manager = Manager();
  struct Case {
    std::string query;
    int status;
  } cases[] = {
      {"method=open&browser=firefox&url=" + Encode("file://" + dir_.Child("missing.html")), 404},
      {"method=open&browser=safari&url=" + Encode("file://" + dir_.Child("bin/firefox")), 404},
      {"method=open&browser=opera&url=https%3A%2F%2Fexample.invalid%2F", 404},  // not installed
      {"method=open&url=https%3A%2F%2Fexample.invalid%2F", 400},                // no browser, no default app
      {"method=open&browser=firefox", 400},                                    // no URL
      {"method=open&browser=firefox&url=not%20a%20url", 400},
  };
  for (const Case& c : cases) {
    DrivenResponse r = Call(manager.get(), c.query);
    EXPECT_EQ(r.status, c.status) << c.query;
    EXPECT_EQ(r.body, "") << c.query;
  }
}

// usedefaultapp accepts "TRUE" and launches xdg-open. Once that is removed, the named browser is
// used. With "unknown", the result is not found while only firefox is installed, and the launch
// goes to chromium once chromium exists.
TEST_F(PreviewTest, DefaultAppUsesTheDesktopHandlerFirst) {
  std::string handler = Program("xdg-open");
  std::string firefox = Program("firefox");
  auto manager = Manager();
  EXPECT_EQ(Call(manager.get(), "method=open&usedefaultapp=TRUE&url=https%3A%2F%2Fexample.invalid%2Fa").status, 204);
  EXPECT_EQ(NextLaunch(), handler + "|https://example.invalid/a|");
  fs::remove(handler);
  // Without a desktop handler: the named browser, else the first known one.
  EXPECT_EQ(manager->OpenWithDefaultApp("https://example.invalid/b", "firefox"), kPreviewLaunched);
  EXPECT_EQ(NextLaunch(), firefox + "|https://example.invalid/b|");
  EXPECT_EQ(manager->OpenWithDefaultApp("https://example.invalid/c", "unknown"), kPreviewBrowserNotFound);
  Program("chromium");
  EXPECT_EQ(manager->OpenWithDefaultApp("https://example.invalid/c", "unknown"), kPreviewLaunched);
  EXPECT_EQ(NextLaunch(), bin_ + "/chromium|https://example.invalid/c|");
}

// '%' becomes %25, '^' %5E, '!' %21, braces %7B and %7D, the backtick %60, '?' %3F and the
// backslash %5C, while '/' is kept. An empty path fails.
TEST_F(PreviewTest, FileUrlsEscapeWhatAUrlCannotCarry) {
  auto manager = Manager();
  struct Case {
    std::string path;
    std::string url;
  } cases[] = {
      {"/home/u/My Docs/a b#1.html", "file:///home/u/My%20Docs/a%20b%231.html"},
      {"/x/100%/^!{}`.html", "file:///x/100%25/%5E%21%7B%7D%60.html"},
      {"/x/what?.html", "file:///x/what%3F.html"},
      {"/x/back\\slash.html", "file:///x/back%5Cslash.html"},
  };
  for (const Case& c : cases) {
    std::string url;
    EXPECT_TRUE(manager->MakeFileUrl(c.path, &url));
    EXPECT_EQ(url, c.url);
  }
  std::string url;
  EXPECT_FALSE(manager->MakeFileUrl("", &url));
}

// From PATH, the relative and empty entries are dropped and the order is kept. The standard
// folders not already listed follow, with /usr/bin only once, and then $HOME/.local/bin.
// Non-executable files and folders are not executable files. Opening the key fails, and a relative
// program is not started.
TEST(OSAccessLinuxTest, SearchesPathThenTheStandardFolders) {
  test_support::ScopedEnvironment environment({{"PATH", "/opt/one:relative::/usr/bin"}, {"HOME", "/home/someone"}});
  OSAccessLinux access;
  std::vector<std::string> folders = access.GetExecutableSearchFolders();
  EXPECT_EQ(folders, (std::vector<std::string>{"/opt/one", "/usr/bin", "/usr/local/bin", "/bin", "/snap/bin",
                                               "/home/someone/.local/bin"}));
  EXPECT_TRUE(access.IsExecutableFile("/bin/sh"));
  test_support::ScopedTempDir dir;
  ASSERT_TRUE(test_support::WriteFile(dir.Child("plain"), "#!/bin/sh\n"));
  ASSERT_EQ(chmod(dir.Child("plain").c_str(), 0644), 0);
  EXPECT_FALSE(access.IsExecutableFile(dir.Child("plain")));
  EXPECT_FALSE(access.IsExecutableFile("/usr/bin"));
  std::string folder;
  OSAccess::RegistryKey key = 0;
  EXPECT_FALSE(access.OpenKey(OSAccess::kCurrentUser, "SOFTWARE", &key));
  EXPECT_FALSE(access.StartProcess({"relative-program"}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
