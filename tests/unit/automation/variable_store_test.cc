/*
 * Exercises VariableStore, a table of typed script variables keyed by "${name}" tokens. The tests
 * cover setters that honour a read-only flag and log refusals, text formatting of each type, and
 * copying one entry between stores. They also cover repeated token substitution in text and the
 * static number parser that picks Integer or Float for a literal. Several tests match the exact
 * ERROR wording, so changing those messages means changing these expectations.
 */
#include "shell/automation/variable_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace quorl_authoring_tool_shell::automation {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST(VariableStoreTest, SettersFollowTheReadOnlyRules) {
  test_support::LogCapture log;
  VariableStore store;
  // The last setter argument is the read-only flag, fixed when the token is created; SetFloat
  // takes the decimal places just before it.
  EXPECT_TRUE(store.SetString("${s}", "text", true));
  EXPECT_TRUE(store.SetInteger("${w}", 1, false));
  // A read-only request for an existing token changes nothing, silently.
  EXPECT_FALSE(store.SetInteger("${w}", 2, true));
  EXPECT_EQ(store.Find("${w}")->integerValue, 1);
  // A read-only variable refuses every setter, with one ERROR line each.
  EXPECT_FALSE(store.SetFloat("${s}", 1.5, 1, false));
  EXPECT_FALSE(store.SetInteger("${s}", 4, false));
  EXPECT_EQ(store.Find("${s}")->stringValue, "text");
  // A writable one takes a new type; the other type's fields are cleared.
  EXPECT_TRUE(store.SetFloat("${w}", 2.25, 2, false));
  const Variable* w = store.Find("${w}");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->type, VariableType::Float);
  EXPECT_EQ(w->integerValue, 0);
  EXPECT_FALSE(w->readOnly);
  // Empty tokens and empty strings are refused.
  EXPECT_FALSE(store.SetString("", "x", false));
  EXPECT_FALSE(store.SetString("${e}", "", false));
  EXPECT_FALSE(store.SetInteger("", 1, false));
  EXPECT_EQ(store.Find(""), nullptr);
  const auto messages = log.Messages();
  // Exactly two lines come from the refused SetFloat and SetInteger on ${s}. The silent read-only
  // request and the empty-input refusals add none of this line.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Automation: Attempted to set a value that was read only"), 2);
}

TEST(VariableStoreTest, ValuesPrintAsDesigned) {
  VariableStore store;
  store.SetFloat("${f}", 1.5, 2, false);
  store.SetInteger("${i}", -3, false);
  // INT64_MIN must print in full, 20 characters with the sign.
  store.SetInteger("${min}", INT64_MIN, false);
  store.SetFloat("${huge}", 1e300, 3, false);
  store.SetString("${s}", "a b", false);
  const struct {
    const char* token;
    const char* expected;
  } cases[] = {{"${f}", "1.50"}, {"${i}", "-3"}, {"${min}", "-9223372036854775808"}, {"${s}", "a b"}};
  for (const auto& c : cases) {
    std::string value;
    EXPECT_TRUE(store.GetValueAsString(c.token, &value)) << c.token;
    EXPECT_EQ(value, c.expected) << c.token;
  }
  // Longer than any fixed buffer: printed whole.
  std::string huge;
  ASSERT_TRUE(store.GetValueAsString("${huge}", &huge));
  // 1e300 with three decimals prints in fixed notation: 301 integer digits, then ".000". Only the
  // leading "10" is checked because the later digits come from the binary value.
  EXPECT_EQ(huge.size(), 301u + 4u);
  EXPECT_EQ(huge.substr(0, 2), "10");
  EXPECT_EQ(huge.substr(huge.size() - 4), ".000");
  std::string missing;
  // A token with no entry and a null output pointer both give false.
  EXPECT_FALSE(store.GetValueAsString("${none}", &missing));
  EXPECT_FALSE(store.GetValueAsString("${f}", nullptr));
}

TEST(VariableStoreTest, CopyFromTakesTypeValueAndReadOnlyFlagOnce) {
  VariableStore source;
  source.SetFloat("${f}", 0.5, 3, true);
  VariableStore target;
  // The copy keeps the source's read-only flag and decimal places; a second copy, or a token the
  // source lacks, gives false.
  EXPECT_TRUE(target.CopyFrom(source, "${f}"));
  const Variable* copied = target.Find("${f}");
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->readOnly);
  EXPECT_EQ(copied->decimalPlaces, 3);
  EXPECT_FALSE(target.CopyFrom(source, "${f}"));  // already there
  EXPECT_FALSE(target.CopyFrom(source, "${g}"));  // source lacks it
}

