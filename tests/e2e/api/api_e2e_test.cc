// The local API in the running shell: a probe page served over https by the
// local deployment calls /api/* with fetch and XHR and reports each check as a
// console line, which the shell logs ("CM: ..."). See pages/api_probe.js.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "shell/core/preference_manager_base.h"
#include "shell/framework/ref_counted.h"
#include "shell/linux/file_io_manager.h"
#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

namespace fs = std::filesystem;

// Reads a probe page from the source tree's tests/e2e/api/pages folder, so QUORL_SOURCE_DIR must
// be defined by the build.
std::string Source(const std::string& relative) {
  return test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/tests/e2e/api/pages/" + relative);
}

// Escapes only &, < and > for XML element text, with quotes passing through unchanged; the probe
// URL's query joins its pairs with &, so "api_probe.html?dir=x&suite=files" becomes
// "api_probe.html?dir=x&amp;suite=files".
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out.push_back(c);
  }
  return out;
}

// Each test gets its own shell profile and its own temporary folder, and is skipped when no
// display can be had.
class ApiE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display and no Xvfb";
  }

  // Makes the shell load the probe page with the given query.
  void UseProbe(const std::map<std::string, std::string>& query) {
    std::string text;
    // The map is ordered, so keys appear sorted: {{"suite","files"},{"dir",d}} gives "?dir=" plus
    // the encoded d, then "&suite=files"; only values are URL-encoded.
    for (const auto& [key, value] : query) text += (text.empty() ? "?" : "&") + key + "=" + UrlEncode(value);
    profile_.WriteWebAppFile("e2e/api_probe.html", Source("api_probe.html"));
    profile_.WriteWebAppFile("e2e/api_probe.js", Source("api_probe.js"));
    profile_.WriteWebAppFile("e2e/preview/blank.html", Source("preview/blank.html"));
    // A config whose start URL is the probe page with this query, which is how each suite receives
    // its parameters.
    profile_.WriteWebAppFile("quorl/internal_config/api.xml",
                             "<QuorlConfig><UrlSpec><Url>" + XmlEscape("https://static.quorl.invalid/e2e/api_probe.html" + text) +
                                 "</Url><Version>release</Version><OldestShellVersion>1.0.0.0</OldestShellVersion>"
                                 "</UrlSpec></QuorlConfig>");
    // Makes the shell read api.xml through the config URL override preference.
    profile_.preferences().SetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, "api.xml");
  }

  // Runs the probe to its end; the failed checks' lines (empty when all passed).
  // `lines` is the number of report lines the suite writes (checks and "done").
  std::vector<std::string> RunProbe(ShellProcess& shell, int lines,
                                    std::chrono::milliseconds deadline = std::chrono::seconds(120)) {
    // EXPECT rather than ASSERT, so a missing "done" line still lets the lines that did arrive be
    // listed below.
    EXPECT_TRUE(WaitForLog(profile_.LogPath(), "CM: \"api-e2e done", &shell, deadline)) << shell.Output();
    std::vector<std::string> failed;
    int checks = 0;
    std::string all;
    // Every line containing "api-e2e " is a report line and counts toward the total, including the
    // done line.
    for (const std::string& line : LogLines(profile_.LogPath())) {
      if (line.find("api-e2e ") == std::string::npos) continue;
      ++checks;
      all += line + "\n";
      // A check line with " FAIL " fails, and so does a done line that does not read "done 0".
      if (line.find(" FAIL ") != std::string::npos || (line.find("done 0") == std::string::npos &&
                                                             line.find("api-e2e done") != std::string::npos)) {
        failed.push_back(line);
      }
    }
    // Comparing with the expected count catches checks that never reported, which an empty failure
    // list alone would hide.
    EXPECT_EQ(checks, lines) << "not every check ran:\n" << all;
    return failed;
  }

  void File(const std::string& relative, const std::string& content) {
    // Parent folders are created so nested names such as "tree/sub/inner.txt" work.
    fs::create_directories(fs::path(dir_.Child(relative)).parent_path());
    ASSERT_TRUE(test_support::WriteFile(dir_.Child(relative), content));
  }

  ShellProfile profile_;
  test_support::ScopedTempDir dir_;
};

// A 2x1 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52"
    "\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8"
    "\xdd\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xc0"
    "\xf0\x9f\x01\x00\x07\xff\x01\xff\x01\x7f\x89\xa7\x00\x00\x00\x00"
    "\x49\x45\x4e\x44\xae\x42\x60\x82",
    72);

