/*
 * Tests PreferenceManager, which stores preferences in one JSON file laid out as section, then
 * name, then an object with exactly one typed member: "dword", "string" or base64 "binary". Every
 * call works on the file itself rather than on kept state, so fresh instances, forked processes
 * and threads all see one store. Writes go through a neighbouring ".lock" file and are deferred
 * while another holder has it. A file that cannot be parsed is logged and copied aside on the next
 * write. Child processes with alarms check that hostile files never hang a reader.
 */
#include "shell/linux/preference_manager.h"

#include <json/json.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/preference_keys.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::preferences {
namespace {

namespace fs = std::filesystem;
using test_support::LogCapture;
using test_support::ScopedTempDir;

// Returns the whole file as bytes. A missing file gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates parent folders first, so a test can plant a file before the manager has ever written
// one.
void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A parse failure fails the current test but still returns whatever was read. Comparing parsed
// values ignores key order and whitespace.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

// Errors are ignored, so a missing folder yields an empty list. Sorting puts
// "preferences.json.corrupt-…" between "preferences.json" and "preferences.json.lock", because 'c'
// sorts before 'l'.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Members are initialised in declaration order: temp_, then folder_, then file_, then prefs_.
// Moving prefs_ above file_ would build it from an empty path. The folder itself is not created
// here.
class PreferenceManagerTest : public ::testing::Test {
 protected:
  ScopedTempDir temp_;
  std::string folder_ = temp_.path() + "/config/Vexmoor/Studio";
  std::string file_ = folder_ + "/preferences.json";
  PreferenceManager prefs_{file_};
};

// Each case stores one value and reads it with one getter. On failure the getter must still write
// its default: true for bools, 77 for ints, "d" for strings, all encoded as "d".
TEST_F(PreferenceManagerTest, EachReadAcceptsOnlyItsStoredKinds) {
  enum Read { kBool, kInt, kString };
  struct Case {
    const char* stored;  // the value object in section "S", name "n"
    Read read;
    bool ok;
    const char* expected;  // value read, or the default on failure
  };
  const Case cases[] = {
      {R"({"dword": 1})", kBool, true, "1"},
      {R"({"dword": 0})", kBool, true, "0"},
      {R"({"dword": 7})", kBool, true, "1"},  // any non-zero value is true
      {R"({"binary": "AQAAAA=="})", kBool, true, "1"},  // raw bytes 01 00 00 00
      {R"({"binary": "AAAAAA=="})", kBool, true, "0"},
      {R"({"binary": "AQAA"})", kBool, false, "d"},  // three bytes
      {R"({"string": "1"})", kBool, false, "d"},
      {R"({"dword": 9222})", kInt, true, "9222"},
      {R"({"dword": 4294967295})", kInt, true, "-1"},  // a dword is 32 bits
      {R"({"dword": -5})", kInt, true, "-5"},
      {R"({"binary": "BgQAAA=="})", kInt, true, "1030"},  // little-endian
      {R"({"dword": 4294967296})", kInt, false, "d"},
      {R"({"dword": 1.5})", kInt, false, "d"},
      {R"({"dword": true})", kInt, false, "d"},
      {R"({"dword": "12"})", kInt, false, "d"},
      {R"({"string": "12"})", kInt, false, "d"},
      {R"({"binary": "!!"})", kInt, false, "d"},
      {R"({"dword": 1, "string": "x"})", kInt, false, "d"},  // exactly one member
      {R"(5)", kInt, false, "d"},
      {R"({"string": "https://x/"})", kString, true, "https://x/"},
      {R"({"string": ""})", kString, true, ""},
      {R"({"dword": 1})", kString, false, "d"},
      {R"({"binary": "YWJj"})", kString, false, "d"},
      {R"({"string": 5})", kString, false, "d"},
      {R"({"unknown": "x"})", kString, false, "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Builds {"S": {"n": <stored>}}, rewriting the whole file for each case.
    WriteText(file_, std::string(R"({"S": {"n": )") + c.stored + "}}");
    std::string result;
    bool ok = false;
    if (c.read == kBool) {
      bool value = false;
      ok = prefs_.GetBool("S", "n", &value, true);
      // "wrong default" marks a failed read that did not set the default.
      result = ok ? (value ? "1" : "0") : (value ? "d" : "wrong default");
    } else if (c.read == kInt) {
      int value = 0;
      ok = prefs_.GetInt("S", "n", &value, 77);
      result = ok ? std::to_string(value) : (value == 77 ? "d" : "wrong default");
    } else {
      ok = prefs_.GetString("S", "n", &result, "d");
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(PreferenceManagerTest, AbsentValuesYieldTheDefaultAndReadingCreatesNothing) {
  bool flag = false;
  int number = 0;
  std::string text;
  EXPECT_FALSE(prefs_.GetBool(kSettingsSection, kDeveloperMode, &flag, true));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(prefs_.GetInt(kSettingsSection, kDevToolsPort, &number, 5));
  EXPECT_EQ(number, 5);
  EXPECT_FALSE(prefs_.GetString(kSettingsSection, kStartUrl, &text, "default"));
  EXPECT_EQ(text, "default");
  // Reading with no file creates neither the folder nor a lock file.
  EXPECT_FALSE(fs::exists(temp_.path() + "/config"));

  WriteText(file_, R"({"Settings": {"url": {"string": "https://x/"}}})");
  EXPECT_FALSE(prefs_.GetString("Other", kStartUrl, &text, "d"));
  EXPECT_FALSE(prefs_.GetString(kSettingsSection, "other", &text, "d"));
  EXPECT_EQ(text, "d");
  // Neither a missing section nor a missing name creates anything beside the file.
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"preferences.json"});
}

TEST_F(PreferenceManagerTest, WritesTypedValuesAndReadsThemBack) {
  const std::string longText(5000, 'x');
  const std::string unicode = "C:/Users/J\xC3\xBCrgen/\xE6\x96\x87\xE6\xA1\xA3 \"quoted\"\n";
  ASSERT_TRUE(prefs_.SetBool(kSettingsSection, kVerboseLogging, true));
  ASSERT_TRUE(prefs_.SetInt(kSettingsSection, kDevToolsPort, 9222));
  // A negative int is stored as its 32-bit unsigned form: 2^32 - 20 = 4294967276, as the expected
  // JSON below shows.
  ASSERT_TRUE(prefs_.SetInt(kSettingsSection, kZoomPercentage, -20));
  ASSERT_TRUE(prefs_.SetString(kWebAppSection, "recent", unicode));
  ASSERT_TRUE(prefs_.SetString(kSettingsSection, kLastKnownShellConfig, longText));
  ASSERT_TRUE(prefs_.SetBool(kSettingsSection, kVerboseLogging, false));  // replaces
  EXPECT_TRUE(prefs_.Flush());

  // A fresh instance sees the same values: the store keeps no state.
  PreferenceManager other(file_);
  bool flag = true;
  int number = 0;
  std::string text;
  EXPECT_TRUE(other.GetBool(kSettingsSection, kVerboseLogging, &flag, true));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(other.GetInt(kSettingsSection, kDevToolsPort, &number, 0));
  EXPECT_EQ(number, 9222);
  EXPECT_TRUE(other.GetInt(kSettingsSection, kZoomPercentage, &number, 0));
  EXPECT_EQ(number, -20);
  EXPECT_TRUE(other.GetString(kWebAppSection, "recent", &text, ""));
  EXPECT_EQ(text, unicode);
  EXPECT_TRUE(other.GetString(kSettingsSection, kLastKnownShellConfig, &text, ""));
  EXPECT_EQ(text, longText);

  Json::Value expected = ParseJson(R"({
    "Settings": {"verbose-logging": {"dword": 0}, "devtools-port": {"dword": 9222},
                 "zoom_percentage": {"dword": 4294967276}, "last_known_shell_config": {"string": ""}},
    "WebApp": {"recent": {"string": ""}}})");
  // The long and non-ASCII strings are set after parsing, so they need no escaping inside the
  // literal.
  expected["Settings"]["last_known_shell_config"]["string"] = longText;
  expected["WebApp"]["recent"]["string"] = unicode;
  EXPECT_EQ(ParseJson(ReadText(file_)), expected);
  // Written privately, and no temporary or other file is left behind.
  struct stat info;
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  // The file is mode 0600, and the lock file stays beside it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"preferences.json", "preferences.json.lock"}));
}

// Each call has one empty argument or a null output, or tries to store an empty string. Each must
// fail without touching the file.
TEST_F(PreferenceManagerTest, RefusesEmptyArgumentsAndNeverStoresAnEmptyString) {
  WriteText(file_, R"({"S": {"n": {"string": "kept"}}})");
  const std::string before = ReadText(file_);
  bool flag;
  int number;
  std::string text;
  core::WindowPlacement placement{};
  // The placement gets a valid length, so in the SetBlob case only the empty name can cause the
  // refusal.
  placement.length = core::kWindowPlacementSize;
  const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
      {"GetBool no section", [&] { return prefs_.GetBool("", "n", &flag, false); }},
      {"GetBool no name", [&] { return prefs_.GetBool("S", "", &flag, false); }},
      {"GetBool no output", [&] { return prefs_.GetBool("S", "n", nullptr, false); }},
      {"GetInt no name", [&] { return prefs_.GetInt("S", "", &number, 0); }},
      {"GetInt no output", [&] { return prefs_.GetInt("S", "n", nullptr, 0); }},
      {"GetString no section", [&] { return prefs_.GetString("", "n", &text, ""); }},
      {"GetString no output", [&] { return prefs_.GetString("S", "n", nullptr, ""); }},
      {"GetBlob no output", [&] { return prefs_.GetBlob("S", "n", nullptr); }},
      {"SetBool no section", [&] { return prefs_.SetBool("", "n", true); }},
      {"SetInt no name", [&] { return prefs_.SetInt("S", "", 1); }},
      {"SetString no section", [&] { return prefs_.SetString("", "n", "v"); }},
      {"SetString no name", [&] { return prefs_.SetString("S", "", "v"); }},
      {"SetString empty value", [&] { return prefs_.SetString("S", "n", ""); }},
      {"SetBlob no name", [&] { return prefs_.SetBlob("S", "", placement); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call());
  }
  EXPECT_EQ(ReadText(file_), before);
  // No lock file appears, so these refusals happen before any locking.
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"preferences.json"});
}

// A placement record is written as "binary" and read back byte for byte.
TEST_F(PreferenceManagerTest, PlacementRecordRoundTripsOnlyAtItsExactSize) {
  core::WindowPlacement stored{core::kWindowPlacementSize, 0, 3, -1, -1, -8, -8, 100, 120, 1380, 900};
  ASSERT_TRUE(prefs_.SetBlob(kWindowInfoSection, kMainWindowPlacement, stored));
  core::WindowPlacement read{};
  ASSERT_TRUE(prefs_.GetBlob(kWindowInfoSection, kMainWindowPlacement, &read));
  EXPECT_EQ(std::memcmp(&read, &stored, sizeof(read)), 0);
  bool flag = false;
  // A value of the wrong size is not accepted as a bool.
  EXPECT_FALSE(prefs_.GetBool(kWindowInfoSection, kMainWindowPlacement, &flag, false));

  // 43 bytes: refused; only the length field was set beforehand.
  WriteText(file_, R"({"WindowInfo": {"Main Window Placement": {"binary": ")" + std::string(56, 'A') + "\"}}}");
  core::WindowPlacement untouched{};
  untouched.showCmd = 9;
  EXPECT_FALSE(prefs_.GetBlob(kWindowInfoSection, kMainWindowPlacement, &untouched));
  // The failed read has set only length and left showCmd as it was.
  EXPECT_EQ(untouched.length, core::kWindowPlacementSize);
  EXPECT_EQ(untouched.showCmd, 9u);

  core::WindowPlacement wrongLength = stored;
  // SetBlob checks the record's own length field against kWindowPlacementSize.
  wrongLength.length = 40;
  EXPECT_FALSE(prefs_.SetBlob(kWindowInfoSection, kMainWindowPlacement, wrongLength));
}

TEST_F(PreferenceManagerTest, CorruptFileIsLoggedOnceAndKeptAsideBeforeTheNextWrite) {
  // The contents are a truncated document, a top-level array, a section that is not an object, two
  // documents, and an empty file. None counts as preferences.
  const char* contents[] = {"{\"Settings\": {\"url\": ", "[1, 2]", R"({"Settings": 5})", "{} {}", ""};
  for (const char* corrupt : contents) {
    SCOPED_TRACE(corrupt);
    fs::remove_all(folder_);
    WriteText(file_, corrupt);
    std::string text;
    // Met before logging starts (as at start-up): logged once it can be.
    EXPECT_FALSE(prefs_.GetString(kSettingsSection, kStartUrl, &text, "d"));
    LogCapture log;
    // Two more reads inside the capture yield exactly one error, so repeated reads of the same bad
    // file log once.
    EXPECT_FALSE(prefs_.GetString(kSettingsSection, kStartUrl, &text, "d"));
    EXPECT_FALSE(prefs_.GetString(kSettingsSection, kStartUrl, &text, "d"));
    EXPECT_EQ(text, "d");
    std::vector<LogCapture::Entry> lines = log.Entries();
    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = "Preference file " + file_ + " cannot be parsed (";
    const std::string suffix = "); its values are ignored and the next change keeps it aside";
    ASSERT_EQ(lines[0].severity, 'E');
    ASSERT_EQ(lines[0].text.rfind(prefix, 0), 0u) << lines[0].text;
    ASSERT_GT(lines[0].text.size(), prefix.size() + suffix.size());
    ASSERT_EQ(lines[0].text.substr(lines[0].text.size() - suffix.size()), suffix);
    // The parser's own message is cut out here so the later warning can be matched against it
    // exactly.
    const std::string detail =
        lines[0].text.substr(prefix.size(), lines[0].text.size() - prefix.size() - suffix.size());

    ASSERT_TRUE(prefs_.SetInt(kSettingsSection, kDevToolsPort, 9222));
    // The write starts a fresh document holding only the new value. Nothing from the corrupt file
    // carries over.
    EXPECT_EQ(ParseJson(ReadText(file_)), ParseJson(R"({"Settings": {"devtools-port": {"dword": 9222}}})"));
    std::vector<std::string> files = FilesIn(folder_);
    ASSERT_EQ(files.size(), 3u);
    // After sorting, index 1 is the copy kept aside, which holds the corrupt bytes unchanged.
    ASSERT_EQ(files[1].rfind("preferences.json.corrupt-", 0), 0u);
    EXPECT_EQ(ReadText(folder_ + "/" + files[1]), corrupt);
    lines = log.Entries();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (LogCapture::Entry{'W', prefix + detail + "); kept aside as " + folder_ + "/" + files[1]}));
  }
}

