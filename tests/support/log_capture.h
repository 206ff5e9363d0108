// Points the process's main logger at a temporary folder for one test and reads
// back what reached the file.
//
//   LogCapture log;                       // all severities
//   DoSomething();
//   EXPECT_THAT(log.Messages(), Contains("Unable to open x"));
#ifndef QUORL_TESTS_SUPPORT_LOG_CAPTURE_H_
#define QUORL_TESTS_SUPPORT_LOG_CAPTURE_H_

#include <ostream>
#include <string>
#include <vector>

#include "shell/core/logging.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::test_support {

// Decodes a log file's bytes: an optional UTF-16LE byte-order mark, then UTF-16LE
// lines ended by CR LF. Returns the lines as UTF-8, without their line ends.
// `wellFormed` (optional) tells whether the bytes followed that form exactly.
std::vector<std::string> DecodeLogLines(const std::string& bytes, bool* wellFormed = nullptr);

// The text of a log line after its "<prefix>] ".
std::string MessageOf(const std::string& line);

class LogCapture {
 public:
  // One logged line: severity letter ('I', 'W', 'E', 'F') and message text.
  struct Entry {
    char severity;
    std::string text;
    bool operator==(const Entry&) const = default;
    friend void PrintTo(const Entry& entry, std::ostream* out) {
      *out << entry.severity << " \"" << entry.text << "\"";
    }
  };

  // Starts the main logger ("browser") in a temporary folder.
  explicit LogCapture(int minimumSeverity = core::LOG_INFO);
  // Shuts the main logger down.
  ~LogCapture();

  bool started() const { return started_; }
  std::string path() const { return folder_.Child("browser.log"); }
  // Every line in the file so far (the log is flushed first).
  std::vector<std::string> Lines() const;
  // The messages of those lines, without prefixes; "Session start Linux" left out.
  std::vector<std::string> Messages() const;
  // The same lines with their severity letters.
  std::vector<Entry> Entries() const;

 private:
  ScopedTempDir folder_;
  bool started_ = false;
};

}  // namespace quorl_authoring_tool_shell::test_support

#endif  // QUORL_TESTS_SUPPORT_LOG_CAPTURE_H_
