/*
 * Reads script-list files: it strips block comments from the whole text, then makes each remaining
 * non-blank line a script path.
 */
#include "shell/automation/script_list.h"

#include <algorithm>
#include <cctype>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

bool IsScriptListPath(std::string_view path) {
  std::string extension = core::GetExtension(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "list";
}

std::string ScriptPathForName(const std::string& scriptsFolder, const std::string& name) {
  // A leading '/' marks an absolute name. Any other name, even an empty one, becomes folder + "/"
  // + name before the separators are converted.
  std::string path = (!name.empty() && name.front() == '/') ? name : scriptsFolder + "/" + name;
  core::ToPlatformSeparators(&path);
  return path;
}

ScriptListResult ParseScriptList(std::string_view text, const std::string& scriptsFolder,
                                 std::vector<std::string>* paths) {
  // The text ends at its first NUL, like any C string read from the file.
  text = text.substr(0, text.find('\0'));
  std::string uncommented;
  uncommented.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    const size_t open = text.find("/*", position);
    if (open == std::string_view::npos) {
      uncommented.append(text.substr(position));
      break;
    }
    const size_t close = text.find("*/", open + 2);
    // Returns before paths is cleared, so a failed parse leaves the caller's vector as it was.
    if (close == std::string_view::npos) return ScriptListResult::kUnterminatedComment;
    uncommented.append(text.substr(position, open - position));
    position = close + 2;
  }

  paths->clear();
  size_t start = 0;
  // The '<=' makes the text after the last line feed one more line; an empty tail is then skipped
  // as blank.
  while (start <= uncommented.size()) {
    size_t end = uncommented.find('\n', start);
    if (end == std::string::npos) end = uncommented.size();
    std::string line = uncommented.substr(start, end - start);
    start = end + 1;
    line = line.substr(0, line.find("//"));
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // Only spaces are trimmed; a tab stays part of the name, e.g. "  a.txt  " gives "a.txt".
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    paths->push_back(ScriptPathForName(scriptsFolder, line));
  }
  return ScriptListResult::kParsed;
}

}  // namespace quorl_authoring_tool_shell::automation