// Files no reader can take as preferences: each read yields the default in a
// child process that must end on its own (a hang or crash fails), and the next
// write keeps a parsed-but-refused file aside.
TEST_F(PreferenceManagerTest, HostileFilesAtThePathNeverStopTheReader) {
  // writable tells whether the later SetInt is expected to succeed. A FIFO at the path makes
  // writes fail.
  const struct {
    const char* what;
    std::function<void(const std::string&)> plant;
    bool writable;  // a later write succeeds (the path holds a regular file)
  } cases[] = {
      {"nested deeper than the reader's limit",
       [](const std::string& path) { WriteText(path, std::string(100000, '[')); }, true},
      {"nested objects deeper than the limit",
       [](const std::string& path) {
         std::string text;
         // 5000 unclosed nested objects, meant to be deeper than the reader allows.
         for (int i = 0; i < 5000; ++i) text += "{\"a\":";
         WriteText(path, text);
       },
       true},
      {"a FIFO nobody writes to",
       [](const std::string& path) {
         fs::create_directories(fs::path(path).parent_path());
         // A FIFO with no writer would make a plain blocking open for reading wait forever.
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    c.plant(file_);
    // Reading in a forked child means a hang or crash ends only the child, and the parent reports
    // it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(20);  // a hung read ends the child, which the wait below reports
      std::string text;
      int port = 0;
      bool read = prefs_.GetString(kSettingsSection, kStartUrl, &text, "d") ||
                  prefs_.GetInt(kSettingsSection, kDevToolsPort, &port, 7);
      // Exits 0 only if both reads failed and left their defaults.
      _exit(!read && text == "d" && port == 7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(prefs_.SetInt(kSettingsSection, kDevToolsPort, 9222), c.writable);
    if (c.writable) {
      EXPECT_EQ(ParseJson(ReadText(file_)), ParseJson(R"({"Settings": {"devtools-port": {"dword": 9222}}})"));
      EXPECT_EQ(FilesIn(folder_).size(), 3u);  // the file, the one kept aside, the lock
    }
  }
}

// Another process holding the writers' lock delays the write, not the caller:
// the value is readable at once and reaches the file when the lock is free.
TEST_F(PreferenceManagerTest, WriteUnderAForeignLockIsKeptAndWrittenOnceTheLockIsFree) {
  // This first write also creates the lock file, which the open below needs because it passes no
  // O_CREAT.
  ASSERT_TRUE(prefs_.SetString(kSettingsSection, kStartUrl, "https://before/"));
  int lockFd = open((file_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lockFd, 0);
  // flock locks belong to an open file description, so this descriptor conflicts with the
  // manager's lock even inside the same process.
  ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
  LogCapture log;
  // The setter returns true at once, and reads see the pending values while the file still holds
  // the old one.
  EXPECT_TRUE(prefs_.SetString(kSettingsSection, kStartUrl, "https://one/"));
  EXPECT_TRUE(prefs_.SetInt(kSettingsSection, kDevToolsPort, 9333));
  std::string url;
  int port = 0;
  EXPECT_TRUE(prefs_.GetString(kSettingsSection, kStartUrl, &url, ""));
  EXPECT_TRUE(prefs_.GetInt(kSettingsSection, kDevToolsPort, &port, 0));
  EXPECT_EQ(url, "https://one/");
  EXPECT_EQ(port, 9333);
  EXPECT_EQ(ParseJson(ReadText(file_)), ParseJson(R"({"Settings": {"url": {"string": "https://before/"}}})"));
  // One warning covers both deferred changes.
  EXPECT_EQ(log.Entries(), (std::vector<LogCapture::Entry>{
                               {'W', "Preference file " + file_ +
                                         " is locked by another process; the change is written once the lock is free"}}));
  // Closing the descriptor releases the lock. The pending write then happens on its own, so the
  // test polls for up to 20 s.
  close(lockFd);
  const Json::Value expected =
      ParseJson(R"({"Settings": {"url": {"string": "https://one/"}, "devtools-port": {"dword": 9333}}})");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ParseJson(ReadText(file_)) != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ParseJson(ReadText(file_)), expected);
}

TEST_F(PreferenceManagerTest, ConcurrentWritersInTwoProcessesAndTwoThreadsKeepEveryValue) {
  constexpr int kWrites = 40;
  // Each writer uses its own instance, so only the file and its lock coordinate them.
  auto writeAll = [this](const std::string& prefix) {
    PreferenceManager prefs(file_);
    bool ok = true;
    // ok comes last in the && so that every SetInt still runs after a failure.
    for (int i = 0; i < kWrites; ++i) ok = prefs.SetInt("Race", prefix + std::to_string(i), i) && ok;
    return ok;
  };
  std::vector<pid_t> children;
  // Two forked children and two threads give four writers and 4 × 40 = 160 keys. A lost
  // read-modify-write would drop some of them.
  for (const char* prefix : {"a", "b"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(60);  // a hung child ends itself, so the wait below ends too
      _exit(writeAll(prefix) ? 0 : 1);
    }
    children.push_back(pid);
  }
  bool threadOk[2] = {false, false};
  std::thread first([&] { threadOk[0] = writeAll("c"); });
  std::thread second([&] { threadOk[1] = writeAll("d"); });
  first.join();
  second.join();
  EXPECT_TRUE(threadOk[0] && threadOk[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Every key of every writer must be present with its value.
  for (const char* prefix : {"a", "b", "c", "d"}) {
    for (int i = 0; i < kWrites; ++i) {
      int value = -1;
      EXPECT_TRUE(prefs_.GetInt("Race", prefix + std::to_string(i), &value, -1)) << prefix << i;
      EXPECT_EQ(value, i);
    }
  }
}

TEST_F(PreferenceManagerTest, WriteThroughASymbolicLinkKeepsTheLink) {
  const std::string real = temp_.path() + "/dotfiles/preferences.json";
  WriteText(real, R"({"Settings": {"url": {"string": "https://x/"}}})");
  fs::create_directories(folder_);
  // The preference path is a link into another folder.
  fs::create_symlink(real, file_);
  ASSERT_TRUE(prefs_.SetBool(kSettingsSection, kVerboseLogging, true));
  // The write updates the link's target and keeps the link, merging the new value into the
  // existing data.
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(ParseJson(ReadText(real)),
            ParseJson(R"({"Settings": {"url": {"string": "https://x/"}, "verbose-logging": {"dword": 1}}})"));
}

TEST(PreferenceFilePathTest, FollowsXdgConfigHomeElseHome) {
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/Vexmoor/Studio/preferences.json"},
      {"/x/cfg/", "/home/u", "/x/cfg/Vexmoor/Studio/preferences.json"},
      {nullptr, "/home/u", "/home/u/.config/Vexmoor/Studio/preferences.json"},
      {"", "/home/u", "/home/u/.config/Vexmoor/Studio/preferences.json"},
      {"relative/cfg", "/home/u", "/home/u/.config/Vexmoor/Studio/preferences.json"},
  };
  // The environment is saved here and restored after the loop, so later tests see it unchanged.
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  std::optional<std::string> xdgBefore = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
  std::optional<std::string> homeBefore = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg) {
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    setenv("HOME", c.home, 1);
    // The static path and a default-built instance follow the same rules. A trailing slash is
    // dropped, and an unset, empty or relative XDG_CONFIG_HOME falls back to HOME plus .config.
    EXPECT_EQ(PreferenceManager::DefaultFilePath(), c.expected);
    EXPECT_EQ(PreferenceManager().FilePath(), c.expected);
  }
  if (xdgBefore) setenv("XDG_CONFIG_HOME", xdgBefore->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (homeBefore) setenv("HOME", homeBefore->c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::preferences
