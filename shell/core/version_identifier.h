// Four-part version identifiers ("1.5.0.0"): parsing and ordering.
#ifndef QUORL_SHELL_CORE_VERSION_IDENTIFIER_H_
#define QUORL_SHELL_CORE_VERSION_IDENTIFIER_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::core {

// Exactly four unsigned decimal numbers separated by dots. Anything else
// (signs, spaces, letters, empty or out-of-range components, a fifth
// component) leaves the identifier invalid.
class VersionIdentifier {
 public:
  enum class Order { kLess, kEqual, kGreater, kNoResult };

  VersionIdentifier() = default;
  explicit VersionIdentifier(std::string_view text);

  bool IsValid() const { return valid_; }
  const std::array<unsigned, 4>& Components() const { return components_; }
  // "a.b.c.d"; empty for an invalid identifier.
  std::string ToString() const;

  // Component by component from the first; kNoResult when either side is
  // invalid, so such a comparison satisfies none of the operators below.
  Order Compare(const VersionIdentifier& other) const;

  bool operator<(const VersionIdentifier& other) const { return Compare(other) == Order::kLess; }
  bool operator>(const VersionIdentifier& other) const { return Compare(other) == Order::kGreater; }
  bool operator==(const VersionIdentifier& other) const { return Compare(other) == Order::kEqual; }
  bool operator<=(const VersionIdentifier& other) const {
    Order order = Compare(other);
    return order == Order::kLess || order == Order::kEqual;
  }
  bool operator>=(const VersionIdentifier& other) const {
    Order order = Compare(other);
    return order == Order::kGreater || order == Order::kEqual;
  }

 private:
  bool valid_ = false;
  std::array<unsigned, 4> components_{};
};

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_VERSION_IDENTIFIER_H_
