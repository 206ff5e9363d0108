/*
 * Tests VersionIdentifier, which parses a dotted four-part version string and compares two
 * versions. The first test pins down the accepted syntax and the parsed parts. The second checks
 * the four results of Compare, and that the <, >= and <= operators agree with it, all three being
 * false when either side is invalid.
 */
#include "shell/core/version_identifier.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quorl_authoring_tool_shell::core {
namespace {

TEST(VersionIdentifierTest, ParsesExactlyFourUnsignedDecimalComponents) {
  struct Case {
    const char* text;
    bool valid;
    std::array<unsigned, 4> components;
  };
  // Exactly four dot-separated runs of decimal digits are accepted. Leading zeros are allowed, and
  // each part must fit in 32 unsigned bits, so 4294967295 is the largest; empty parts, signs,
  // spaces and trailing letters are rejected.
  const Case cases[] = {
      {"1.5.0.0", true, {1, 5, 0, 0}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"01.002.3.4", true, {1, 2, 3, 4}},
      {"4294967295.0.0.1", true, {4294967295u, 0, 0, 1}},
      {"4294967296.0.0.1", false, {}},  // out of range
      {"1.5.0", false, {}},
      {"1.5.0.0.1", false, {}},
      {"1.5.0.0.", false, {}},
      {"1..0.0", false, {}},
      {".1.0.0", false, {}},
      {"", false, {}},
      {"dev", false, {}},
      {"-1.0.0.0", false, {}},
      {"+1.0.0.0", false, {}},
      {" 1.0.0.0", false, {}},
      {"1.0.0.0 ", false, {}},
      {"1.0.0.1a", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VersionIdentifier version(c.text);
    EXPECT_EQ(version.IsValid(), c.valid);
    if (c.valid) {
      // Components holds the parsed numbers in order, with any leading zeros gone.
      EXPECT_EQ(version.Components(), c.components);
    }
  }
}

TEST(VersionIdentifierTest, ComparesComponentByComponentAndNeverWithAnInvalidSide) {
  using Order = VersionIdentifier::Order;
  struct Case {
    const char* left;
    const char* right;
    Order order;
  };
  // Parts compare as numbers from left to right, so 1.10 is above 1.9 and 2 is below 10; an
  // invalid side gives kNoResult even when both texts are the same.
  const Case cases[] = {
      {"1.2.3.4", "1.2.3.4", Order::kEqual},
      {"1.2.3.4", "1.2.3.5", Order::kLess},
      {"1.10.0.0", "1.9.9.9", Order::kGreater},
      {"2.0.0.0", "10.0.0.0", Order::kLess},  // numbers, not text
      {"1.0.0.0", "dev", Order::kNoResult},
      {"1.5.0", "1.5.0", Order::kNoResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    VersionIdentifier left(c.left);
    VersionIdentifier right(c.right);
    EXPECT_EQ(left.Compare(right), c.order);
    EXPECT_EQ(left < right, c.order == Order::kLess);
    // With kNoResult every operator is false, so >= is not the negation of <.
    EXPECT_EQ(left >= right, c.order == Order::kGreater || c.order == Order::kEqual);
    EXPECT_EQ(left <= right, c.order == Order::kLess || c.order == Order::kEqual);
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
