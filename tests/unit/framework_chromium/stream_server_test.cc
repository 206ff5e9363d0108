#include "shell/framework/chromium/stream_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/log_capture.h"

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

class TextStream : public StreamServer::Stream {
 public:
  void Serve(StreamServer::Claim claim) override {
    StreamServer::WriteAll(claim.fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    served++;
  }
  void Abandon() override { abandoned++; }
  std::atomic<int> served{0};
  std::atomic<int> abandoned{0};
};

// A connected client socket, or -1.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closes |fd| (end of stream or reset) within |deadline|.
bool ClosedByServer(int fd, std::chrono::milliseconds deadline) {
  char byte;
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(deadline.count())) <= 0) return false;
  return recv(fd, &byte, 1, 0) <= 0;
}

// Sends |request| to the server and returns everything it answers (deadline 10 s).
std::string Ask(int port, const std::string& request) {
  int fd = Connect(port);
  if (fd < 0) return "connect failed";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

std::string PathOf(const std::string& url) { return url.substr(url.find('/', 8)); }

TEST(StreamServerTest, StreamIsServedOnceAtItsSecretPathAndNothingElse) {
  StreamServer server;
  ASSERT_TRUE(server.Start());
  auto stream = std::make_shared<TextStream>();
  std::string token;
  std::string url = server.Register(stream, &token);
  ASSERT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(server.port()) + "/", 0), 0u);
  const std::string path = PathOf(url);
  const std::string secret = path.substr(1, path.rfind('/') - 1);
  ASSERT_EQ(secret.size(), 32u);
  ASSERT_EQ(token.size(), 32u);

  const std::string refused = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const struct {
    const char* what;
    std::string request;
  } probes[] = {
      {"root", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"right secret, wrong token", "GET /" + secret + "/" + std::string(32, 'a') + " HTTP/1.1\r\n\r\n"},
      {"right token, wrong secret", "GET /" + std::string(32, 'b') + "/" + token + " HTTP/1.1\r\n\r\n"},
      {"other method", "POST " + path + " HTTP/1.1\r\n\r\n"},
      {"not http", "hello\r\n\r\n"},
  };
  for (const auto& probe : probes) EXPECT_EQ(Ask(server.port(), probe.request), refused) << probe.what;
  EXPECT_EQ(stream->served, 0);

  std::string answer = Ask(server.port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(answer.find("\r\n\r\nhello"), std::string::npos) << answer;
  EXPECT_EQ(stream->served, 1);
  // One fetch per stream: the same path is refused afterwards.
  EXPECT_EQ(Ask(server.port(), "GET " + path + " HTTP/1.1\r\n\r\n"), refused);
  server.Stop();
  EXPECT_EQ(stream->abandoned, 0);
}

TEST(StreamServerTest, UnclaimedStreamsAreAbandonedWhenWithdrawnOrStopped) {
  StreamServer server;
  ASSERT_TRUE(server.Start());
  auto withdrawn = std::make_shared<TextStream>();
  auto left = std::make_shared<TextStream>();
  std::string token;
  ASSERT_FALSE(server.Register(withdrawn, &token).empty());
  EXPECT_TRUE(server.Withdraw(token));
  EXPECT_FALSE(server.Withdraw(token));
  EXPECT_EQ(withdrawn->abandoned, 1);
  ASSERT_FALSE(server.Register(left, nullptr).empty());
  server.Stop();
  EXPECT_EQ(left->abandoned, 1);
  EXPECT_TRUE(server.Register(std::make_shared<TextStream>(), nullptr).empty());
}

