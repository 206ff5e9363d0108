/*
 * Turns the raw bytes of a script file into comment-free lines and splits one line into a command
 * name and argument text. ScriptFileLines cuts the bytes at the first NUL, repairs invalid UTF-8
 * and splits at line feeds. RemoveBlockComments then carries an open comment from one line into
 * the next.
 */
#include "shell/automation/script_text.h"

#include <algorithm>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

std::vector<std::string> ScriptFileLines(std::string_view bytes) {
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  // Invalid UTF-8 becomes U+FFFD rather than reaching the commands.
  const std::string text = core::IsValidUtf8(bytes) ? std::string(bytes) : core::ToUtf8(core::FromUtf8(bytes));
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // A missing line feed takes the rest of the text, so "a\n" yields "a" and a final empty line;
    // line indexes keep matching positions in the file.
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\t'; }),
               line.end());
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  RemoveBlockComments(&lines);
  return lines;
}

void RemoveBlockComments(std::vector<std::string>* lines) {
  if (!lines) return;
  bool inside = false;
  for (std::string& line : *lines) {
    // Each pass removes at least the "/*" or "*/" it acts on, so the loop ends.
    bool first = true;
    while (first || line.find("/*") != std::string::npos) {
      first = false;
      if (inside) {
        const size_t close = line.find("*/");
        if (close == std::string::npos) {
          line.clear();
          break;
        }
        line.erase(0, close + 2);
        inside = false;
        continue;
      }
      const size_t open = line.find("/*");
      if (open == std::string::npos) break;
      const size_t close = line.find("*/");
      if (close == std::string::npos || close < open) {
        line.erase(open);
        inside = true;
      } else {
        const size_t end = line.find("*/", open + 2);
        if (end == std::string::npos) {
          line.erase(open);
          inside = true;
        } else {
          line.erase(open, end + 2 - open);
        }
      }
    }
  }
}

LineSplit SplitCommandLine(std::string_view line, std::string* name, std::string* arguments) {
  std::string text(line);
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  size_t comment = text.find("//");
  if (open != std::string::npos && close != std::string::npos && comment != std::string::npos && comment > open &&
      comment < close) {
    comment = text.find("//", close);
  }
  if (comment != std::string::npos) text.erase(comment);
  // Only spaces are trimmed; tabs were already removed by ScriptFileLines.
  core::Trim(&text, true, true, " ");
  if (text.empty()) return LineSplit::kBlank;
  const size_t first = text.find('(');
  const size_t last = text.rfind(')');
  // The first '(' and the last ')' are used, so "A(b(c)) x" gives name "A" and arguments "b(c)";
  // text after the last ')' is dropped.
  if (first == std::string::npos || last == std::string::npos || last < first) return LineSplit::kNoParentheses;
  if (first == 0) return LineSplit::kEmptyName;
  if (name) *name = text.substr(0, first);
  if (arguments) *arguments = text.substr(first + 1, last - first - 1);
  return LineSplit::kCommand;
}

}  // namespace quorl_authoring_tool_shell::automation
