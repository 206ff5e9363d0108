/*
 * Pure helpers for command parsers: comma splitting, strict integer parsing, mouse-button names
 * and space stripping.
 */
#include "shell/automation/script_arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> pieces;
  core::Split(text, ',', &pieces);
  return pieces;
}

bool ParseWholeInteger(std::string_view text, int* value) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  text.remove_prefix(start);
  // from_chars accepts a leading '-' but not a '+', so a single plus is removed here first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Fails when there are no digits, when the value is outside int (result_out_of_range), or when
  // anything follows the digits, e.g. "12x".
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  // With a null value pointer the call only checks the text.
  if (value) *value = parsed;
  return true;
}

bool ParseMouseButton(std::string_view text, framework::MouseButtonType* button) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  framework::MouseButtonType parsed;
  if (lower == "left") {
    parsed = framework::MBT_LEFT;
  } else if (lower == "middle") {
    parsed = framework::MBT_MIDDLE;
  } else if (lower == "right") {
    parsed = framework::MBT_RIGHT;
  } else {
    return false;
  }
  if (button) *button = parsed;
  return true;
}

std::string WithoutSpaces(std::string_view text) {
  std::string result(text);
  // Only the space character is removed; tabs and other white space stay.
  result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
  return result;
}

}  // namespace quorl_authoring_tool_shell::automation
