// Shared pieces of the file I/O tests: a sandbox that every test process runs
// in (HOME, XDG folders and TMPDIR point into it), small
// file helpers, a file I/O manager with a settable clock and inline tasks, and
// a loopback HTTP server.
#ifndef QUORL_TESTS_UNIT_FILE_IO_FILE_IO_TEST_SUPPORT_H_
#define QUORL_TESTS_UNIT_FILE_IO_FILE_IO_TEST_SUPPORT_H_

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/framework/ref_counted.h"
#include "shell/linux/file_io_manager.h"
#include "tests/support/log_capture.h"

namespace quorl_authoring_tool_shell::testing_support {

// The process's sandbox folder (absolute, no trailing "/").
const std::string& SandboxFolder();

// A fresh folder inside the sandbox, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);  // lstat: links count, even dangling
mode_t PermissionBits(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> ListNames(const std::string& folder);
// Random bytes of the given length (fixed seed per call site value).
std::string RandomBytes(size_t length, unsigned seed);
// Runs a shell command with a deadline (seconds); returns its exit status.
int RunCommand(const std::string& command, int deadlineSeconds = 60);

using test_support::LogCapture;
// True when the capture holds a line of the severity letter ('E', 'I', ...)
// whose message is text.
bool HasEntry(const LogCapture& log, char severity, const std::string& text);

// A FileIOManager whose clock the test may set and whose tasks run at once on
// the posting thread (the thread id of every post is recorded).
class TestFileIOManager : public FileIOManager {
 public:
  std::function<int64_t()> clock;
  std::atomic<int> lastPostedThread{-1};

  int64_t GetClockMilliseconds() override { return clock ? clock() : FileIOManager::GetClockMilliseconds(); }
  bool PostTask(int threadId, std::function<void()> task) override {
    lastPostedThread = threadId;
    task();
    return true;
  }
  // Ends downloads while this object's overrides still exist.
  ~TestFileIOManager() override { StopDownloads(); }
};

using ManagerPtr = framework::RefPtr<TestFileIOManager>;
inline ManagerPtr MakeManager() { return ManagerPtr(new TestFileIOManager()); }

// Answers every HTTP request on 127.0.0.1 with one fixed response and keeps
// the request heads it received.
class LoopbackHttpServer {
 public:
  LoopbackHttpServer(int status, std::string body);
  ~LoopbackHttpServer();
  int port() const { return port_; }
  // Waits (up to the deadline) for the n-th request head; empty on time-out.
  std::string RequestHead(size_t index, int deadlineMs = 20000);
  size_t RequestCount();

 private:
  void Serve();

  int status_;
  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::string> heads_;
  std::thread thread_;
};

// Collects the one completion of ReadDataFromURL.
struct DownloadResult {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool success = false;
  bool nullData = false;
  std::string data;

  static void Callback(bool success, const char* data, size_t length, void* self);
  // Waits up to the deadline; false on time-out.
  bool Wait(int deadlineMs = 60000);
};

}  // namespace quorl_authoring_tool_shell::testing_support

#endif  // QUORL_TESTS_UNIT_FILE_IO_FILE_IO_TEST_SUPPORT_H_
