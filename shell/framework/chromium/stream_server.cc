#include "shell/framework/chromium/stream_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

using Clock = std::chrono::steady_clock;

// The check runs after each appended recv of up to 4096 bytes, so a head without a blank line can
// reach this size plus 4096 before it is refused and dropped.
constexpr size_t kMaxRequestHead = 16384;
// Pause before accepting again after a shortage nothing could relieve.
constexpr auto kAcceptBackOff = std::chrono::milliseconds(100);
// After a descriptor shortage fewer connections may wait, for a while, so that
// the rest of the program (files, pipes) keeps descriptors to work with.
constexpr int kShortageHeadroom = 16;
// Floor for the reduced cap. With 10 connections waiting at a shortage, max(4, 10 - 16) gives a
// cap of 4.
constexpr int kShortageMinimumPending = 4;
// Each new shortage sets reduced_until_ again, so the lower cap lasts this long after the most
// recent one.
constexpr auto kShortageMemory = std::chrono::seconds(10);
// At most one line about shortages in this time.
constexpr auto kShortageLogInterval = std::chrono::seconds(60);

// Every rejected connection gets these same bytes, whether its head was too long, malformed, or
// named an unknown secret, token or method.
const char kRefusal[] =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Out of descriptors or memory. Only these errors make AcceptAll close waiting connections; any
// other accept error goes straight to the pause.
bool IsShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS;
}

// duration_cast truncates, so the +1 keeps epoll from waking just before the deadline and looping
// without work. The clamp gives 0 for a deadline already passed and caps the wait at 60 s.
int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
}

}  // namespace

// Reads 16 bytes with getrandom, retrying on EINTR and continuing after short reads. Each byte
// becomes two lowercase hex digits, high nibble first, so 0xA7 gives "a7". Any other error returns
// "", which Start and Register treat as failure.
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

// On any failure, every descriptor opened so far is closed and set back to -1, so Stop and later
// calls see a stopped server. The event thread starts only on success.
bool StreamServer::Start() {
  secret_ = RandomToken();
  if (secret_.empty() || listen_fd_ >= 0) return false;
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname below writes the chosen port back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event listen_event{};
  listen_event.events = EPOLLIN;
  listen_event.data.fd = listen_fd_;
  epoll_event wake_event{};
  wake_event.events = EPOLLIN;
  wake_event.data.fd = wake_fd_;
  // The || chain stops at the first failing call, so nothing after a failure is tried.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 128) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || epoll_fd_ < 0 ||
      wake_fd_ < 0 || epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &listen_event) != 0 ||
      epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake_event) != 0) {
    QLOG(ERROR) << "Stream server could not listen: " << strerror(errno);
    for (int* fd : {&listen_fd_, &epoll_fd_, &wake_fd_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return false;
  }
  port_ = ntohs(addr.sin_port);
  // The thread starts only after the descriptors, secret_ and port_ are set, and EventLoop reads
  // them without the lock.
  event_thread_ = std::thread([this] { EventLoop(); });
  return true;
}

// The order of steps matters. Setting stopping_ and taking streams_ under the lock makes Register
// and Dispatch refuse new work. Joining the event thread stops new serving threads from starting.
// The descriptors are closed, and Abandon called, only after every serving thread has ended.
void StreamServer::Stop() {
  std::map<std::string, Registered> unclaimed;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A server that was never started, or was already stopped, returns here, so the destructor's
    // call after an explicit Stop does nothing.
    if (listen_fd_ < 0) return;
    stopping_ = true;
    unclaimed.swap(streams_);
  }
  uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
  if (event_thread_.joinable()) event_thread_.join();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Serving threads end once their socket is shut down; a source that never
    // answers is bounded by the stream's own deadline.
    for (int fd : serving_fds_) shutdown(fd, SHUT_RDWR);
    // ServeClaim and a failed Dispatch erase their fd and notify serving_done_, and this wait ends
    // when the set is empty.
    serving_done_.wait(lock, [this] { return serving_fds_.empty(); });
  }
  for (int* fd : {&listen_fd_, &epoll_fd_, &wake_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // Abandon runs without mutex_ held, on streams that no connection claimed.
  for (auto& [token, entry] : unclaimed) entry.stream->Abandon();
}

std::string StreamServer::Register(std::shared_ptr<Stream> stream, std::string* token,
                                   const std::string& method) {
  std::string t = RandomToken();
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || listen_fd_ < 0 || t.empty()) return std::string();
  streams_[t] = Registered{std::move(stream), method};
  if (token) *token = t;
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + secret_ + "/" + t;
}

// Stop's swap, Dispatch and this function each remove a registration from streams_ under the lock.
// Whichever of them finds the entry takes it, so false here means Dispatch or Stop took it first.
// Abandon runs after the lock is released.
bool StreamServer::Withdraw(const std::string& token) {
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streams_.find(token);
    if (it == streams_.end()) return false;
    stream = std::move(it->second.stream);
    streams_.erase(it);
  }
  stream->Abandon();
  return true;
}

