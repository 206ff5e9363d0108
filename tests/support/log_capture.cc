/*
 * Turns the main logger's file into lines a test can check: DecodeLogLines converts the UTF-16LE
 * bytes to UTF-8 lines, and MessageOf strips each line's prefix. LogCapture starts the logger in
 * its own temporary folder when built and shuts it down when destroyed, so it must exist before
 * the code under test logs. Each query flushes the log and rereads the whole file.
 */
#include "tests/support/log_capture.h"

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::test_support {

std::vector<std::string> DecodeLogLines(const std::string& bytes, bool* wellFormed) {
  // An odd byte count is malformed; the loop below drops the last byte.
  bool ok = bytes.size() % 2 == 0;
  std::u16string text;
  size_t start = (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') ? 2 : 0;
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    // Low byte first: the bytes 41 00 give u'A'.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find(u"\r\n", begin);
    if (end == std::u16string::npos) {
      ok = false;  // a last line without its line end
      lines.push_back(core::ToUtf8(text.substr(begin)));
      break;
    }
    const std::u16string line = text.substr(begin, end - begin);
    if (line.find(u'\n') != std::u16string::npos) ok = false;  // a bare line feed
    lines.push_back(core::ToUtf8(line));
    begin = end + 2;
  }
  if (wellFormed) *wellFormed = ok;
  return lines;
}

// For "I 12:00] hi" this gives "hi"; a line without "] " comes back whole.
std::string MessageOf(const std::string& line) {
  const size_t end = line.find("] ");
  return end == std::string::npos ? line : line.substr(end + 2);
}

LogCapture::LogCapture(int minimumSeverity) {
  started_ = core::InitLoggingWithOptions("browser", minimumSeverity, core::kDefaultMaximumLogSize,
                                          folder_.path());
}

LogCapture::~LogCapture() {
  core::ShutdownLogging();
}

std::vector<std::string> LogCapture::Lines() const {
  core::FlushLog();
  return DecodeLogLines(ReadFile(path()));
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> messages;
  for (const std::string& line : Lines()) {
    std::string message = MessageOf(line);
    if (message != "Session start Linux") messages.push_back(std::move(message));
  }
  return messages;
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
  std::vector<Entry> entries;
  for (const std::string& line : Lines()) {
    std::string message = MessageOf(line);
    // Empty lines are skipped, since line[0] would not exist.
    if (!line.empty() && message != "Session start Linux") entries.push_back({line[0], std::move(message)});
  }
  return entries;
}

}  // namespace quorl_authoring_tool_shell::test_support
