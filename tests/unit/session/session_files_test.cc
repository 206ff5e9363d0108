// The files around a playback session: script lists, the automation folders
// and settings, the session's folder name and its JUnit report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/automation/automation_settings.h"
#include "shell/automation/junit_report.h"
#include "shell/automation/script_list.h"
#include "shell/automation/session_time.h"
#include "shell/core/preference_keys.h"
#include "shell/framework/ref_counted.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/preference_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::automation {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test_support::LogCapture;
using test_support::ScopedTempDir;

TEST(ScriptListTest, NamesScriptsBelowTheScriptsFolderWithoutComments) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"block comment then a name; line comment then a name", "/* a.txt */ b.txt\n// c.txt\n", {"/s/b.txt"}},
      {"block comment across lines", "a.txt\n/* b.txt\nc.txt */ d.txt\ne.txt", {"/s/a.txt", "/s/d.txt", "/s/e.txt"}},
      {"carriage returns, spaces, blank lines", "  a.txt \r\n\r\n   \r\nsub/b.txt\r\n", {"/s/a.txt", "/s/sub/b.txt"}},
      {"line comment after a name", "a.txt // the first\n", {"/s/a.txt"}},
      {"absolute names stay as they are", "/elsewhere/x.txt\n", {"/elsewhere/x.txt"}},
      {"two block comments on one line", "/*x*/a.txt/*y*/\n", {"/s/a.txt"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so each case shows that the parse replaces the vector's contents instead
    // of appending to them.
    std::vector<std::string> paths{"left over"};
    EXPECT_EQ(ParseScriptList(c.text, "/s", &paths), ScriptListResult::kParsed) << c.name;
    EXPECT_EQ(paths, c.paths) << c.name;
  }
  // The length is given because a C string would end at the NUL. Nothing after the NUL is read, so
  // only a.txt is listed.
  const std::string withNul("a.txt\n\0b.txt", 12);
  std::vector<std::string> paths;
  ASSERT_EQ(ParseScriptList(withNul, "/s", &paths), ScriptListResult::kParsed);
  EXPECT_THAT(paths, ElementsAre("/s/a.txt"));
}

TEST(ScriptListTest, UnterminatedBlockCommentFailsTheList) {
  std::vector<std::string> paths;
  for (const char* text : {"a.txt\n/* b.txt\n", "/* one */ a.txt /* two\n*/ b.txt /*"}) {
    EXPECT_EQ(ParseScriptList(text, "/s", &paths), ScriptListResult::kUnterminatedComment) << text;
  }
}

TEST(ScriptListTest, ListExtensionInAnyCase) {
  struct Case {
    const char* path;
    bool list;
  };
  // Only a final ".list" on the file name counts, in any case. "/s.list/a" has it on a folder, and
  // "/s/a.list.txt" ends in ".txt".
  for (const Case& c : {Case{"/s/a.list", true}, Case{"/s/a.LIST", true}, Case{"/s/a.LiSt", true},
                        Case{"/s/a.txt", false}, Case{"/s/list", false}, Case{"/s.list/a", false},
                        Case{"/s/a.list.txt", false}}) {
    EXPECT_EQ(IsScriptListPath(c.path), c.list) << c.path;
  }
}

TEST(SessionTimeTest, DateAndTimeTexts) {
  // tm_mon counts from 0, so 4 prints as 05. The date reads month_day_year and the time
  // hour_minute_second, each zero-padded, and they are joined by "_" when both are asked for.
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mon = 4;
  time.tm_mday = 7;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 3;
  EXPECT_EQ(FormatSessionTime(time, true, true), "05_07_2024_09_05_03");
  EXPECT_EQ(FormatSessionTime(time, true, false), "05_07_2024");
  EXPECT_EQ(FormatSessionTime(time, false, true), "09_05_03");
  EXPECT_EQ(FormatSessionTime(time, false, false), "");
  // The session folder puts the time folder inside the date folder, under the output root.
  EXPECT_EQ(SessionOutputFolder("/out", time), "/out/05_07_2024/09_05_03");
}