// pending_ belongs to the event thread, so this count is copied under mutex_ each time pending_
// changes, for readers on other threads.
int StreamServer::pending_connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_count_;
}

// Loops over partial sends. MSG_NOSIGNAL makes a closed peer fail with an error (false) instead of
// raising SIGPIPE. Dispatch makes serving sockets blocking, so a send waits instead of failing
// with EAGAIN.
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

// The timeout is the earliest of every head deadline and the end of an accept pause, or -1 when
// neither exists. With a 2000 ms deadline, a connection accepted 1500 ms ago gives about 501 ms.
void StreamServer::EventLoop() {
  epoll_event events[64];
  for (;;) {
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [fd, pending] : pending_)
      next = std::min(next, pending.accepted + std::chrono::milliseconds(limits_.head_deadline_ms));
    if (accept_paused_until_ != Clock::time_point()) next = std::min(next, accept_paused_until_);
    int timeout = next == Clock::time_point::max() ? -1 : MillisecondsUntil(next);
    int n = epoll_wait(epoll_fd_, events, 64, timeout);
    // On EINTR n is negative, so the loop below does nothing and expired heads are still dropped.
    if (n < 0 && errno != EINTR) {
      QLOG(ERROR) << "Stream server stopped waiting: " << strerror(errno);
      break;
    }
    bool stop = false;
    for (int i = 0; i < n; ++i) {
      int fd = events[i].data.fd;
      // Every event in the batch is handled before the loop ends on a stop signal.
      if (fd == wake_fd_)
        stop = true;
      else if (fd == listen_fd_)
        AcceptAll();
      else
        ReadHead(fd);
    }
    if (stop) break;
    // The pause is over. The listener is watched for EPOLLIN again, and connections that queued
    // during the pause are taken now.
    if (accept_paused_until_ != Clock::time_point() && Clock::now() >= accept_paused_until_) {
      accept_paused_until_ = Clock::time_point();
      epoll_event listen_event{};
      listen_event.events = EPOLLIN;
      listen_event.data.fd = listen_fd_;
      epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &listen_event);
      AcceptAll();
    }
    DropExpired();
  }
  while (!pending_.empty()) Drop(pending_.begin()->first);
}

// Accepts until the queue is empty (EAGAIN). On other errors it either frees descriptors and
// retries, or pauses the listener and returns.
void StreamServer::AcceptAll() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // ECONNABORTED means the client left before its connection was accepted, so the next one is
      // tried.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      const int error = errno;
      const auto now = Clock::now();
      // A zero time point means nothing has been logged yet.
      if (last_shortage_log_ == Clock::time_point() || now - last_shortage_log_ >= kShortageLogInterval) {
        last_shortage_log_ = now;
        QLOG(WARNING) << "Stream server cannot accept connections for now (" << strerror(error)
                      << "); it keeps trying";
      }
      if (IsShortage(error)) {
        ++accept_shortages_;
        // Waiting connections give their descriptors back, and fewer may
        // wait for a while; then the next connection is taken at once.
        const int before = static_cast<int>(pending_.size());
        // With 40 connections waiting, the cap becomes 24 and the 16 oldest are closed. Because
        // some were closed, accept is retried at once. With 10 waiting the cap is 4, six are
        // closed, and the retry follows as well. With 4 or fewer waiting nothing is closed, and
        // the code falls through to the pause.
        reduced_cap_ = std::max(kShortageMinimumPending, before - kShortageHeadroom);
        reduced_until_ = now + kShortageMemory;
        while (static_cast<int>(pending_.size()) > reduced_cap_) DropOldest();
        if (static_cast<int>(pending_.size()) < before) continue;
      }
      // Nothing to give back: stop watching the listener until the pause ends.
      epoll_event listen_event{};
      listen_event.events = 0;
      listen_event.data.fd = listen_fd_;
      // With events set to 0 the listener stays registered but reports nothing. EventLoop restores
      // EPOLLIN once accept_paused_until_ has passed.
      epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &listen_event);
      accept_paused_until_ = Clock::now() + kAcceptBackOff;
      return;
    }
    // While the reduced cap applies, at most reduced_cap_ connections wait; otherwise
    // limits_.max_pending applies.
    const int cap = Clock::now() < reduced_until_ ? reduced_cap_ : limits_.max_pending;
    // The oldest waiting connection makes room: a real client sends its
    // request at once, so it is rarely the one dropped.
    while (!pending_.empty() && static_cast<int>(pending_.size()) >= cap) DropOldest();
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    // A connection that epoll does not accept is closed before anything is read from it.
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      continue;
    }
    // The head deadline runs from this moment; DropExpired and EventLoop's timeout both measure
    // from accepted.
    pending_[fd] = Pending{Clock::now(), std::string()};
    std::lock_guard<std::mutex> lock(mutex_);
    pending_count_ = static_cast<int>(pending_.size());
  }
}

