/*
 * Tests the logging module. InitLoggingWithOptions opens one logger for the process, which writes
 * <type>.log into a folder; QLOG writes lines to it filtered by severity, and FlushLog and
 * ShutdownLogging push buffered lines to disk. A separate renderer logger, opened by
 * InitRendererLoggingWithOptions and fed by QLOG_RENDERER and LogJavaScriptStack, writes
 * renderer.log. Files are UTF-16LE with a byte-order mark and CR LF line ends, and a file is
 * emptied to stay under its size bound. Because loggers are process state, the fixture shuts both
 * down after every test, and its helpers flush before reading and decoding a file.
 */
#include "shell/core/logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/utils.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::core {
namespace {

using ::testing::ElementsAre;
using test_support::DecodeLogLines;
using test_support::MessageOf;
using test_support::ReadFile;
using test_support::ScopedTempDir;
using test_support::WriteFile;

// Every test leaves the process without loggers.
class LoggingTest : public ::testing::Test {
 protected:
  // Runs even after a test has shut a logger down itself, so a repeated shutdown must do nothing.
  void TearDown() override {
    ShutdownLogging();
    ShutdownRendererLogging();
  }

  // Flushes first so that buffered lines below ERROR are on disk; wellFormed reports whether the
  // bytes decoded as whole UTF-16LE lines, each ended by CR LF.
  std::vector<std::string> LinesOf(const std::string& name, bool* wellFormed = nullptr) {
    FlushLog();
    return DecodeLogLines(ReadFile(folder_.Child(name)), wellFormed);
  }

  std::vector<std::string> MessagesOf(const std::string& name) {
    std::vector<std::string> messages;
    // MessageOf drops the prefix and keeps only the text written after it.
    for (const std::string& line : LinesOf(name)) messages.push_back(MessageOf(line));
    return messages;
  }

  ScopedTempDir folder_;
};

TEST_F(LoggingTest, LineIsUtf16LeWithPrefixAndCrLf) {
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  // The QLOG call is on the next line, so the prefix must name that line number.
  const int line = __LINE__ + 1;
  QLOG(WARNING) << "value " << 42 << " \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  QLOG(INFO) << "two\nlines";
  ShutdownLogging();

  const std::string bytes = ReadFile(folder_.Child("browser.log"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "a new file starts with the byte-order mark";

  bool wellFormed = false;
  const std::vector<std::string> lines = DecodeLogLines(bytes, &wellFormed);
  EXPECT_TRUE(wellFormed) << "UTF-16LE lines, each ended by CR LF, no bare line feed";
  // Session start, the warning, the two parts of the two-line message, and session end.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(MessageOf(lines[0]), "Session start Linux");
  // The prefix is the severity letter, month and day, hour:minute:second, then the source path and
  // line followed by ']'; beyond the format only the month's range and the hour's upper limit are
  // checked.
  const std::regex prefix(R"(W(\d\d)(\d\d) (\d\d):(\d\d):(\d\d) tests/unit/core/logging_test\.cc:)" +
                          std::to_string(line) + R"(\] value 42 .*)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match, prefix)) << lines[1];
  EXPECT_GE(std::stoi(match[1]), 1);
  EXPECT_LE(std::stoi(match[1]), 12);
  EXPECT_LE(std::stoi(match[3]), 23);
  EXPECT_EQ(MessageOf(lines[1]), "value 42 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The text's own line feed is written as CR LF too.
  EXPECT_EQ(MessageOf(lines[2]), "two");
  // The continuation line carries no prefix.
  EXPECT_EQ(lines[3], "lines");
  EXPECT_EQ(MessageOf(lines[4]), "Session end");

  // Raw bytes of the message: the surrogate pair of U+1F600 in little-endian order.
  EXPECT_NE(bytes.find(std::string("\x3D\xD8\x00\xDE", 4)), std::string::npos);
}

TEST_F(LoggingTest, MinimumSeverityFiltersAndErrorsReachDiskAtOnce) {
  // LOG_ERROR drops INFO and WARNING, while FATAL passes.
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_ERROR, kDefaultMaximumLogSize, folder_.path()));
  QLOG(INFO) << "info";
  QLOG(WARNING) << "warning";
  QLOG(ERROR) << "error";
  // Read without FlushLog: an ERROR line is flushed when written.
  EXPECT_THAT(DecodeLogLines(ReadFile(folder_.Child("browser.log"))).size(), 1u);
  QLOG(FATAL) << "fatal";  // an ordinary line: the process goes on
  // A LogMessage built without a severity is INFO, so it is filtered out here.
  LogMessage(__FILE__, __LINE__).stream() << "no severity is INFO";
  ShutdownLogging();
  // No session start or end lines appear, so at LOG_ERROR they are filtered like other lines.
  EXPECT_THAT(MessagesOf("browser.log"), ElementsAre("error", "fatal"));
  // The FATAL line's prefix starts with F.
  EXPECT_EQ(LinesOf("browser.log")[1][0], 'F');
}

TEST_F(LoggingTest, ProcessTypesAndOptions) {
  struct Case {
    std::string type;
    int maximumSize;
    bool opens;
  };
  // Only the exact lowercase types browser, renderer and zygote open a log, and the size bound
  // must be positive; an empty type is checked against browser.log, which must stay empty.
  const Case cases[] = {
      {"browser", kDefaultMaximumLogSize, true}, {"renderer", kDefaultMaximumLogSize, true},
      {"zygote", kDefaultMaximumLogSize, true},  {"gpu-process", kDefaultMaximumLogSize, false},
      {"Browser", kDefaultMaximumLogSize, false}, {"", kDefaultMaximumLogSize, false},
      {"browser", 0, false},                      {"browser", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.maximumSize));
    ScopedTempDir folder;
    EXPECT_EQ(InitLoggingWithOptions(c.type, LOG_INFO, c.maximumSize, folder.path()), c.opens);
    QLOG(ERROR) << "line";
    ShutdownLogging();
    const std::string file = folder.Child((c.type.empty() ? "browser" : c.type) + ".log");
    // A logger that failed to open writes nothing, even an ERROR line.
    EXPECT_EQ(!ReadFile(file).empty(), c.opens);
  }
}

TEST_F(LoggingTest, SecondInitAndMissingFolder) {
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  ScopedTempDir other;
  // While a logger is open a second init fails, and the first logger keeps receiving lines.
  EXPECT_FALSE(InitLoggingWithOptions("zygote", LOG_INFO, kDefaultMaximumLogSize, other.path()));
  QLOG(ERROR) << "still the first";
  ShutdownLogging();
  EXPECT_TRUE(ReadFile(other.Child("zygote.log")).empty());
  EXPECT_EQ(MessagesOf("browser.log")[1], "still the first");

  // A folder that does not exist: the logger exists, drops its lines, and blocks
  // a second initialisation until shut down.
  EXPECT_FALSE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize,
                                      folder_.Child("missing")));
  QLOG(ERROR) << "dropped";
  EXPECT_FALSE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  ShutdownLogging();
  EXPECT_TRUE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
}

