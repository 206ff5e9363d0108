/*
 * Builds the JUnit XML text with libxml2's in-memory text writer. RenderJUnitReport first totals
 * failures, errors, skips and time over the results. It then writes one testsuites element holding
 * one testsuite with those totals, and WriteCase writes each testcase. Writer wraps the libxml
 * writer, so any failed libxml call turns the whole report into an empty string.
 */
#include "shell/automation/junit_report.h"

#include <libxml/xmlwriter.h>

#include <cstdio>
#include <memory>

namespace quorl_authoring_tool_shell::automation {

namespace {

using Outcome = ScriptResult::Outcome;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::string Seconds(double seconds) {
  char text[32];
  // Negative durations print as zero; for example, 1.23456 gives "1.235" and -2 gives "0.000".
  std::snprintf(text, sizeof(text), "%.3f", seconds < 0 ? 0.0 : seconds);
  return text;
}

// Writes through one xmlTextWriter; remembers the first failure.
class Writer {
 public:
  explicit Writer(xmlBufferPtr buffer) : writer_(xmlNewTextWriterMemory(buffer, 0)) {
    // When the writer cannot be made, ok_ stays false and RenderJUnitReport returns before any
    // writer call.
    ok_ = writer_ != nullptr;
    if (ok_) xmlTextWriterSetIndent(writer_, 1);
  }
  ~Writer() {
    if (writer_) xmlFreeTextWriter(writer_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Start(const char* element) { Check(xmlTextWriterStartElement(writer_, X(element))); }
  void End() { Check(xmlTextWriterEndElement(writer_)); }
  void Attribute(const char* name, const std::string& value) {
    Check(xmlTextWriterWriteAttribute(writer_, X(name), X(value.c_str())));
  }
  void Text(const std::string& text) { Check(xmlTextWriterWriteString(writer_, X(text.c_str()))); }
  void Document(bool start) {
    Check(start ? xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr) : xmlTextWriterEndDocument(writer_));
  }
  bool ok() const { return ok_; }

 private:
  void Check(int result) {
    // Only the first negative libxml result matters; later calls still run, but ok_ stays false.
    if (ok_ && result < 0) ok_ = false;
  }
  xmlTextWriterPtr writer_;
  bool ok_ = false;
};

void WriteCase(Writer& w, const std::string& suite, const ScriptResult& result) {
  w.Start("testcase");
  w.Attribute("name", result.name);
  w.Attribute("classname", suite);
  w.Attribute("time", Seconds(result.seconds));
  switch (result.outcome) {
    case Outcome::kPassed:
      break;
    // A failed script becomes a JUnit failure and a parse failure an error, each with the message
    // as attribute and as text; stopped and not-run scripts are skipped.
    case Outcome::kFailed:
    case Outcome::kParseFailed:
      w.Start(result.outcome == Outcome::kFailed ? "failure" : "error");
      w.Attribute("message", result.message);
      w.Attribute("type", result.outcome == Outcome::kFailed ? "ScriptFailed" : "ParseFailed");
      w.Text(result.message);
      w.End();
      break;
    case Outcome::kStopped:
    case Outcome::kNotRun:
      w.Start("skipped");
      w.Attribute("message", result.message);
      w.End();
      break;
  }
  if (!result.screenshot.empty()) {
    w.Start("system-out");
    w.Text("[[ATTACHMENT|" + result.screenshot + "]]");
    w.End();
  }
  w.End();
}

}  // namespace

std::string RenderJUnitReport(const SessionReport& report) {
  int failures = 0;
  int errors = 0;
  int skipped = 0;
  double seconds = 0.0;
  for (const ScriptResult& result : report.results) {
    // Booleans add as 0 or 1; for example, results passed, failed and not run give tests 3,
    // failures 1, errors 0 and skipped 1.
    failures += result.outcome == Outcome::kFailed;
    errors += result.outcome == Outcome::kParseFailed;
    skipped += result.outcome == Outcome::kStopped || result.outcome == Outcome::kNotRun;
    seconds += result.seconds;
  }
  // The buffer outlives the writer's block below and is freed by xmlBufferFree on every return.
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
  if (!buffer) return std::string();
  {
    Writer w(buffer.get());
    if (!w.ok()) return std::string();
    const std::string tests = std::to_string(report.results.size());
    w.Document(true);
    w.Start("testsuites");
    // The outer and inner elements carry the same totals because the report holds a single suite.
    w.Attribute("name", "automation");
    w.Attribute("tests", tests);
    w.Attribute("failures", std::to_string(failures));
    w.Attribute("errors", std::to_string(errors));
    w.Attribute("skipped", std::to_string(skipped));
    w.Attribute("time", Seconds(seconds));
    w.Start("testsuite");
    w.Attribute("name", report.suiteName);
    w.Attribute("tests", tests);
    w.Attribute("failures", std::to_string(failures));
    w.Attribute("errors", std::to_string(errors));
    w.Attribute("skipped", std::to_string(skipped));
    w.Attribute("time", Seconds(seconds));
    w.Attribute("timestamp", report.timestamp);
    for (const ScriptResult& result : report.results) WriteCase(w, report.suiteName, result);
    w.End();
    w.End();
    w.Document(false);
    if (!w.ok()) return std::string();
  }
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace quorl_authoring_tool_shell::automation
