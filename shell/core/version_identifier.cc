/*
 * Parses text into four unsigned components, prints them back joined by dots, and orders two
 * identifiers component by component; an identifier that failed to parse gives kNoResult.
 */
#include "shell/core/version_identifier.h"

#include <charconv>
#include <cstddef>

namespace quorl_authoring_tool_shell::core {

VersionIdentifier::VersionIdentifier(std::string_view text) {
  for (char c : text) {
    // Any character but a digit or a dot leaves the identifier invalid, so signs and spaces never
    // reach from_chars.
    if ((c < '0' || c > '9') && c != '.') return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    std::size_t end = text.find('.', start);
    bool last = i + 1 == components_.size();
    // The first three components must end at a dot and the fourth at the end of the text: "1.2.3"
    // fails on its third component, "1.2.3.4.5" on its fourth.
    if (last ? end != std::string_view::npos : end == std::string_view::npos) return;
    if (last) end = text.size();
    if (end == start) return;
    unsigned value = 0;
    auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, value);
    if (error != std::errc() || ptr != text.data() + end) return;
    components_[i] = value;
    start = end + 1;
  }
  valid_ = true;
}

std::string VersionIdentifier::ToString() const {
  if (!valid_) return std::string();
  std::string text;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (i != 0) text += '.';
    text += std::to_string(components_[i]);
  }
  return text;
}

VersionIdentifier::Order VersionIdentifier::Compare(const VersionIdentifier& other) const {
  if (!valid_ || !other.valid_) return Order::kNoResult;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (components_[i] < other.components_[i]) return Order::kLess;
    if (components_[i] > other.components_[i]) return Order::kGreater;
  }
  return Order::kEqual;
}

}  // namespace quorl_authoring_tool_shell::core
