// A loopback HTTP server that only this shell can use: response bodies too
// long to pass through the protocol pipe, and request bodies Chromium did not
// hand over inline.
//
// It listens on 127.0.0.1 at a port the system picks. Every stream is reachable
// once, at a path made of a random secret of the server and a random token of
// the stream, with the method it was registered for; any other request is
// refused. One event thread accepts connections and reads request heads
// without a thread per connection; at most |max_pending| connections may wait
// for their head (the oldest is dropped for a new one), and a connection that
// has not sent a complete head within |head_deadline_ms| is closed. Accepting
// goes on after transient failures: after a descriptor shortage waiting
// connections give their descriptors back and fewer may wait for a while
// (the rest of the program keeps descriptors to work with); when nothing can
// be given back, accepting pauses briefly. A claimed stream is served on a thread of its own, which writes the
// response as the source produces it, so no body is ever held whole in memory.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_STREAM_SERVER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_STREAM_SERVER_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace quorl_authoring_tool_shell::framework::chromium {

class StreamServer {
 public:
  struct Limits {
    int max_pending = 64;
    int head_deadline_ms = 2000;
  };

  // A request that claimed a stream.
  struct Claim {
    int fd = -1;
    std::string method;
    std::string head;        // request line and headers, with the blank line
    std::string early_body;  // bytes of the body read together with the head
  };

  class Stream {
   public:
    virtual ~Stream() = default;
    // Answers the request on |claim.fd| (blocking, on the stream's own thread).
    virtual void Serve(Claim claim) = 0;
    // Nobody fetched the stream before it was withdrawn or the server stopped.
    virtual void Abandon() = 0;
  };

  StreamServer() = default;
  explicit StreamServer(Limits limits) : limits_(limits) {}
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  bool Start();
  // Refuses new connections, ends open ones and abandons unclaimed streams.
  void Stop();
  int port() const { return port_; }

  // Returns the URL under which |stream| can be fetched once with |method|,
  // or "" when stopped.
  std::string Register(std::shared_ptr<Stream> stream, std::string* token,
                       const std::string& method = "GET");
  // Withdraws an unclaimed stream; true when it was still waiting (its Abandon
  // is then called).
  bool Withdraw(const std::string& token);

  // Connections waiting for their request head, and accepts that failed for
  // a shortage so far (for tests and diagnostics).
  int pending_connections() const;
  int accept_shortages() const { return accept_shortages_; }

  // Writes everything; false when the peer went away.
  static bool WriteAll(int fd, std::string_view data);

 private:
  struct Pending {
    std::chrono::steady_clock::time_point accepted;
    std::string head;
  };
  struct Registered {
    std::shared_ptr<Stream> stream;
    std::string method;
  };

  void EventLoop();
  void AcceptAll();
  void ReadHead(int fd);
  // Closes |fd| and forgets it (event thread).
  void Drop(int fd);
  void DropExpired();
  void DropOldest();
  void Dispatch(int fd, Pending pending);
  void ServeClaim(std::shared_ptr<Stream> stream, Claim claim);

  const Limits limits_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  int port_ = 0;
  std::string secret_;
  std::thread event_thread_;
  // Event thread only.
  std::map<int, Pending> pending_;
  using Clock = std::chrono::steady_clock;
  Clock::time_point accept_paused_until_;
  Clock::time_point last_shortage_log_;
  int reduced_cap_ = 0;
  Clock::time_point reduced_until_;
  std::atomic<int> accept_shortages_{0};

  mutable std::mutex mutex_;
  std::condition_variable serving_done_;
  bool stopping_ = false;
  int pending_count_ = 0;
  std::set<int> serving_fds_;
  std::map<std::string, Registered> streams_;  // token -> stream
};

// 32 hex digits from the system's random source.
std::string RandomToken();

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_STREAM_SERVER_H_
