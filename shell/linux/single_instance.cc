/*
 * Provides the pieces of a single-instance start. It finds a per-user folder, takes an exclusive
 * flock without waiting, and opens a listening socket for the lock holder. A later launch sends an
 * encoded template record and a front request, then waits for a one-byte acknowledgement. The lock
 * must be held before CreateListeningSocket runs, because that call deletes any file at the socket
 * path. Every wait in SendToRunningInstance counts against one shared deadline.
 */
#include "shell/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "shell/linux/instance_message.h"
#include "shell/linux/platform_utils.h"

namespace quorl_authoring_tool_shell {

namespace {

// lstat is used instead of stat, so a symbolic link is refused; the directory must also have an
// absolute path and be owned by the calling user.
bool IsPrivateDirectory(const char* path) {
  struct stat info;
  return path != nullptr && path[0] == '/' && lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == getuid();
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // sun_path needs room for the terminating zero, so a path of exactly sizeof(sun_path) bytes is
  // refused; the memcpy below copies that zero too.
  if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // The result is clamped to 0 once the deadline has passed, so poll returns at once instead of
  // getting a negative timeout, which means wait forever.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool GetInstanceFolder(std::string* out) {
  if (out == nullptr) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsPrivateDirectory(runtime)) {
    // Trailing slashes are dropped but a lone "/" is kept, so callers can append "/name".
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    *out = folder;
    return true;
  }
  PlatformUtils utils;
  std::string folder;
  if (!utils.GetPrivateTempFolder(&folder)) return false;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  *out = folder;
  return true;
}

bool FileLock::TryAcquire(const std::string& path, bool* heldElsewhere) {
  Release();
  if (heldElsewhere) *heldElsewhere = false;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a lock held by another process fail with EWOULDBLOCK instead of blocking.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    if (heldElsewhere) *heldElsewhere = busy;
    // In that case the call returns true with *heldElsewhere set and keeps no descriptor; any
    // other flock error returns false.
    return busy;
  }
  fd_ = fd;
  return true;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

int CreateListeningSocket(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Only the holder of the instance lock gets here, so an existing socket file
  // is left over from an instance that ended without removing it.
  unlink(path.c_str());
  // chmod after bind limits the socket file to its owner; the backlog of 16 lets connections queue
  // until the event loop accepts them.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendToRunningInstance(const std::string& socketPath, const std::string& templatePath,
                           int timeoutMs) {
  sockaddr_un address;
  if (!FillAddress(socketPath, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // When connect fails because nothing listens, ok stays false, so the send and the wait are
  // skipped, but the socket is still closed below.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;

  std::string message;
  if (!templatePath.empty()) message = EncodeTemplateRecord(templatePath);
  message += EncodeFrontRequest();
  size_t sent = 0;
  while (ok && sent < message.size()) {
    pollfd waiter{fd, POLLOUT, 0};
    if (poll(&waiter, 1, RemainingMs(deadline)) <= 0) {
      ok = false;
      break;
    }
    // MSG_NOSIGNAL stops a peer that closed early from raising SIGPIPE; EINTR and EAGAIN loop back
    // to poll with the time that is left.
    const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EINTR && errno != EAGAIN) ok = false;
    if (n > 0) sent += static_cast<size_t>(n);
  }
  if (ok) {
    // The running instance answers once it has queued the template.
    ok = false;
    for (;;) {
      pollfd waiter{fd, POLLIN, 0};
      const int ready = poll(&waiter, 1, RemainingMs(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char answer = 0;
      const ssize_t n = recv(fd, &answer, 1, 0);
      if (n < 0 && errno == EINTR) continue;
      // Only one byte equal to kAcknowledgement counts; a closed connection (recv gives 0) or any
      // other byte gives false.
      ok = n == 1 && answer == kAcknowledgement;
      break;
    }
  }
  close(fd);
  return ok;
}

}  // namespace quorl_authoring_tool_shell
