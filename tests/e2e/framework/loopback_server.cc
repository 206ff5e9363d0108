#include "tests/e2e/framework/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorl_authoring_tool_shell::e2e {

LoopbackServer::LoopbackServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

void LoopbackServer::Serve(const std::string& path, Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<std::string> LoopbackServer::asked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_;
}

void LoopbackServer::Run() {
  while (!stop_) {
    pollfd wait{listener_, POLLIN, 0};
    // The short timeout is what lets the loop check stop_ about every 100 ms while no client
    // connects.
    if (poll(&wait, 1, 100) <= 0) continue;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // The request head, read with a deadline of its own.
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head or until 64 KiB arrive. Each read waits at
    // most 5 s, so a silent client cannot hold the thread forever.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      pollfd readable{connection, POLLIN, 0};
      if (poll(&readable, 1, 5000) <= 0) break;
      ssize_t got = read(connection, buffer, sizeof(buffer));
      if (got <= 0) break;
      head.append(buffer, static_cast<size_t>(got));
    }
    size_t start = head.find(' ');
    size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
    // The path is the text between the first two spaces, for example "GET /auth?x HTTP/1.1" gives
    // "/auth?x". A head with fewer than two spaces gives an empty path.
    std::string path = end == std::string::npos ? std::string() : head.substr(start + 1, end - start - 1);
    Answer answer{"404 Not Found", "", "not here"};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The path is recorded with its query, but the lookup drops it, so "/page.html?popup" is
      // answered from "/page.html".
      asked_.push_back(path);
      auto it = answers_.find(path.substr(0, path.find('?')));
      if (it != answers_.end()) answer = it->second;
    }
    // Content-Type text/html is always sent. Extra headers come before Content-Length, and
    // Connection: close matches closing the socket after the write.
    std::string reply = "HTTP/1.0 " + answer.status_line + "\r\nContent-Type: text/html\r\n" +
                        answer.headers + "Content-Length: " + std::to_string(answer.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + answer.body;
    size_t sent = 0;
    while (sent < reply.size()) {
      ssize_t put = write(connection, reply.data() + sent, reply.size() - sent);
      if (put <= 0) break;
      sent += static_cast<size_t>(put);
    }
    close(connection);
  }
}

}  // namespace quorl_authoring_tool_shell::e2e