// A line of `units` UTF-16 code units (prefix included) counts 2 * units + 4 bytes.
TEST_F(LoggingTest, FileIsEmptiedWhenTheNextLineWouldPassTheBound) {
  // Measure one line first.
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_ERROR, kDefaultMaximumLogSize, folder_.path()));
  auto writeLine = [](int n) { QLOG(ERROR) << "line " << n; };
  writeLine(0);
  ShutdownLogging();
  const std::vector<std::string> measured = LinesOf("browser.log");
  ASSERT_EQ(measured.size(), 1u);
  // FromUtf8 turns the decoded line back into UTF-16 so its size is the unit count; a 40-unit
  // line, for example, counts 84 bytes.
  const int counted = 2 * static_cast<int>(FromUtf8(measured[0]).size()) + 4;
  // At LOG_ERROR no session lines are written, and emptying the file leaves only the new lines to
  // count against the bound.
  ASSERT_TRUE(WriteFile(folder_.Child("browser.log"), ""));

  // Room for exactly three lines: the fourth empties the file and comes first.
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_ERROR, 3 * counted, folder_.path()));
  for (int n = 1; n <= 3; ++n) writeLine(n);
  EXPECT_THAT(MessagesOf("browser.log"), ElementsAre("line 1", "line 2", "line 3"));
  writeLine(4);
  writeLine(5);
  EXPECT_THAT(MessagesOf("browser.log"), ElementsAre("line 4", "line 5"));
  ShutdownLogging();
  // An emptied file starts again with the byte-order mark.
  EXPECT_EQ(ReadFile(folder_.Child("browser.log")).substr(0, 2), "\xFF\xFE");
}

TEST_F(LoggingTest, ExistingFileIsAppendedToOrTruncatedAtOpen) {
  struct Case {
    int existingBytes;
    int maximumSize;
    bool kept;
  };
  // Only a file larger than the bound is emptied at open.
  const Case cases[] = {{100, 1000, true}, {1000, 1000, true}, {1002, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existingBytes);
    // Earlier content: UTF-16LE lines "x" CR LF after a byte-order mark.
    std::string existing = "\xFF\xFE";
    while (static_cast<int>(existing.size()) < c.existingBytes) existing += std::string("x\0\r\0\n\0", 6);
    existing.resize(c.existingBytes);
    ASSERT_TRUE(WriteFile(folder_.Child("zygote.log"), existing));
    // At LOG_ERROR nothing is written, so the file shows only what opening did to it.
    ASSERT_TRUE(InitLoggingWithOptions("zygote", LOG_ERROR, c.maximumSize, folder_.path()));
    ShutdownLogging();
    EXPECT_EQ(ReadFile(folder_.Child("zygote.log")), c.kept ? existing : "\xFF\xFE");
  }

  // A line that fits is appended behind the earlier content.
  const std::string existing("\xFF\xFEo\0l\0d\0\r\0\n\0", 12);
  ASSERT_TRUE(WriteFile(folder_.Child("zygote.log"), existing));
  ASSERT_TRUE(InitLoggingWithOptions("zygote", LOG_ERROR, 1000, folder_.path()));
  QLOG(ERROR) << "new";
  ShutdownLogging();
  const std::vector<std::string> lines = LinesOf("zygote.log");
  ASSERT_EQ(lines.size(), 2u);
  // An earlier line without a prefix comes back whole.
  EXPECT_EQ(lines[0], "old");
  EXPECT_EQ(MessageOf(lines[1]), "new");
}

