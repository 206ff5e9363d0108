// The shell's log files: one UTF-16LE text file per process type ("browser.log",
// "renderer.log", "zygote.log") in the logs folder. Each statement builds a
// LogMessage whose prefix carries severity, local time and source position; the
// finished line goes to a process-wide logger that filters by a minimum severity,
// keeps the file under a soft size bound and flushes at once for errors.
//
// Two loggers can run in one process: the main logger (QLOG) and the renderer-side
// logger (QLOG_RENDERER), because the renderer side runs inside the shell process
// and keeps its own "renderer.log". Both share one process-wide lock, so lines
// never interleave.
//
//   QLOG(ERROR) << "Unable to open " << path;
//   QLOG_RENDERER(INFO) << "Context created";
//
// A FATAL line is an ordinary line: it never ends the process.
#ifndef QUORL_SHELL_CORE_LOGGING_H_
#define QUORL_SHELL_CORE_LOGGING_H_

#include <ctime>
#include <sstream>
#include <string>

namespace quorl_authoring_tool_shell::core {

enum LogSeverity { LOG_INFO = 0, LOG_WARNING = 1, LOG_ERROR = 2, LOG_FATAL = 3 };

// Which of the two loggers a message goes to.
enum class LogTarget { kMain, kRenderer };

// Soft bound of every log file the program creates, in bytes.
inline constexpr int kDefaultMaximumLogSize = 4096000;

// Lines written by automation start with this text.
inline constexpr const char kAutomationLogPrefix[] = "Automation: ";

// Opens the main logger for processType ("browser", "renderer" or "zygote") in the
// logs folder of the application. Returns true when this call opened a file; a
// second call while a main logger exists does nothing and returns false.
bool InitLogging(const std::string& processType, int minimumSeverity);

// As InitLogging with an explicit size bound (bytes) and folder; an empty folder
// means the application's logs folder.
bool InitLoggingWithOptions(const std::string& processType, int minimumSeverity,
                            int maximumSize, const std::string& folder);

// Writes "Session end" and closes the main logger. Lines written afterwards are
// discarded until the next InitLogging.
void ShutdownLogging();

// Flushes the file of the main logger (and of the renderer logger, if any).
void FlushLog();

// The renderer-side logger ("renderer.log") of the in-process renderer side.
bool InitRendererLogging(int minimumSeverity);
bool InitRendererLoggingWithOptions(int minimumSeverity, int maximumSize,
                                    const std::string& folder);
void ShutdownRendererLogging();

// True when a line of this severity would reach a file of the target logger.
// Used by the macros to skip formatting lines that would be dropped.
bool IsLogEnabled(LogTarget target, int severity);

// One log statement. The prefix "%c%02d%02d %02d:%02d:%02d %s:%d] " is written at
// construction; the line is handed to the logger when the object is destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line);
  LogMessage(const char* file, int line, LogSeverity severity);
  LogMessage(const char* file, int line, LogSeverity severity, LogTarget target);
  ~LogMessage();

  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  void Init(const char* file, int line);

  std::ostringstream stream_;
  LogSeverity severity_;
  LogTarget target_;
  std::tm time_{};
};

// Lets the macros discard a stream expression in the branch of a conditional.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

}  // namespace quorl_authoring_tool_shell::core

#define QUORL_LOG_TARGET_(severity, target)                                            \
  !::quorl_authoring_tool_shell::core::IsLogEnabled(                                  \
      target, ::quorl_authoring_tool_shell::core::LOG_##severity)                      \
      ? (void)0                                                                        \
      : ::quorl_authoring_tool_shell::core::LogMessageVoidify() &                      \
            ::quorl_authoring_tool_shell::core::LogMessage(                            \
                __FILE__, __LINE__, ::quorl_authoring_tool_shell::core::LOG_##severity, \
                target)                                                                \
                .stream()

// QLOG(INFO|WARNING|ERROR|FATAL) << ...: a line for the process's main logger.
#define QLOG(severity) \
  QUORL_LOG_TARGET_(severity, ::quorl_authoring_tool_shell::core::LogTarget::kMain)

// QLOG_RENDERER(...) << ...: a line for the renderer-side logger ("renderer.log").
#define QLOG_RENDERER(severity) \
  QUORL_LOG_TARGET_(severity, ::quorl_authoring_tool_shell::core::LogTarget::kRenderer)

#endif  // QUORL_SHELL_CORE_LOGGING_H_
