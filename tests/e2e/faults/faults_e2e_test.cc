// Faults the running shell survives, each ending with the shell still serving
// a 50 MB streamed read and a small request (see pages/fault_probe.js), or,
// when the windowed Chromium itself is killed, with a non-zero exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/shell/shell_harness.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

namespace fs = std::filesystem;

// 50 MiB, that is 52,428,800 bytes: the size of the file the page reads in the checks.
constexpr size_t kReadSize = 50u * 1024 * 1024;

std::string Source(const std::string& relative) {
  return test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/tests/e2e/faults/pages/" + relative);
}

// "" when the process is gone (it may end between listing and reading, and
// the stream library then throws on the read error).
std::string ProcFile(pid_t pid, const std::string& name) {
  try {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return std::string();
  }
}

// Reads the "PPid:" line of /proc/<pid>/status; "PPid:\t1234" gives 1234 because stol skips the
// leading whitespace. It returns -1 when the line is missing or the process is gone (the file
// reads as empty).
pid_t ParentOf(pid_t pid) {
  std::istringstream status(ProcFile(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
  }
  return -1;
}

// Processes below `root` whose command line matches.
std::vector<pid_t> Descendants(pid_t root, const std::function<bool(const std::string&)>& matches) {
  // Entries of /proc that are not numbers convert to 0 and are skipped. For each process, the
  // ancestor chain is walked until init (pid 1) or an unreadable parent (-1). So a process counts
  // as below root only if some ancestor above pid 1 equals root.
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    bool below = false;
    for (pid_t p = ParentOf(pid); p > 1 && !below; p = ParentOf(p)) below = p == root;
    if (!below) continue;
    std::string command = ProcFile(pid, "cmdline");
    // cmdline separates arguments with NUL bytes; spaces let the matchers search the command as
    // one string.
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (matches(command)) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// The top browser process: its command mentions chromium but has no --type= argument, unlike its
// helper processes.
bool IsBrowserProcess(const std::string& command) {
  return command.find("chromium") != std::string::npos && command.find("--type=") == std::string::npos;
}

// The shell's windowed (or off-screen) Chromium browser process; -1 when none.
pid_t ChromiumOf(pid_t shell, bool headless) {
  for (pid_t pid : Descendants(shell, [&](const std::string& c) {
         return IsBrowserProcess(c) && (c.find("--headless") != std::string::npos) == headless;
       })) {
    // Only a direct child of the shell counts; a matching browser started deeper in the tree is
    // not returned.
    if (ParentOf(pid) == shell) return pid;
  }
  return -1;
}

// The loopback ports the shell process itself listens on.
std::vector<int> ListeningPorts(pid_t pid) {
  // Collects the socket inodes from the fd links: "socket:[12345]" gives "12345", the text between
  // the 8-character prefix and the closing bracket.
  std::set<std::string> inodes;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(fds, ignored)) {
    std::string target = fs::read_symlink(entry.path(), ignored);
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::vector<int> ports;
  std::istringstream tcp(ProcFile(pid, "net/tcp"));
  std::string line;
  // Skips the header line of the table.
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    // State 0A marks a listening socket. The local address field, as in "0100007F:1F90", holds the
    // port in hex after the colon: 0x1F90 = 8080. Only sockets whose inode the shell holds count,
    // and only the IPv4 table is read.
    if (state == "0A" && inodes.count(inode)) ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
  }
  return ports;
}

// A connection being made to `port` (never waits for a full backlog); -1 on failure.
int StartConnecting(int port) {
  // Non-blocking, so connect returns EINPROGRESS at once even when the server's backlog is full;
  // the caller owns and closes the descriptor.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits until `path` exists with content other than `other`; its content, or
// nothing at the deadline or when the shell ended.
std::optional<std::string> WaitForFile(const std::string& path, ShellProcess& shell,
                                       std::chrono::milliseconds deadline, const std::string& other = "") {
  // Polls every 50 ms. An empty file, or one whose content equals |other|, counts as not written
  // yet, which lets a caller wait for a fresh write after a reload.
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path)) {
      std::string text = test_support::ReadFile(path);
      if (!text.empty() && text != other) return text;
    }
    if (!shell.Running()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

class FaultsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDisplay()) GTEST_SKIP() << "no X display and no Xvfb";
    // The web application the shell installs: the probe page, chosen by the
    // configuration it ships (no preference needed, so hostile preference
    // files do not change which page loads).
    const std::string big = dir_.Child("big.bin");
    // Builds the 50 MiB file in 1 MiB blocks. Each byte is taken from the top of its absolute
    // offset times a constant: offset 0 gives 0 and offset 1 gives 158. sum folds every byte in
    // order as sum * 31 + byte.
    uint32_t sum = 0;
    {
      std::ofstream out(big, std::ios::binary);
      std::vector<char> block(1 << 20);
      for (size_t written = 0; written < kReadSize; written += block.size()) {
        for (size_t i = 0; i < block.size(); ++i) {
          block[i] = static_cast<char>(((written + i) * 2654435761u) >> 24);
          sum = sum * 31 + static_cast<unsigned char>(block[i]);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    // The page gets the file, its size and checksum, plus the paths of the go signal and the
    // report file.
    query_ = "?file=" + UrlEncode(big) + "&size=" + std::to_string(kReadSize) + "&sum=" + std::to_string(sum) +
             "&go=" + UrlEncode(GoPath()) + "&report=" + UrlEncode(ReportPath());
  }

  // Creating this file tells the page to start its checks; the page writes the report file next to
  // it.
  std::string GoPath() { return dir_.Child("go"); }
  std::string ReportPath() { return dir_.Child("report.txt"); }
  std::string LoadedPath() { return ReportPath() + ".loaded"; }

  // Starts the shell on the probe page with extra query parameters.
  std::unique_ptr<ShellProcess> StartShell(const std::string& extraQuery = "") {
    const std::string webapp = dir_.Child("webapp");
    fs::create_directories(webapp + "/e2e");
    fs::create_directories(webapp + "/quorl/config");
    test_support::WriteFile(webapp + "/e2e/fault_probe.html", Source("fault_probe.html"));
    test_support::WriteFile(webapp + "/e2e/fault_probe.js", Source("fault_probe.js"));
    // The harness's probe configuration, pointed at the fault probe page, with the whole query
    // attached.
    std::string configuration = ShellProfile::ProbeConfiguration(query_ + extraQuery);
    const std::string from = "e2e/shell_probe.html";
    configuration.replace(configuration.find(from), from.size(), "e2e/fault_probe.html");
    // The configuration is XML: the query's separators are escaped.
    for (size_t at = configuration.find('&'); at != std::string::npos; at = configuration.find('&', at + 5))
      configuration.replace(at, 1, "&amp;");
    // After the replace, the search resumes 5 characters later, past the inserted "&amp;", so its
    // own '&' is not escaped again. "a&b" becomes "a&amp;b".
    test_support::WriteFile(webapp + "/quorl/config/shell_config.xml", configuration);
    // The shell finds this web application folder through QUORL_WEBAPP_DIR and gets no extra
    // arguments.
    return std::make_unique<ShellProcess>(profile_, std::vector<std::string>{},
                                          std::vector<std::pair<std::string, std::string>>{{"QUORL_WEBAPP_DIR", webapp}});
  }

  // Lets the page run its checks; the failed ones (empty when all passed).
  std::vector<std::string> RunChecks(ShellProcess& shell) {
    EXPECT_TRUE(test_support::WriteFile(GoPath(), ""));
    // A generous deadline, because the checks include the 50 MiB read (500 MiB in the save test).
    std::optional<std::string> report = WaitForFile(ReportPath(), shell, std::chrono::seconds(240));
    if (!report) return {"no report; " + Diagnostics(profile_.LogPath(), shell)};
    std::vector<std::string> failed;
    std::istringstream lines(*report);
    std::string line;
    bool done = false;
    while (std::getline(lines, line)) {
      // Failures are lines containing " FAIL ". Without the exact final line "fault-e2e done 0",
      // the whole report counts as a failure, so a cut-off report never passes.
      if (line.find(" FAIL ") != std::string::npos) failed.push_back(line);
      if (line == "fault-e2e done 0") done = true;
    }
    if (!done) failed.push_back("not done: " + *report);
    return failed;
  }

  ShellProfile profile_;
  test_support::ScopedTempDir dir_;
  // Set in SetUp; the save test replaces it before starting the shell.
  std::string query_;
};

TEST_F(FaultsE2eTest, KilledRendererIsReportedAndTheWebApplicationReloaded) {
  auto shell = StartShell();
  // The first loaded content is kept so the later wait needs different content, which shows the
  // page loaded again.
  std::optional<std::string> first = WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90));
  ASSERT_TRUE(first) << Diagnostics(profile_.LogPath(), *shell);
  const pid_t windowed = ChromiumOf(shell->pid(), false);
  ASSERT_GT(windowed, 0);
  std::vector<pid_t> renderers =
      Descendants(windowed, [](const std::string& c) { return c.find("--type=renderer") != std::string::npos; });
  ASSERT_FALSE(renderers.empty());
  // Kills every renderer under the windowed browser, so no page process survives.
  for (pid_t pid : renderers) kill(pid, SIGKILL);
  EXPECT_TRUE(WaitForLog(profile_.LogPath(), "Render process terminated. status=", shell.get(), 60s))
      << Diagnostics(profile_.LogPath(), *shell);
  EXPECT_TRUE(WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90), *first))
      << "the page was not loaded again; " << Diagnostics(profile_.LogPath(), *shell);
  EXPECT_THAT(RunChecks(*shell), ::testing::IsEmpty());
}