TEST(VariableStoreTest, SubstitutionExpandsTokensOrFailsClearly) {
  VariableStore store;
  // ${a} holds another token, so substitution repeats on the replaced text until no token is left.
  store.SetString("${a}", "${b}", false);
  store.SetString("${b}", "B", false);
  store.SetFloat("${f}", 1.5, 2, false);
  store.SetString("${self}", "x${self}", false);
  store.SetString("${p}", "${q}", false);
  store.SetString("${q}", "[${p}]", false);
  // "${open}b}" becomes "${b}" after one pass, and the next pass expands that to "B".
  store.SetString("${open}", "${", false);
  // ${double} and ${double2} refer to each other while doubling the text each round, so the
  // expected text checks only the start of the error.
  store.SetString("${double}", "${double2}${double2}", false);
  store.SetString("${double2}", "${double}", false);
  const struct {
    const char* text;
    bool ok;
    const char* expected;  // the text, or a part of the ERROR line
  } cases[] = {
      {"", true, ""},
      {"no tokens", true, "no tokens"},
      {"${f}, ${f}", true, "1.50, 1.50"},
      {"${a}/${b}", true, "B/B"},                       // a value's token expanded in turn
      {"${open}b}", true, "B"},                          // a token formed by a value
      {"x ${a", false, "Unterminated script variable"},
      {"${}", false, "No variable exists with name ${}"},
      {"${missing}", false, "No variable exists with name ${missing}"},
      {"${self}", false, "Script variable ${self} refers to itself"},
      {"${p}", false, "refers to itself"},               // through another variable
      {"${double}", false, "Script variable ${double"},  // grows on every round
  };
  for (const auto& c : cases) {
    // A fresh capture per case keeps one case's ERROR lines from satisfying another case's match.
    test_support::LogCapture log;
    std::string text = c.text;
    EXPECT_EQ(store.Substitute(&text), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(text, c.expected) << c.text;
    } else {
      EXPECT_THAT(log.Messages(), Contains(HasSubstr(c.expected))) << c.text;
    }
  }
}

TEST(VariableStoreTest, NumberSyntaxAndValues) {
  const struct {
    const char* text;
    bool number;
    VariableType type;
    double value;
    int decimals;
  } cases[] = {
      {"5", true, VariableType::Integer, 5, 0},
      {"-3", true, VariableType::Integer, -3, 0},
      {"5.", true, VariableType::Integer, 5, 0},
      {"1.50", true, VariableType::Float, 1.5, 2},
      {"-.5", true, VariableType::Float, -0.5, 1},
      {".25", true, VariableType::Float, 0.25, 2},
      {"9223372036854775807", true, VariableType::Integer, 9223372036854775807.0, 0},
      {"1-2", false, VariableType::String, 0, 0},
      {"1.2.3", false, VariableType::String, 0, 0},
      {"+1", false, VariableType::String, 0, 0},
      {" 1", false, VariableType::String, 0, 0},
      {"-", false, VariableType::String, 0, 0},
      {".", false, VariableType::String, 0, 0},
      {"-.", false, VariableType::String, 0, 0},
      {"", false, VariableType::String, 0, 0},
      {"1e5", false, VariableType::String, 0, 0},
  };
  // IsNumber checks syntax only: an optional leading "-", at least one digit, and at most one "",
  // with no "+", blanks or exponent. ParseNumber gives Integer when no digit follows the point, as
  // in "5." For example, ".25" is a Float with 2 decimal places.
  for (const auto& c : cases) {
    EXPECT_EQ(VariableStore::IsNumber(c.text), c.number) << c.text;
    Variable value;
    EXPECT_EQ(VariableStore::ParseNumber(c.text, &value), c.number) << c.text;
    if (!c.number) continue;
    EXPECT_EQ(value.type, c.type) << c.text;
    if (c.type == VariableType::Float) {
      EXPECT_DOUBLE_EQ(value.floatValue, c.value) << c.text;
      EXPECT_EQ(value.decimalPlaces, c.decimals) << c.text;
    } else {
      // Compared through double, since INT64_MAX and the literal 9223372036854775807.0 round to
      // the same double.
      EXPECT_EQ(static_cast<double>(value.integerValue), c.value) << c.text;
    }
  }
  // Syntactically a number, but beyond a 64-bit integer: refused, not wrapped.
  Variable value;
  EXPECT_TRUE(VariableStore::IsNumber("99999999999999999999"));
  EXPECT_FALSE(VariableStore::ParseNumber("99999999999999999999", &value));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation
