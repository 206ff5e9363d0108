#include "shell/framework/chromium/stream_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

class TextStream : public StreamServer::Stream {
 public:
  void Serve(int fd) override {
    StreamServer::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    served++;
  }
  void Abandon() override { abandoned++; }
  std::atomic<int> served{0};
  std::atomic<int> abandoned{0};
};

// Sends |request| to the server and returns everything it answers (deadline 10 s).
std::string Ask(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return "connect failed";
  }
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

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
