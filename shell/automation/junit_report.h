// A session's results as a JUnit XML report, the format CI systems read: one
// test case per script with its outcome, duration, failure text and failure
// screenshot (as an attachment line in the case's standard output).
#ifndef QUORL_SHELL_AUTOMATION_JUNIT_REPORT_H_
#define QUORL_SHELL_AUTOMATION_JUNIT_REPORT_H_

#include <string>
#include <vector>

namespace quorl_authoring_tool_shell::automation {

inline constexpr char kJUnitReportName[] = "junit_report.xml";

struct ScriptResult {
  enum class Outcome { kPassed, kFailed, kParseFailed, kStopped, kNotRun };
  // The script's path relative to the scripts folder (or its full path).
  std::string name;
  Outcome outcome = Outcome::kNotRun;
  // The status text of the outcome and its detail ("Script failed: Line 3 ...").
  std::string message;
  // The failure screenshot; empty when none was saved.
  std::string screenshot;
  double seconds = 0.0;
};

struct SessionReport {
  // What was played: the script or list name.
  std::string suiteName;
  // ISO 8601 local start time ("2024-05-01T13:45:10").
  std::string timestamp;
  std::vector<ScriptResult> results;
};

// The report's XML text (UTF-8); empty when it cannot be written.
std::string RenderJUnitReport(const SessionReport& report);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_JUNIT_REPORT_H_