class AutomationSettingsTest : public ::testing::Test {
 protected:
  // Each test gets its own preferences file inside its own temporary folder. The FileIOManager is
  // held through a RefPtr.
  AutomationSettingsTest() : preferences_(temp_.Child("preferences.json")), file_io_(new FileIOManager()) {}
  ScopedTempDir temp_;
  preferences::PreferenceManager preferences_;
  framework::RefPtr<FileIOManager> file_io_;
};

TEST_F(AutomationSettingsTest, DefaultsBelowTheDocumentsFolderAreCreated) {
  // All four folders sit under "zel_automation" in the given documents folder.
  const AutomationFolders defaults = DefaultAutomationFolders(temp_.Child("Documents"));
  const std::string base = temp_.Child("Documents/zel_automation/");
  EXPECT_EQ(defaults.scripts, base + "scripts");
  EXPECT_EQ(defaults.input, base + "input");
  EXPECT_EQ(defaults.knownGood, base + "known_good");
  EXPECT_EQ(defaults.outputRoot, base + "output");

  // With nothing stored, loading gives the defaults, speed 1 and continue on failure, and it
  // creates each of the four folders.
  const AutomationSettings settings = LoadAutomationSettings(&preferences_, file_io_.get(), defaults);
  EXPECT_EQ(settings.folders.scripts, defaults.scripts);
  EXPECT_EQ(settings.playbackSpeed, 1);
  EXPECT_TRUE(settings.continueOnFailure);
  for (const std::string& folder : {defaults.scripts, defaults.input, defaults.knownGood, defaults.outputRoot}) {
    EXPECT_TRUE(file_io_->DirectoryExists(folder)) << folder;
  }
  // An empty documents folder gives an empty scripts path.
  EXPECT_TRUE(DefaultAutomationFolders(std::string()).scripts.empty());
}

TEST_F(AutomationSettingsTest, StoredValuesWinAndAFolderThatCannotBeMadeIsAWarning) {
  // A plain file where a parent folder should be: nobody can create below it.
  ASSERT_TRUE(test_support::WriteFile(temp_.Child("file"), "x"));
  const std::string blocked = temp_.Child("file/scripts");
  ASSERT_TRUE(preferences_.SetString("Settings", preferences::kAutomationScriptFolder, blocked));
  ASSERT_TRUE(preferences_.SetString("Settings", preferences::kAutomationInputFolder, temp_.Child("in/deep")));
  ASSERT_TRUE(preferences_.SetInt("Settings", preferences::kAutomationPlaybackSpeed, 2));
  ASSERT_TRUE(preferences_.SetBool("Settings", preferences::kAutomationContinueOnFailure, false));
  LogCapture log;
  // Loading does not fail on the blocked folder. The stored path is kept and a warning is logged,
  // while "in/deep" is created along with its missing parent.
  const AutomationSettings settings =
      LoadAutomationSettings(&preferences_, file_io_.get(), DefaultAutomationFolders(temp_.Child("Documents")));
  EXPECT_EQ(settings.folders.scripts, blocked);
  EXPECT_EQ(settings.folders.input, temp_.Child("in/deep"));
  EXPECT_TRUE(file_io_->DirectoryExists(temp_.Child("in/deep")));
  EXPECT_EQ(settings.playbackSpeed, 2);
  EXPECT_FALSE(settings.continueOnFailure);
  EXPECT_THAT(log.Entries(),
              Contains(LogCapture::Entry{'W', "Automation: Unable to create automation folder: " + blocked}));

  // Saving writes what was read.
  AutomationSettings changed = settings;
  changed.folders.knownGood = temp_.Child("kg");
  // Speed 0 is what the settings dialog stores for slow. Reading it back with a default of 1 shows
  // that the 0 came from the stored file.
  changed.playbackSpeed = 0;
  SaveAutomationSettings(&preferences_, changed);
  std::string stored;
  EXPECT_TRUE(preferences_.GetString("Settings", preferences::kAutomationKnownGoodFolder, &stored, ""));
  EXPECT_EQ(stored, temp_.Child("kg"));
  int speed = -1;
  EXPECT_TRUE(preferences_.GetInt("Settings", preferences::kAutomationPlaybackSpeed, &speed, 1));
  EXPECT_EQ(speed, 0);
}

