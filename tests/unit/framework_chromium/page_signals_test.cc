// The reports of the page-signals script: what the shell accepts from a page.
#include <gtest/gtest.h>

#include "shell/framework/chromium/page_signals.h"

namespace quorl_authoring_tool_shell::framework::chromium {
namespace {

// Each payload goes through ParsePageSignal once, and the test stops at the first wrong accept or
// reject; for a rejected payload only the return value is checked, not what was left in the
// signal.
TEST(PageSignalsTest, ReportsAreCheckedBeforeUse) {
  struct Case {
    const char* payload;
    bool ok;
    const char* kind;
    int64_t size;
  };
  // Examples: an empty text still makes a valid status report, but a missing text rejects it; a
  // coordinate given as a string rejects the whole menu report; a quota size must be a whole,
  // non-negative number, so 31457280 and 0 pass while -1, 1.5, "10" and 1e300 fail.
  const Case cases[] = {
      {R"({"k":"status","text":"https://a.invalid/x"})", true, "status", 0},
      {R"({"k":"status","text":""})", true, "status", 0},
      {R"({"k":"status"})", false, "", 0},
      {R"({"k":"menu","x":3,"y":4,"link":"","editable":true,"selection":false})", true, "menu", 0},
      {R"({"k":"menu","x":"3","y":4,"link":"","editable":true,"selection":false})", false, "", 0},
      {R"({"k":"quota","id":1,"size":31457280})", true, "quota", 31457280},
      {R"({"k":"quota","id":2,"size":0})", true, "quota", 0},
      // Sizes that are no byte count: negative, fractional, not a number, beyond range.
      {R"({"k":"quota","id":3,"size":-1})", false, "", 0},
      {R"({"k":"quota","id":4,"size":1.5})", false, "", 0},
      {R"({"k":"quota","id":5,"size":"10"})", false, "", 0},
      {R"({"k":"quota","id":6,"size":1e300})", false, "", 0},
      {R"({"k":"other"})", false, "", 0},
      {R"([1,2])", false, "", 0},
      {"not json", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    PageSignal signal;
    ASSERT_EQ(ParsePageSignal(c.payload, &signal), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(signal.kind, c.kind);
    // Status and menu cases expect size 0, so only quota reports may set a size.
    EXPECT_EQ(signal.size, c.size);
  }
  PageSignal menu;
  // The menu link is read into text, and a negative x is kept as it is rather than rejected.
  ASSERT_TRUE(ParsePageSignal(R"({"k":"menu","x":-2,"y":9,"link":"https://l.invalid/","editable":false,"selection":true})", &menu));
  EXPECT_EQ(menu.x, -2);
  EXPECT_EQ(menu.y, 9);
  EXPECT_EQ(menu.text, "https://l.invalid/");
  EXPECT_TRUE(menu.selection);
  // More than 70000 bytes of leading whitespace makes the payload fail, even though the report
  // after it is well-formed JSON.
  EXPECT_FALSE(ParsePageSignal(std::string(70000, ' ') + R"({"k":"status","text":""})", &menu));
}

TEST(PageSignalsTest, ScriptNamesItsBindingAndAnswerAsLiterals) {
  // The binding name holds a double quote, so the script must carry it as an escaped string
  // literal. No placeholder word BINDING or ANSWER may remain, which shows that both names were
  // put in.
  const std::string script = PageSignalsScript("__qssA\"b", "__qsaC");
  EXPECT_NE(script.find("window[\"__qssA\\\"b\"]"), std::string::npos);
  EXPECT_NE(script.find("\"__qsaC\""), std::string::npos);
  EXPECT_EQ(script.find("BINDING"), std::string::npos);
  EXPECT_EQ(script.find("ANSWER"), std::string::npos);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework::chromium