TEST_F(FaultsE2eTest, KilledOffscreenChromiumIsReplacedForTheNextThumbnail) {
  // thumbnail=1 is passed to the page; an off-screen Chromium must then appear under the shell.
  auto shell = StartShell("&thumbnail=1");
  ASSERT_TRUE(WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90))) << Diagnostics(profile_.LogPath(), *shell);
  pid_t offscreen = -1;
  // Polled for up to 60 s, since the off-screen browser may start after the page has loaded.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((offscreen = ChromiumOf(shell->pid(), true)) <= 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_GT(offscreen, 0) << "no off-screen Chromium";
  kill(offscreen, SIGKILL);
  ASSERT_TRUE(WaitForLog(profile_.LogPath(), "Off-screen browser ended; the next capture creates a new one",
                         shell.get(), 60s))
      << Diagnostics(profile_.LogPath(), *shell);
  EXPECT_THAT(RunChecks(*shell), ::testing::IsEmpty());
  EXPECT_GT(ChromiumOf(shell->pid(), true), 0);
  // A different pid shows the off-screen browser is a new process, not the killed one.
  EXPECT_NE(ChromiumOf(shell->pid(), true), offscreen);
}

TEST_F(FaultsE2eTest, FloodedStreamServerUnderALowDescriptorLimitStillStreams) {
  auto shell = StartShell();
  ASSERT_TRUE(WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90))) << Diagnostics(profile_.LogPath(), *shell);
  const std::vector<int> ports = ListeningPorts(shell->pid());
  ASSERT_FALSE(ports.empty());
  // The shell may open 60 more descriptors than it holds now; the flood opens
  // far more connections than that.
  size_t open = 0;
  // Counts the shell's open descriptors to set its limit 60 above them: with 120 open, both soft
  // and hard limits become 180.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(shell->pid()) + "/fd")) {
    (void)entry;
    ++open;
  }
  rlimit lowered{static_cast<rlim_t>(open + 60), static_cast<rlim_t>(open + 60)};
  ASSERT_EQ(prlimit(shell->pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
  rlimit mine{};
  getrlimit(RLIMIT_NOFILE, &mine);
  // Raises this test's own soft limit, up to 8192 or its hard limit if lower, so it can hold the
  // flood's connections. Connections that fail to start are skipped.
  mine.rlim_cur = std::min<rlim_t>(mine.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &mine);
  std::vector<int> idle;
  for (int round = 0; round < 1000; ++round) {
    for (int port : ports) {
      int fd = StartConnecting(port);
      if (fd >= 0) idle.push_back(fd);
    }
  }
  // 1000 rounds per port; at least 501 must be pending for the flood to exceed the shell's 60
  // spare descriptors.
  EXPECT_GT(idle.size(), 500u);
  // The idle connections stay open while the page reads.
  EXPECT_THAT(RunChecks(*shell), ::testing::IsEmpty());
  // Closed only after the checks, so the page's reads all happen while the flood is still pending.
  for (int fd : idle) close(fd);
  EXPECT_TRUE(shell->Running());
  // The shortage is told once per server (the windowed and the off-screen
  // Chromium's), not once per refused connection.
  EXPECT_LE(CountLogLines(profile_.LogPath(), "Stream server cannot accept connections for now"),
            static_cast<int>(ports.size()));
}

TEST_F(FaultsE2eTest, HostilePreferenceFilesNeverStopTheStart) {
  // Each case plants a hostile file at the preferences path before a fresh shell starts.
  const struct {
    const char* what;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"nested deeper than the reader's limit",
       [](const std::string& path) { test_support::WriteFile(path, std::string(100000, '[')); }},
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
      {"a lock another process keeps",
       [](const std::string& path) {
         // The descriptor is never closed, so the exclusive lock stays with the test process.
         int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         flock(fd, LOCK_EX);  // held by this test process until it ends
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's files, so a stale report or loaded marker cannot satisfy this
    // case's waits.
    fs::remove_all(profile_.PreferencesPath());
    fs::remove(ReportPath());
    fs::remove(LoadedPath());
    fs::remove(GoPath());
    c.plant(profile_.PreferencesPath());
    auto shell = StartShell();
    ASSERT_TRUE(WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90))) << Diagnostics(profile_.LogPath(), *shell);
    EXPECT_THAT(RunChecks(*shell), ::testing::IsEmpty());
    shell->Signal(SIGTERM);
    // Each case must also end cleanly: exit status 0 after SIGTERM.
    EXPECT_EQ(shell->WaitForExit(60s), std::optional<int>(0)) << Diagnostics(profile_.LogPath(), *shell);
  }
}