TEST_F(LoggingTest, ConcurrentLinesStayWhole) {
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  constexpr int kLinesPerThread = 200;
  const std::string textA(300, 'a');
  const std::string textB(300, 'b');
  // Each thread writes numbered lines in order; the check below needs every line whole and each
  // thread's numbers in sequence.
  auto writer = [](const std::string& text) {
    for (int i = 0; i < kLinesPerThread; ++i) QLOG(INFO) << text << i;
  };
  std::thread first(writer, textA);
  std::thread second(writer, textB);
  first.join();
  second.join();
  ShutdownLogging();

  bool wellFormed = false;
  const std::vector<std::string> lines = LinesOf("browser.log", &wellFormed);
  EXPECT_TRUE(wellFormed);
  // Every written line plus the session start and end lines.
  ASSERT_EQ(lines.size(), 2u + 2 * kLinesPerThread);
  int nextA = 0, nextB = 0;
  // Skips the session start and end lines at either end.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string message = MessageOf(lines[i]);
    if (message.compare(0, textA.size(), textA) == 0) {
      EXPECT_EQ(message, textA + std::to_string(nextA++));
    } else {
      EXPECT_EQ(message, textB + std::to_string(nextB++));
    }
  }
  EXPECT_EQ(nextA, kLinesPerThread);
  EXPECT_EQ(nextB, kLinesPerThread);
}

TEST_F(LoggingTest, RendererLoggerRunsBesideTheMainLogger) {
  ASSERT_TRUE(InitLoggingWithOptions("browser", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  // Without a renderer logger, renderer-side lines of a browser process are dropped.
  QLOG_RENDERER(ERROR) << "before";
  ASSERT_TRUE(InitRendererLoggingWithOptions(LOG_WARNING, kDefaultMaximumLogSize, folder_.path()));
  // Only one renderer logger can be open at a time.
  EXPECT_FALSE(InitRendererLoggingWithOptions(LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  QLOG(INFO) << "main";
  // Renderer lines follow the renderer logger's own LOG_WARNING threshold, not the main logger's
  // LOG_INFO.
  QLOG_RENDERER(INFO) << "below the renderer threshold";
  QLOG_RENDERER(WARNING) << "renderer";
  ShutdownRendererLogging();
  // Once the renderer logger is shut down, renderer lines are dropped again and do not go to
  // browser.log.
  QLOG_RENDERER(ERROR) << "after";
  ShutdownLogging();

  EXPECT_THAT(MessagesOf("browser.log"), ElementsAre("Session start Linux", "main", "Session end"));
  EXPECT_THAT(MessagesOf("renderer.log"), ElementsAre("renderer"));
}

TEST_F(LoggingTest, RendererProcessKeepsOneRendererLog) {
  ASSERT_TRUE(InitLoggingWithOptions("renderer", LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  // The in-process renderer logger would open the same file again.
  EXPECT_FALSE(InitRendererLoggingWithOptions(LOG_INFO, kDefaultMaximumLogSize, folder_.path()));
  // In a renderer process, QLOG_RENDERER lines go to the main logger's renderer.log.
  QLOG_RENDERER(INFO) << "renderer side";
  ShutdownLogging();
  EXPECT_THAT(MessagesOf("renderer.log"),
              ElementsAre("Session start Linux", "renderer side", "Session end"));
}

TEST_F(LoggingTest, JavaScriptStackGoesToTheRendererLog) {
  ASSERT_TRUE(InitRendererLoggingWithOptions(LOG_ERROR, kDefaultMaximumLogSize, folder_.path()));
  // An empty stack writes nothing: the five lines checked below all come from the second call.
  LogJavaScriptStack({});
  LogJavaScriptStack({{"onClick", "https://app/x.js", 12, 5, true},
                      {"", "", 0, 0, false},
                      {"init", "", 3, 1, true}});
  ShutdownRendererLogging();
  const std::vector<std::string> lines = LinesOf("renderer.log");
  // A header line with an ERROR prefix, one line per frame without a prefix, then an empty line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0][0], 'E');
  EXPECT_EQ(MessageOf(lines[0]), "Javascript Stack");
  EXPECT_EQ(lines[1], "          onClick (https://app/x.js:12:5)");
  EXPECT_EQ(lines[2], "Invalid stack frame encountered!");
  // An empty script name prints as unavailable, and the frame with false in its last field printed
  // the invalid-frame line instead.
  EXPECT_EQ(lines[3], "          init (unavailable:3:1)");
  EXPECT_EQ(lines[4], "");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