// Values of the XPath expression in the report.
std::vector<std::string> Query(const std::string& xml, const char* expression) {
  // Returns the text of each node the expression selects. For an attribute, that is its value,
  // unescaped.
  std::vector<std::string> values;
  // Each libxml2 object is freed by its own free function when its unique_ptr goes out of scope,
  // on every return path. XML_PARSE_NONET stops the parser from fetching anything over the
  // network.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "report.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
  // A single "<not well-formed>" value makes any expected list fail with a readable reason.
  if (!document) return {"<not well-formed>"};
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(document.get()),
                                                                          xmlXPathFreeContext);
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context.get()), xmlXPathFreeObject);
  // An expression that selects no node set gives no values.
  if (!result || !result->nodesetval) return values;
  for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
    // xmlNodeGetContent allocates the text, so it is freed with xmlFree. A null result becomes an
    // empty string.
    xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
  }
  return values;
}

TEST(JUnitReportTest, OneCasePerScriptWithOutcomeTextAndScreenshot) {
  using Outcome = ScriptResult::Outcome;
  SessionReport report;
  // The suite name and one case name carry "<" and "&", which must be escaped for the XML to
  // parse. The queries read them back unescaped.
  report.suiteName = "suite <1>.list";
  report.timestamp = "2024-05-07T09:05:03";
  // The counts follow the outcomes: the kFailed case is one failure, the kParseFailed case is one
  // error, and the stopped and not-run cases are two skipped. The total time is 1.25 + 2.0 + 0.5 =
  // 3.750, printed with three decimals.
  report.results = {
      {"a.txt", Outcome::kPassed, "Script completed successfully", "", 1.25},
      {"b & c.txt", Outcome::kFailed, "Script failed: Line 2 - \"CompareFiles(\"x\", \"y\")\" file=/s/b.txt",
       "/out/failure_screenshot_1.png", 2.0},
      {"d.txt", Outcome::kParseFailed, "Failed to parse script: Line 1 - \"Bad(\" file=/s/d.txt", "", 0.0},
      {"e.txt", Outcome::kStopped, "Script stopped", "", 0.5},
      {"f.txt", Outcome::kNotRun, "Not run", "", 0.0},
  };
  const std::string xml = RenderJUnitReport(report);
  EXPECT_THAT(Query(xml, "/testsuites/@tests"), ElementsAre("5"));
  EXPECT_THAT(Query(xml, "/testsuites/@failures"), ElementsAre("1"));
  EXPECT_THAT(Query(xml, "/testsuites/@errors"), ElementsAre("1"));
  EXPECT_THAT(Query(xml, "/testsuites/@skipped"), ElementsAre("2"));
  EXPECT_THAT(Query(xml, "/testsuites/@time"), ElementsAre("3.750"));
  EXPECT_THAT(Query(xml, "/testsuites/testsuite/@name"), ElementsAre("suite <1>.list"));
  EXPECT_THAT(Query(xml, "/testsuites/testsuite/@timestamp"), ElementsAre("2024-05-07T09:05:03"));
  EXPECT_THAT(Query(xml, "//testcase/@name"), ElementsAre("a.txt", "b & c.txt", "d.txt", "e.txt", "f.txt"));
  // A passed case has no child elements.
  EXPECT_THAT(Query(xml, "//testcase[1]/*"), ElementsAre());
  EXPECT_THAT(Query(xml, "//testcase[2]/failure/@message"), ElementsAreArray({report.results[1].message}));
  // The screenshot path goes into system-out as an ATTACHMENT marker.
  EXPECT_THAT(Query(xml, "//testcase[2]/system-out"),
              ElementsAre("[[ATTACHMENT|/out/failure_screenshot_1.png]]"));
  EXPECT_THAT(Query(xml, "//testcase[3]/error/@message"), ElementsAreArray({report.results[2].message}));
  EXPECT_THAT(Query(xml, "//testcase[4]/skipped/@message"), ElementsAre("Script stopped"));
  EXPECT_THAT(Query(xml, "//testcase[5]/skipped/@message"), ElementsAre("Not run"));
  EXPECT_THAT(Query(xml, "//testcase[2]/@time"), ElementsAre("2.000"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::automation