TEST_F(ApiE2eTest, EveryFileMethodThroughFetchAndXhr) {
  File("a.txt", "12345");
  File("image.png", kPng);
  // Gives a.txt fixed access and modification times, 300 s apart, so the times the API reports are
  // known values.
  struct timeval times[2] = {{1500000000, 0}, {1500000300, 0}};
  ASSERT_EQ(utimes(dir_.Child("a.txt").c_str(), times), 0);
  fs::create_directory(dir_.Child("unpacked"));
  UseProbe({{"suite", "files"}, {"dir", dir_.path()}});
  ShellProcess shell(profile_, {});
  EXPECT_THAT(RunProbe(shell, 25), ::testing::IsEmpty());
  // The probe writes a file whose name holds "é" as UTF-8, deletes c.txt and creates out.zip.
  EXPECT_EQ(test_support::ReadFile(dir_.Child("new \xc3\xa9.txt")), "saved\nlines");
  EXPECT_FALSE(fs::exists(dir_.Child("c.txt")));
  EXPECT_TRUE(fs::exists(dir_.Child("out.zip")));
}

TEST_F(ApiE2eTest, FailedSavesAndExportsOfTheWebAppKeepThePreviousContent) {
  File("readonly.html", "original");
  // A read-only target, so a save over it has to fail.
  ASSERT_EQ(chmod(dir_.Child("readonly.html").c_str(), 0444), 0);
  File("export.zip", "previous archive");
  // A named pipe in the folder, which is not a regular file.
  ASSERT_EQ(mkfifo(dir_.Child("pipe").c_str(), 0600), 0);
  File("own.html", "<html>own</html>");
  File("doc.html", "original");
  File("empty-me.html", "something");
  UseProbe({{"suite", "safety"}, {"dir", dir_.path()}});
  ShellProcess shell(profile_, {});
  EXPECT_THAT(RunProbe(shell, 14), ::testing::IsEmpty());
  // Failed writes leave both the read-only page and the previous archive as they were.
  EXPECT_EQ(test_support::ReadFile(dir_.Child("readonly.html")), "original");
  EXPECT_EQ(test_support::ReadFile(dir_.Child("export.zip")), "previous archive");
  // The archive written over its own source holds the source as it was.
  const std::string own = test_support::ReadFile(dir_.Child("own.html"));
  // "PK" is the zip signature: own.html was replaced by an archive of itself.
  EXPECT_EQ(own.substr(0, 2), "PK");
  fs::create_directory(dir_.Child("own-unpacked"));
  framework::RefPtr<FileIOManager> files(new FileIOManager());
  file_io::UnzipResult unzipped;
  // Unpacking that archive must give back the original page text.
  EXPECT_TRUE(files->UnZipFile(dir_.Child("own.html"), dir_.Child("own-unpacked"), &unzipped));
  EXPECT_EQ(test_support::ReadFile(dir_.Child("own-unpacked/own.html")), "<html>own</html>");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The exact sorted listing proves no temporary file was left behind by the saves and exports.
  EXPECT_EQ(names, (std::vector<std::string>{"doc.html", "empty-me.html", "export.zip", "own-unpacked", "own.html",
                                              "pipe", "readonly.html"}))
      << "no temporary file is left";
}

TEST_F(ApiE2eTest, EveryDirectoryMethodThroughFetchAndXhr) {
  // A name holding a quote and a backslash, characters that need escaping when paths are sent as
  // JSON.
  File("tree/q\"uote\\back", "x");
  File("tree/sub/inner.txt", "abc");
  UseProbe({{"suite", "directories"}, {"dir", dir_.path()}});
  ShellProcess shell(profile_, {});
  EXPECT_THAT(RunProbe(shell, 16), ::testing::IsEmpty());
  EXPECT_TRUE(fs::is_directory(dir_.Child("made/a/b")));
  EXPECT_FALSE(fs::exists(dir_.Child("tree2")));
  EXPECT_FALSE(fs::exists(dir_.Child("tree3")));
}

