/*
 * Builds the sandbox that every test process runs in, plus the helpers declared beside it. A
 * Google Test global environment creates one temporary folder before the first test, points HOME,
 * XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR into it, clears proxy variables, and deletes it after
 * the last test. TempFolder creates its folders inside that sandbox, so it relies on the
 * environment's SetUp having run. LoopbackHttpServer runs Serve on its own thread, which sends one
 * fixed response per connection and records each request head under a mutex; RequestHead waits on
 * a condition variable for those heads. DownloadResult hands a download callback's result to a
 * waiting test the same way.
 */
#include "tests/unit/file_io/file_io_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>


namespace quorl_authoring_tool_shell::testing_support {
namespace {

// Written only by SandboxEnvironment::SetUp and empty until then; SandboxFolder and TempFolder
// read it.
std::string g_sandbox;

// Every test process runs with its own HOME, XDG folders, TMPDIR and log.
class SandboxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // pointer to a literal.
    char pattern[] = "/tmp/file_io_test_XXXXXX";
    // A failed assertion returns from SetUp here, before g_sandbox or any variable is set.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_sandbox = pattern;
    for (const char* sub : {"/home", "/data", "/config", "/tmp"}) {
      std::filesystem::create_directories(g_sandbox + sub);
    }
    // The 1 makes setenv overwrite values inherited from the surrounding environment.
    setenv("HOME", (g_sandbox + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_sandbox + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_sandbox + "/config").c_str(), 1);
    setenv("TMPDIR", (g_sandbox + "/tmp").c_str(), 1);
    // Downloads in the tests never use a proxy from the surroundings.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
      unsetenv(name);
    }
  }
  void TearDown() override {
    std::error_code error;
    // The sandbox may hold read-only folders made by a test.
    for (auto it = std::filesystem::recursive_directory_iterator(g_sandbox, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(g_sandbox, error);
  }
};

// Initialising a namespace-scope constant registers the environment before main, so Google Test
// calls its SetUp before the first test and owns the object.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment());

}  // namespace

const std::string& SandboxFolder() { return g_sandbox; }

TempFolder::TempFolder() {
  std::string pattern = g_sandbox + "/work_XXXXXX";
  // mkdtemp needs a mutable, NUL-terminated buffer, which std::string's data does not provide
  // here, so the pattern is copied.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // On failure path_ stays empty; the destructor's error_code calls then just fail quietly.
  if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempFolder::~TempFolder() {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Same permission repair as the sandbox teardown, for tests that leave read-only folders.
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, error);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Missing parent folders are made first, so a test can write "full/inner.txt" without preparing
  // "full".
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from parsing as a function declaration; a file that cannot be
  // opened yields an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

mode_t PermissionBits(const std::string& path) {
  struct stat info{};
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; a
  // path stat cannot reach gives 0.
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::vector<std::string> ListNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code form turns a missing folder into an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the list comparable with a literal vector whatever order the folder yields.
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  // A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one generator
  // output.
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

int RunCommand(const std::string& command, int deadlineSeconds) {
  std::string full = "timeout " + std::to_string(deadlineSeconds) + " sh -c '" + command + "' >/dev/null 2>&1";
  int status = std::system(full.c_str());
  // -1 only when the shell did not exit normally; output is discarded, so only the status reaches
  // the caller.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasEntry(const LogCapture& log, char severity, const std::string& text) {
  for (const LogCapture::Entry& entry : log.Entries()) {
    // Both the severity letter and the whole message must match; a substring is not enough.
    if (entry.severity == severity && entry.text == text) return true;
  }
  return false;
}

LoopbackHttpServer::LoopbackHttpServer(int status, std::string body) : status_(status), body_(std::move(body)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Any failure leaves port_ at 0 and starts no thread; the destructor closes only descriptors
    // that were opened.
    return;
  }
  port_ = ntohs(address.sin_port);
  int pipeEnds[2];
  // The pipe lets the destructor wake Serve out of its endless poll; without it no thread is
  // started.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];
  // The thread starts last, so Serve sees every descriptor already set.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  if (wakeWrite_ >= 0) {
    char byte = 0;
    // The byte makes poll in Serve report the pipe, so Serve returns and the join below cannot
    // hang.
    [[maybe_unused]] ssize_t written = write(wakeWrite_, &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  // Closing only after the join keeps Serve from polling a closed descriptor.
  for (int fd : {listener_, wakeRead_, wakeWrite_}) {
    if (fd >= 0) close(fd);
  }
}

void LoopbackHttpServer::Serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // A negative timeout waits for a connection or the wake byte; an interrupted poll is simply
    // retried.
    if (poll(waits, 2, -1) < 0) continue;
    // The wake pipe is checked first, so a stop request wins over a waiting connection.
    if (waits[1].revents) return;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string head;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until the blank line that ends a request head, for at most 20 seconds; bytes that
    // arrive in the same reads, such as a body, stay in head.
    while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd in = {client, POLLIN, 0};
      // One-second polls let the deadline be checked again while the client is silent.
      if (poll(&in, 1, 1000) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(client, buffer, sizeof buffer);
      if (got <= 0) break;
      head.append(buffer, static_cast<size_t>(got));
    }
    std::string response = "HTTP/1.1 " + std::to_string(status_) + " Answer\r\nContent-Length: " +
                           std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    size_t sent = 0;
    while (sent < response.size()) {
      // MSG_NOSIGNAL makes a send to a client that already closed fail instead of raising SIGPIPE
      // in the test process.
      ssize_t written = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (written <= 0) break;
      sent += static_cast<size_t>(written);
    }
    close(client);
    {
      std::lock_guard<std::mutex> hold(lock_);
      // The head is recorded only after the response was sent and the socket closed; a client that
      // sent nothing still adds an empty head.
      heads_.push_back(head);
    }
    arrived_.notify_all();
  }
}

std::string LoopbackHttpServer::RequestHead(size_t index, int deadlineMs) {
  std::unique_lock<std::mutex> hold(lock_);
  // The predicate returns at once when the head is already there and ignores spurious wakeups;
  // index 0 is the first request.
  arrived_.wait_for(hold, std::chrono::milliseconds(deadlineMs), [&] { return heads_.size() > index; });
  return heads_.size() > index ? heads_[index] : std::string();
}

size_t LoopbackHttpServer::RequestCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return heads_.size();
}

void DownloadResult::Callback(bool success, const char* data, size_t length, void* self) {
  // self is the DownloadResult the test passed as user data.
  auto* result = static_cast<DownloadResult*>(self);
  {
    std::lock_guard<std::mutex> hold(result->lock);
    result->success = success;
    // nullData tells a null pointer apart from empty data, which both leave data empty.
    result->nullData = data == nullptr;
    // The bytes are copied, so the caller's buffer need not outlive the call.
    if (data) result->data.assign(data, length);
    result->finished = true;
  }
  // Every field is set under the lock before the notify, so Wait sees them all together.
  result->done.notify_all();
}

bool DownloadResult::Wait(int deadlineMs) {
  std::unique_lock<std::mutex> hold(lock);
  // The predicate also catches a callback that finished before Wait began.
  return done.wait_for(hold, std::chrono::milliseconds(deadlineMs), [this] { return finished; });
}

}  // namespace quorl_authoring_tool_shell::testing_support
