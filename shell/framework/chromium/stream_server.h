// A loopback HTTP server that only this shell can use, for response bodies too
// long to pass through the protocol pipe.
//
// It listens on 127.0.0.1 at a port the system picks. Every stream is reachable
// once, at a path made of a random secret of the server and a random token of
// the stream; any other request is refused. Each connection has its own thread,
// which writes the response as the source produces it, so no body is ever held
// whole in memory.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_STREAM_SERVER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_STREAM_SERVER_H_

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
  class Stream {
   public:
    virtual ~Stream() = default;
    // Writes the whole HTTP response to |fd| (blocking, on the connection's thread).
    virtual void Serve(int fd) = 0;
    // Nobody fetched the stream before it was withdrawn or the server stopped.
    virtual void Abandon() = 0;
  };

  StreamServer() = default;
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  bool Start();
  // Refuses new connections, ends open ones and abandons unclaimed streams.
  void Stop();
  int port() const { return port_; }

  // Returns the URL under which |stream| can be fetched once, or "" when stopped.
  std::string Register(std::shared_ptr<Stream> stream, std::string* token);
  // Withdraws an unclaimed stream; true when it was still waiting (its Abandon
  // is then called).
  bool Withdraw(const std::string& token);

  // Writes everything; false when the peer went away.
  static bool WriteAll(int fd, std::string_view data);

 private:
  void AcceptLoop();
  void ServeConnection(int fd);

  int listen_fd_ = -1;
  int port_ = 0;
  std::string secret_;
  std::thread accept_thread_;
  std::mutex mutex_;
  std::condition_variable connections_done_;
  bool stopping_ = false;
  int active_connections_ = 0;
  std::set<int> open_fds_;
  std::map<std::string, std::shared_ptr<Stream>> streams_;  // token -> stream
};

// 32 hex digits from the system's random source.
std::string RandomToken();

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_STREAM_SERVER_H_