// A long upload reaches the file whole while the shell holds at most one copy
// of it (the body goes to disk as it arrives, not through several copies).
TEST_F(FaultsE2eTest, LongSaveArrivesWholeWithAtMostOneCopyInTheShell) {
  // 500 MiB, or 512,000 kB.
  const size_t kSaveSize = 500u * 1024 * 1024;
  const std::string target = dir_.Child("saved.bin");
  // Starts with other content, so a save that never arrives fails the size check.
  ASSERT_TRUE(test_support::WriteFile(target, "old"));
  // The page saves, then reads back what it saved.
  uint32_t sum = 0;
  // Byte i of the expected content is 'a' + (i * 7) % 26: i = 0 gives 'a', 1 gives 'h', 4 gives
  // 'c'. The sum folds these the same way as the generated file's.
  for (size_t i = 0; i < kSaveSize; ++i) sum = sum * 31 + static_cast<unsigned char>('a' + i * 7 % 26);
  // The read step now targets the saved file, so the page reads back what it saved.
  query_ = "?file=" + UrlEncode(target) + "&size=" + std::to_string(kSaveSize) + "&sum=" + std::to_string(sum) +
           "&go=" + UrlEncode(GoPath()) + "&report=" + UrlEncode(ReportPath());
  auto shell = StartShell("&save=" + UrlEncode(target) + "&save-size=" + std::to_string(kSaveSize));
  ASSERT_TRUE(WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90))) << Diagnostics(profile_.LogPath(), *shell);
  { std::ofstream("/proc/" + std::to_string(shell->pid()) + "/clear_refs") << "5"; }
  const long baseline = StatusKilobytes(shell->pid(), "VmRSS");
  ASSERT_GT(baseline, 0);
  EXPECT_THAT(RunChecks(*shell), ::testing::IsEmpty());
  const long peak = StatusKilobytes(shell->pid(), "VmHWM");
  EXPECT_EQ(fs::file_size(target), kSaveSize);
  std::ifstream saved(target, std::ios::binary);
  std::vector<char> block(1 << 20);
  bool same = true;
  // The size is a whole number of 1 MiB blocks, so every read fills the block.
  for (size_t at = 0; at < kSaveSize && same; at += block.size()) {
    saved.read(block.data(), static_cast<std::streamsize>(block.size()));
    for (size_t i = 0; i < block.size() && same; ++i) same = block[i] == static_cast<char>('a' + (at + i) * 7 % 26);
  }
  EXPECT_TRUE(same) << "the saved bytes differ";
  // Allows one copy of the body (512,000 kB) plus 65,536 kB of slack, a bound of 577,536 kB.
  EXPECT_LT(peak - baseline, static_cast<long>(kSaveSize / 1024) + 64 * 1024)
      << "baseline " << baseline << " kB, peak " << peak << " kB";
  RecordProperty("shell_rss_growth_kb", std::to_string(peak - baseline));
  std::istringstream report(test_support::ReadFile(ReportPath()));
  for (std::string line; std::getline(report, line);) {
    // Prints the report's timing lines, the ones containing "-ms ".
    if (line.find("-ms ") != std::string::npos) std::cerr << line << "\n";
  }
  {
    // The shell's own processor time over the save and the read.
    std::istringstream stat(ProcFile(shell->pid(), "stat"));
    std::string field;
    std::vector<std::string> fields;
    while (stat >> field) fields.push_back(field);
    // Fields 14 and 15 of /proc/<pid>/stat are user and system time in clock ticks; dividing their
    // total by the ticks per second gives whole seconds.
    if (fields.size() > 14)
      std::cerr << "shell cpu " << (std::stol(fields[13]) + std::stol(fields[14])) / sysconf(_SC_CLK_TCK) << " s\n";
  }
  std::cerr << "save of " << kSaveSize << " bytes: shell peak growth " << (peak - baseline) << " kB\n";
}

TEST_F(FaultsE2eTest, KilledWindowedChromiumEndsTheShellWithAnError) {
  auto shell = StartShell();
  ASSERT_TRUE(WaitForFile(LoadedPath(), *shell, std::chrono::seconds(90))) << Diagnostics(profile_.LogPath(), *shell);
  const pid_t windowed = ChromiumOf(shell->pid(), false);
  ASSERT_GT(windowed, 0);
  kill(windowed, SIGKILL);
  // Exit status 3, and the log line must appear exactly once: the ending is reported once, not
  // repeated.
  EXPECT_EQ(shell->WaitForExit(60s), std::optional<int>(3)) << Diagnostics(profile_.LogPath(), *shell);
  EXPECT_EQ(CountLogLines(profile_.LogPath(), "Chromium ended unexpectedly (killed by signal 9); the shell exits"), 1)
      << Diagnostics(profile_.LogPath(), *shell);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