// A local process holding many idle connections neither stops the server from
// answering a real request nor makes it keep more than its cap of them.
TEST(StreamServerTest, IdleConnectionsAreCappedAndDroppedAtTheirDeadline) {
  StreamServer server(StreamServer::Limits{8, 500});
  ASSERT_TRUE(server.Start());
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    int fd = Connect(server.port());
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  auto stream = std::make_shared<TextStream>();
  std::string path = PathOf(server.Register(stream, nullptr));
  EXPECT_NE(Ask(server.port(), "GET " + path + " HTTP/1.1\r\n\r\n").find("hello"), std::string::npos);
  EXPECT_LE(server.pending_connections(), 8);
  // Every idle connection is closed by the server: the first ones to make
  // room, the rest at their deadline.
  for (int fd : idle) {
    EXPECT_TRUE(ClosedByServer(fd, std::chrono::seconds(10)));
    close(fd);
  }
  EXPECT_EQ(server.pending_connections(), 0);
}

// Restores the descriptor limit when the test ends.
class ScopedDescriptorLimit {
 public:
  explicit ScopedDescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~ScopedDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// With every descriptor of the process taken, accepting fails; once some are
// free again the server answers as before.
TEST(StreamServerTest, KeepsServingAfterRunningOutOfDescriptors) {
  test_support::LogCapture log;
  ASSERT_TRUE(log.started());
  const std::string warning = "Stream server cannot accept connections for now (Too many open files); it keeps trying";
  auto warnings = [&] {
    const std::vector<std::string> messages = log.Messages();
    return std::count(messages.begin(), messages.end(), warning);
  };
  StreamServer server(StreamServer::Limits{1000, 60000});
  ASSERT_TRUE(server.Start());
  std::vector<int> clients;
  {
    int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    ScopedDescriptorLimit limit(static_cast<rlim_t>(probe) + 40);
    ASSERT_TRUE(limit.ok());
    for (int i = 0; i < 200; ++i) {
      int fd = Connect(server.port());
      if (fd < 0) break;
      clients.push_back(fd);
    }
    ASSERT_LT(clients.size(), 200u) << "the lowered limit was never reached";
    // Every descriptor is taken. One more connection takes the only one freed
    // here, so the server meets the limit when it accepts it.
    // The server's own accept may take the freed descriptor first; then another
    // one is freed, until this side's connection gets one.
    int last = -1;
    while (last < 0 && !clients.empty()) {
      close(clients.back());
      clients.pop_back();
      last = Connect(server.port());
    }
    ASSERT_GE(last, 0);
    clients.push_back(last);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.accept_shortages() < 1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(server.accept_shortages(), 1);
    for (int fd : clients) close(fd);
    clients.clear();
  }
  auto stream = std::make_shared<TextStream>();
  std::string path = PathOf(server.Register(stream, nullptr));
  EXPECT_NE(Ask(server.port(), "GET " + path + " HTTP/1.1\r\n\r\n").find("hello"), std::string::npos);
  EXPECT_EQ(stream->served, 1);
  EXPECT_EQ(warnings(), 1) << "one line per shortage, not one per attempt";
}

// The method a stream was registered for is part of its address; the request
// head and the body bytes read with it reach the stream.
TEST(StreamServerTest, ClaimCarriesMethodHeadAndEarlyBody) {
  struct RecordingStream : StreamServer::Stream {
    void Serve(StreamServer::Claim claim) override {
      got = claim;
      StreamServer::WriteAll(claim.fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    }
    void Abandon() override {}
    StreamServer::Claim got;
  };
  StreamServer server;
  ASSERT_TRUE(server.Start());
  auto stream = std::make_shared<RecordingStream>();
  std::string path = PathOf(server.Register(stream, nullptr, "POST"));
  EXPECT_EQ(Ask(server.port(), "GET " + path + " HTTP/1.1\r\n\r\n").find("404"), 9u);
  const std::string head = "POST " + path + " HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  EXPECT_NE(Ask(server.port(), head + "ab").find("204"), std::string::npos);
  EXPECT_EQ(stream->got.method, "POST");
  EXPECT_EQ(stream->got.head, head);
  EXPECT_EQ(stream->got.early_body, "ab");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
