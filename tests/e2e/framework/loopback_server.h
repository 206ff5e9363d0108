// A small HTTP/1.0 server on 127.0.0.1 for end-to-end tests: an origin the
// shell does not trust. Answers each path from a table (unknown paths: 404),
// records the paths asked for, and closes each connection after the answer.
#ifndef QUORL_TESTS_E2E_FRAMEWORK_LOOPBACK_SERVER_H_
#define QUORL_TESTS_E2E_FRAMEWORK_LOOPBACK_SERVER_H_

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorl_authoring_tool_shell::e2e {

class LoopbackServer {
 public:
  struct Answer {
    std::string status_line = "200 OK";
    std::string headers;  // extra header lines, each ending in "\r\n"
    std::string body;
  };

  LoopbackServer();
  ~LoopbackServer();

  void Serve(const std::string& path, Answer answer);
  // "http://127.0.0.1:<port>"
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> asked() const;

 private:
  void Run();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> asked_;
  std::thread thread_;
};

}  // namespace quorl_authoring_tool_shell::e2e

#endif  // QUORL_TESTS_E2E_FRAMEWORK_LOOPBACK_SERVER_H_