TEST_F(ApiE2eTest, LargeReadStreamsWithFlatShellMemory) {
  // 200 MiB, far more than the 64 MiB growth the shell is allowed below.
  const size_t kSize = 200u * 1024 * 1024;
  const std::string big = dir_.Child("big.bin");
  uint32_t sum = 0;
  {
    std::ofstream out(big, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t written = 0; written < kSize; written += block.size()) {
      for (size_t i = 0; i < block.size(); ++i) {
        // Each byte is derived from its offset, so content differs across the file; sum is a
        // rolling hash, sum*31+byte modulo 2^32, over every byte in order, which the probe
        // recomputes.
        block[i] = static_cast<char>(((written + i) * 2654435761u) >> 24);
        sum = sum * 31 + static_cast<unsigned char>(block[i]);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // The probe waits at "stream-ready" until the test creates the go file, so the memory baseline
  // is taken before reading starts.
  UseProbe({{"suite", "stream"}, {"file", big}, {"size", std::to_string(kSize)}, {"sum", std::to_string(sum)},
            {"go", dir_.Child("go")}});
  ShellProcess shell(profile_, {});
  ASSERT_TRUE(WaitForLog(profile_.LogPath(), "CM: \"api-e2e stream-ready\"", &shell)) << shell.Output();
  // From here on the peak is measured: reset it, note the resident size, start.
  { std::ofstream("/proc/" + std::to_string(shell.pid()) + "/clear_refs") << "5"; }
  const long baseline = StatusKilobytes(shell.pid(), "VmRSS");
  ASSERT_GT(baseline, 0);
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("go"), ""));
  // 300 s leaves room for streaming 200 MiB through fetch and XHR.
  EXPECT_THAT(RunProbe(shell, 3, std::chrono::seconds(300)), ::testing::IsEmpty());
  const long peak = StatusKilobytes(shell.pid(), "VmHWM");
  // The file is 200 MB; the shell holds at most a few chunks of it at a time.
  EXPECT_LT(peak - baseline, 64 * 1024) << "baseline " << baseline << " kB, peak " << peak << " kB";
  // Records the growth in the test's XML report.
  RecordProperty("shell_rss_growth_kb", std::to_string(peak - baseline));
}

TEST_F(ApiE2eTest, AFileCutShortWhileBeingReadFailsTheLoad) {
  const std::string big = dir_.Child("big.bin");
  {
    std::ofstream out(big, std::ios::binary);
    std::vector<char> block(1 << 20, 'x');
    // 64 blocks of 1 MiB, 64 MiB of 'x'.
    for (int i = 0; i < 64; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  UseProbe({{"suite", "truncated"}, {"file", big}, {"go", dir_.Child("go")}});
  ShellProcess shell(profile_, {});
  ASSERT_TRUE(WaitForLog(profile_.LogPath(), "CM: \"api-e2e truncate-ready\"", &shell)) << shell.Output();
  // The file is cut to 1 MiB after the probe is ready and before it is told to go, so the length
  // it was given no longer matches.
  ASSERT_EQ(truncate(big.c_str(), 1 << 20), 0);
  ASSERT_TRUE(test_support::WriteFile(dir_.Child("go"), ""));
  EXPECT_THAT(RunProbe(shell, 3), ::testing::IsEmpty());
}

TEST_F(ApiE2eTest, RegisteredFrameIsServedFromItsFolderAndStaysScriptable) {
  // The page links a stylesheet, a script and an image by relative path, all written next to it.
  File("doc.html",
       "<!DOCTYPE html><html><head><title>local doc</title><link rel=\"stylesheet\" href=\"style.css\">"
       "<script src=\"js/script.js\"></script></head><body><img src=\"img/dot.png\"></body></html>");
  File("style.css", "body { color: rgb(1, 2, 3); }");
  File("js/script.js", "window.localScriptRan = true;");
  File("img/dot.png", kPng);
  UseProbe({{"suite", "frames"}, {"dir", dir_.path()}});
  ShellProcess shell(profile_, {});
  EXPECT_THAT(RunProbe(shell, 11), ::testing::IsEmpty());
}

// The browsers the list should name: those of the preview table found on the
// executable search path.
std::string ExpectedBrowserList() {
  // Each name the list may report, with the executables that stand for it.
  const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"chromium", {"chromium"}},
      {"edge", {"microsoft-edge", "microsoft-edge-stable"}},
      {"firefox", {"firefox", "firefox-esr"}},
      {"opera", {"opera"}},
      {"strata", {"strata", "strata-stable"}},
  };
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream stream(path);
    std::string folder;
    while (std::getline(stream, folder, ':')) {
      // Only absolute PATH entries are kept; empty or relative ones are dropped.
      if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
    }
  }
  // Standard folders are appended even when PATH already has them; a duplicate only repeats a
  // lookup.
  for (const char* standard : {"/usr/local/bin", "/usr/bin", "/bin", "/snap/bin"}) folders.push_back(standard);
  std::string list;
  for (const auto& [name, executables] : table) {
    bool found = false;
    for (const auto& executable : executables) {
      // A name counts as installed when any of its executables is executable in any folder.
      for (const auto& folder : folders) found = found || access((folder + "/" + executable).c_str(), X_OK) == 0;
    }
    // Names keep the table's order; with chromium and firefox found the result is
    // {"browsers":["chromium","firefox"]}.
    if (found) list += (list.empty() ? "\"" : ",\"") + name + "\"";
  }
  return "{\"browsers\":[" + list + "]}";
}

TEST_F(ApiE2eTest, BrowserListNamesTheInstalledBrowsers) {
  // The probe compares the shell's answer with this JSON text.
  UseProbe({{"suite", "browsers"}, {"dir", dir_.path()}, {"expected", ExpectedBrowserList()}});
  ShellProcess shell(profile_, {});
  EXPECT_THAT(RunProbe(shell, 4), ::testing::IsEmpty());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
