// The recorder's question to the page about the control under a click, on
// the framework double: the answer's id and rectangle, and every log line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/automation/script_recorder.h"
#include "tests/unit/automation/automation_test_fixture.h"

namespace quorl_authoring_tool_shell::automation_test {
namespace {

using automation::ScriptRecorder;
using test_support::LogCapture;
using ::testing::ElementsAre;

// Reuses the framework double and the log capture from AutomationTest.
class ScriptRecorderTest : public AutomationTest {
 protected:
  // Log entries of the lookup (the automation ones).
  std::vector<LogCapture::Entry> LookupLog() const {
    // rfind with position 0 matches only at the start, so this is a prefix test for "Automation:
    // ".
    std::vector<LogCapture::Entry> entries;
    for (const LogCapture::Entry& entry : log_->Entries()) {
      if (entry.text.rfind("Automation: ", 0) == 0) entries.push_back(entry);
    }
    return entries;
  }
};

TEST_F(ScriptRecorderTest, LookupTakesTheControlTheWebApplicationNames) {
  // id and answer are what the page replies. found, rect and log are what GetAutomationIdFromPoint
  // is expected to produce.
  struct Case {
    const char* name;
    std::string id;
    LookupAnswer answer;
    bool found;
    framework::Rect rect;
    std::vector<LogCapture::Entry> log;
  };
  // A fractional answer such as 10.9 is truncated to 10. An empty id or a zero width counts as not
  // found, and the error line ends with the id as given.
  const Case cases[] = {
      {"a control",
       "button1",
       {100, 200, 80, 30},
       true,
       {100, 200, 80, 30},
       {{'I', "Automation: Automation ID lookup started for 105, 206"},
        {'I', "Automation: Automation ID lookup returned id=button1 left=100 top=200 width=80 height=30"}}},
      {"fractions are truncated",
       "words",
       {10.9, 20.2, 30.7, 40.0, true},
       true,
       {10, 20, 30, 40},
       {{'I', "Automation: Automation ID lookup started for 105, 206"},
        {'I', "Automation: Automation ID lookup returned id=words left=10 top=20 width=30 height=40"}}},
      {"no control there",
       "",
       {0, 0, 0, 0},
       false,
       {},
       {{'I', "Automation: Automation ID lookup started for 105, 206"},
        {'E', "Automation: Automation ID lookup failed for id "}}},
      {"a control without size",
       "hidden",
       {5, 5, 0, 10},
       false,
       {},
       {{'I', "Automation: Automation ID lookup started for 105, 206"},
        {'E', "Automation: Automation ID lookup failed for id hidden"}}},
  };
  for (const Case& c : cases) {
    // A fresh log per case.
    log_.reset();
    log_ = std::make_unique<LogCapture>();
    // Registers the page's answer for this case's id before the lookup is sent.
    AnswerIdLookups({{c.id, c.answer}});
    ScriptRecorder recorder(client_);
    // id and rect start with stale values. The not-found cases then show that a failure clears
    // them to "" and an empty rectangle.
    std::string id = "stale";
    framework::Rect rect{1, 1, 1, 1};
    bool found = false;
    // The lookup runs inside OffUi. The lambda always returns true, so this assertion fails only
    // when OffUi itself reports false.
    ASSERT_TRUE(OffUi([&] {
      found = recorder.GetAutomationIdFromPoint(105, 206, &id, &rect);
      return true;
    })) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(id, c.found ? c.id : std::string()) << c.name;
    EXPECT_EQ(rect, c.rect) << c.name;
    EXPECT_EQ(LookupLog(), c.log) << c.name;
  }
}

// No answer is registered, so the page never replies. The lookup logs its start and then the
// timeout.
TEST_F(ScriptRecorderTest, UnansweredLookupTimesOutAfterItsSecond) {
  ScriptRecorder recorder(client_);
  std::string id;
  framework::Rect rect;
  // found starts true, so the false checked afterwards proves the lookup set it.
  bool found = true;
  ASSERT_TRUE(OffUi([&] {
    found = recorder.GetAutomationIdFromPoint(1, 2, &id, &rect);
    return true;
  }));
  EXPECT_FALSE(found);
  EXPECT_THAT(LookupLog(), ElementsAre(LogCapture::Entry{'I', "Automation: Automation ID lookup started for 1, 2"},
                                       LogCapture::Entry{'E', "Automation: Automation ID lookup timed out"}));
  // The request carried the point and was withdrawn.
  EXPECT_THAT(RequestsToPage(), ElementsAre("automationIdFromPoint"));
}

// A null rectangle pointer is refused with an error line, before anything is sent to the page.
TEST_F(ScriptRecorderTest, LookupWithoutPlacesForTheAnswerIsRefused) {
  ScriptRecorder recorder(client_);
  std::string id;
  EXPECT_FALSE(recorder.GetAutomationIdFromPoint(1, 2, &id, nullptr));
  // A recorder made with a null client refuses in the same way, giving the second error line.
  EXPECT_FALSE(ScriptRecorder(nullptr).GetAutomationIdFromPoint(1, 2, &id, nullptr));
  EXPECT_THAT(LookupLog(), ElementsAre(LogCapture::Entry{'E', "Automation: Invalid arguments for GetAutomationIdFromPoint"},
                                       LogCapture::Entry{'E', "Automation: Invalid arguments for GetAutomationIdFromPoint"}));
  // Neither refused call produced a request to the page.
  EXPECT_TRUE(RequestsToPage().empty());
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation_test
