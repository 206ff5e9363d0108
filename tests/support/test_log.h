// Test helper: runs the process's main logger into a folder for the lifetime
// of the object and returns the lines written so far, without their prefix.
#ifndef QUORL_TESTS_SUPPORT_TEST_LOG_H_
#define QUORL_TESTS_SUPPORT_TEST_LOG_H_

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "shell/core/logging.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::testing {

class TestLog {
 public:
  // One logged line: severity letter ('I', 'W', 'E', 'F') and message text.
  struct Line {
    char severity;
    std::string text;
    bool operator==(const Line&) const = default;
    friend void PrintTo(const Line& line, std::ostream* out) { *out << line.severity << " \"" << line.text << "\""; }
  };

  explicit TestLog(const std::string& folder, int minimumSeverity = core::LOG_INFO) : folder_(folder) {
    core::InitLoggingWithOptions("browser", minimumSeverity, 1 << 22, folder);
  }
  ~TestLog() { core::ShutdownLogging(); }
  TestLog(const TestLog&) = delete;
  TestLog& operator=(const TestLog&) = delete;

  std::vector<Line> Lines() const {
    core::FlushLog();
    std::ifstream in(folder_ + "/browser.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
    std::vector<Line> lines;
    std::string utf8 = core::ToUtf8(text);
    std::size_t start = 0;
    while (start < utf8.size()) {
      std::size_t end = utf8.find('\n', start);
      if (end == std::string::npos) end = utf8.size();
      std::string line = utf8.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t prefixEnd = line.find("] ");
      // The logger's own "Session start" line is not part of what a test checks.
      if (!line.empty() && prefixEnd != std::string::npos && line.compare(prefixEnd + 2, 13, "Session start") != 0) {
        lines.push_back({line[0], line.substr(prefixEnd + 2)});
      }
      start = end + 1;
    }
    return lines;
  }

 private:
  std::string folder_;
};

}  // namespace quorl_authoring_tool_shell::testing

#endif  // QUORL_TESTS_SUPPORT_TEST_LOG_H_