// The descriptor is removed from epoll before it is closed, while the number still refers to this
// socket.
void StreamServer::Drop(int fd) {
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  pending_.erase(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  pending_count_ = static_cast<int>(pending_.size());
}

void StreamServer::DropOldest() {
  auto oldest = std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
    return a.second.accepted < b.second.accepted;
  });
  if (oldest != pending_.end()) Drop(oldest->first);
}

void StreamServer::DropExpired() {
  const auto now = Clock::now();
  std::vector<int> expired;
  for (const auto& [fd, pending] : pending_) {
    if (now - pending.accepted >= std::chrono::milliseconds(limits_.head_deadline_ms)) expired.push_back(fd);
  }
  for (int fd : expired) Drop(fd);
}

// Reads until EAGAIN. recv returning 0 (client closed) or an error drops the connection. A
// complete head hands the connection to Dispatch; a head over the limit is refused.
void StreamServer::ReadHead(int fd) {
  auto it = pending_.find(fd);
  if (it == pending_.end()) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Drop(fd);
      return;
    }
    it->second.head.append(buffer, static_cast<size_t>(n));
    if (it->second.head.find("\r\n\r\n") != std::string::npos) {
      // The connection leaves pending_ and epoll before Dispatch, because Dispatch either closes
      // it or gives it to a serving thread that the event thread must no longer watch.
      Pending pending = std::move(it->second);
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
      pending_.erase(it);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_count_ = static_cast<int>(pending_.size());
      }
      Dispatch(fd, std::move(pending));
      return;
    }
    if (it->second.head.size() > kMaxRequestHead) {
      // MSG_DONTWAIT makes this a single non-blocking attempt; the connection is dropped whether
      // or not the refusal was sent.
      send(fd, kRefusal, sizeof kRefusal - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      Drop(fd);
      return;
    }
  }
}

void StreamServer::Dispatch(int fd, Pending pending) {
  // ReadHead found the marker, so head_end points just past it. Any bytes after it are the start
  // of the body and go to early_body.
  const size_t head_end = pending.head.find("\r\n\r\n") + 4;
  Claim claim;
  claim.fd = fd;
  claim.early_body = pending.head.substr(head_end);
  claim.head = pending.head.substr(0, head_end);
  // "<METHOD> /<secret>/<token> HTTP/1.1"
  const std::string& head = claim.head;
  const size_t line_end = head.find("\r\n");
  const size_t method_end = head.find(' ');
  std::shared_ptr<Stream> stream;
  // The method is whatever precedes the first space, and that space must lie on the request line.
  if (method_end != std::string::npos && method_end < line_end) {
    claim.method = head.substr(0, method_end);
    const std::string prefix = " /" + secret_ + "/";
    // For example "POST /<secret>/<token> HTTP/1.1" matches at the space after POST, and the token
    // runs up to the next space.
    if (head.compare(method_end, prefix.size(), prefix) == 0) {
      const size_t token_start = method_end + prefix.size();
      const size_t token_end = head.find(' ', token_start);
      if (token_end != std::string::npos && token_end < line_end &&
          head.compare(token_end, 6, " HTTP/") == 0) {
        std::string token = head.substr(token_start, token_end - token_start);
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = streams_.find(token);
        // The method must equal the one given at Register, so a stream registered for GET is
        // refused to a POST.
        if (!stopping_ && found != streams_.end() && found->second.method == claim.method) {
          stream = std::move(found->second.stream);
          streams_.erase(found);  // one fetch per stream
          // The fd joins serving_fds_ under the same lock that Stop uses to set stopping_. Either
          // Stop later shuts this socket down, or this check refuses the claim.
          serving_fds_.insert(fd);
        }
      }
    }
  }
  if (!stream) {
    send(fd, kRefusal, sizeof kRefusal - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
    return;
  }
  // The serving thread uses blocking I/O, so the O_NONBLOCK flag set by accept4 is cleared.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  try {
    std::thread([this, stream, claim = std::move(claim)]() mutable {
      ServeClaim(std::move(stream), std::move(claim));
    }).detach();
  } catch (const std::system_error& error) {
    QLOG(ERROR) << "Stream server cannot start a thread: " << error.what();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      serving_fds_.erase(fd);
      serving_done_.notify_all();
    }
    close(fd);
    stream->Abandon();
  }
}

// After Serve returns, SHUT_WR signals the end of the response to the client. Erasing and closing
// under mutex_ stop Stop from calling shutdown on a number that is already closed or reused.
void StreamServer::ServeClaim(std::shared_ptr<Stream> stream, Claim claim) {
  const int fd = claim.fd;
  stream->Serve(std::move(claim));
  stream.reset();
  shutdown(fd, SHUT_WR);
  std::lock_guard<std::mutex> lock(mutex_);
  serving_fds_.erase(fd);
  close(fd);
  serving_done_.notify_all();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
