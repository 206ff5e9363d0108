/*
 * Parses desktop entry files. ReadDesktopEntry loads at most kMaxEntryBytes and hands the text to
 * ParseDesktopEntry. ParseDesktopEntry keeps only keys of the '[Desktop Entry]' group, unescapes
 * string values and splits Exec through SplitExecLine. Unknown keys are ignored, and a later
 * duplicate key replaces the earlier value.
 */
#include "shell/linux/desktop_entry.h"

#include <fstream>
#include <sstream>

namespace quorl_authoring_tool_shell {

namespace {

// Desktop entries are a few kilobytes; anything much larger is not one.
constexpr std::streamsize kMaxEntryBytes = 1 << 20;

std::string Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

// The escapes of string values: \s \n \t \r \\.
std::string Unescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone trailing backslash is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    switch (value[++i]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      // Unknown escapes keep both characters: backslash followed by x stays as backslash x.
      default:
        out.push_back('\\');
        out.push_back(value[i]);
    }
  }
  return out;
}

// Empty items are dropped and nothing is trimmed or unescaped: 'a;;b;' gives 'a' and 'b'.
std::vector<std::string> List(std::string_view value) {
  std::vector<std::string> items;
  std::string item;
  for (char c : value) {
    if (c == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

bool SplitExecLine(std::string_view value, std::vector<std::string>* arguments) {
  arguments->clear();
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  bool onlyFieldCode = false;  // the argument so far is nothing but dropped field codes
  auto finish = [&] {
    // An argument made only of field codes vanishes, but an explicit empty quoted argument "" is
    // pushed as an empty string.
    if (inArgument && !(onlyFieldCode && current.empty())) arguments->push_back(current);
    current.clear();
    inArgument = false;
    onlyFieldCode = false;
  };
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < value.size()) {
        current.push_back(value[++i]);
      } else {
        current.push_back(c);
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      finish();
      continue;
    }
    inArgument = true;
    if (c == '"') {
      quoted = true;
    } else if (c == '%' && i + 1 < value.size()) {
      const char code = value[++i];
      if (code == '%') {
        current.push_back('%');
      } else if (current.empty()) {
        onlyFieldCode = true;  // %u, %F, %i, %c, %k ... stand for what the launcher fills in
      }
    } else {
      current.push_back(c);
      onlyFieldCode = false;
    }
  }
  if (quoted) return false;
  finish();
  return true;
}

std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text) {
  DesktopEntry entry;
  bool inMainGroup = false;
  bool sawMainGroup = false;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::string trimmed = Trimmed(line);
    // Later headers switch inMainGroup off, so only keys under '[Desktop Entry]' are read, even
    // when that group appears twice.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.front() == '[') {
      inMainGroup = trimmed == "[Desktop Entry]";
      sawMainGroup = sawMainGroup || inMainGroup;
      continue;
    }
    if (!inMainGroup) continue;
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trimmed(std::string_view(trimmed).substr(0, equals));
    const std::string value = Trimmed(std::string_view(trimmed).substr(equals + 1));
    if (key == "Type") {
      entry.type = Unescaped(value);
    } else if (key == "Exec") {
      // Exec is unescaped before splitting, so an escaped '\s' becomes a blank that separates
      // arguments.
      if (!SplitExecLine(Unescaped(value), &entry.exec)) return std::nullopt;
    } else if (key == "TryExec") {
      entry.tryExec = Unescaped(value);
    } else if (key == "Hidden") {
      // Only the exact value 'true' hides the entry.
      entry.hidden = value == "true";
    } else if (key == "Categories") {
      entry.categories = List(value);
    } else if (key == "MimeType") {
      entry.mimeTypes = List(value);
    }
  }
  if (!sawMainGroup) return std::nullopt;
  return entry;
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Reads one byte past the limit, so a file of exactly kMaxEntryBytes is accepted and any longer
  // file is detected by gcount.
  std::string text(kMaxEntryBytes + 1, '\0');
  file.read(text.data(), kMaxEntryBytes + 1);
  if (file.gcount() > kMaxEntryBytes) return std::nullopt;
  text.resize(static_cast<size_t>(file.gcount()));
  return ParseDesktopEntry(text);
}

}  // namespace quorl_authoring_tool_shell
