#include "shell/framework/chromium/stream_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

constexpr size_t kMaxRequestHead = 16384;
constexpr int kRequestHeadTimeoutMs = 10000;

const char kRefusal[] =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

std::string RandomToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string();
    }
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

StreamServer::~StreamServer() { Stop(); }

bool StreamServer::Start() {
  secret_ = RandomToken();
  if (secret_.empty()) return false;
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 64) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    QLOG(ERROR) << "Stream server could not listen: " << strerror(errno);
    close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  port_ = ntohs(addr.sin_port);
  accept_thread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void StreamServer::Stop() {
  std::map<std::string, std::shared_ptr<Stream>> unclaimed;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (listen_fd_ < 0 && !accept_thread_.joinable()) return;
    stopping_ = true;
    if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
    unclaimed.swap(streams_);
  }
  if (accept_thread_.joinable()) accept_thread_.join();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Connection threads end once their socket is shut down; a source that never
    // answers is bounded by the stream's own deadline.
    connections_done_.wait(lock, [this] { return active_connections_ == 0; });
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
  }
  for (auto& [token, stream] : unclaimed) stream->Abandon();
}

std::string StreamServer::Register(std::shared_ptr<Stream> stream, std::string* token) {
  std::string t = RandomToken();
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || listen_fd_ < 0 || t.empty()) return std::string();
  streams_[t] = std::move(stream);
  if (token) *token = t;
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + secret_ + "/" + t;
}

bool StreamServer::Withdraw(const std::string& token) {
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streams_.find(token);
    if (it == streams_.end()) return false;
    stream = std::move(it->second);
    streams_.erase(it);
  }
  stream->Abandon();
  return true;
}

bool StreamServer::WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void StreamServer::AcceptLoop() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      close(fd);
      return;
    }
    ++active_connections_;
    open_fds_.insert(fd);
    std::thread([this, fd] { ServeConnection(fd); }).detach();
  }
}

void StreamServer::ServeConnection(int fd) {
  std::string head;
  char buffer[4096];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestHeadTimeoutMs);
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) break;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  std::shared_ptr<Stream> stream;
  // "GET /<secret>/<token> HTTP/1.1"
  const std::string prefix = "GET /" + secret_ + "/";
  size_t line_end = head.find("\r\n");
  if (head.find("\r\n\r\n") != std::string::npos && head.compare(0, prefix.size(), prefix) == 0 &&
      line_end != std::string::npos) {
    size_t token_end = head.find(' ', prefix.size());
    if (token_end != std::string::npos && token_end < line_end) {
      std::string token = head.substr(prefix.size(), token_end - prefix.size());
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = streams_.find(token);
      if (it != streams_.end()) {
        stream = std::move(it->second);
        streams_.erase(it);  // one fetch per stream
      }
    }
  }
  if (stream) {
    stream->Serve(fd);
  } else {
    WriteAll(fd, kRefusal);
  }
  shutdown(fd, SHUT_WR);
  std::lock_guard<std::mutex> lock(mutex_);
  open_fds_.erase(fd);
  close(fd);
  if (--active_connections_ == 0) connections_done_.notify_all();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
