#include "shell/core/logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <locale>
#include <memory>
#include <mutex>

#include "shell/core/platform_utils_base.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::core {
namespace {

constexpr char kSeverityLetters[] = {'I', 'W', 'E', 'F'};
constexpr int kNoLogging = INT_MAX;

int ClampSeverity(int severity) {
  if (severity < LOG_INFO) return LOG_INFO;
  if (severity > LOG_FATAL) return LOG_FATAL;
  return severity;
}

// One log file. Every member is used only inside the logging lock.
class Logger {
 public:
  explicit Logger(std::string processType) : process_type_(std::move(processType)) {}
  ~Logger() { Close(); }

  const std::string& process_type() const { return process_type_; }
  bool is_open() const { return file_ != nullptr; }
  int minimum_severity() const { return minimum_severity_; }

  bool Open(int minimumSeverity, int maximumSize, const std::string& folder) {
    std::string directory = folder;
    if (directory.empty()) {
      std::unique_ptr<PlatformUtilsBase> platform = PlatformUtilsBase::Create();
      if (!platform || !platform->GetLogsFolder(&directory)) return false;
    }
    if (directory.empty() || directory.back() != kPathSeparator) directory += kPathSeparator;
    path_ = directory + process_type_ + ".log";

    struct stat info;
    current_size_ = (stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ? info.st_size : 0;
    minimum_severity_ = minimumSeverity;
    maximum_size_ = maximumSize;

    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY;
    if (maximum_size_ < current_size_) {
      flags |= O_TRUNC;
      current_size_ = 0;
    }
    int fd = open(path_.c_str(), flags, 0600);
    if (fd < 0) return false;
    // Other writers are kept out while the file is in use, as with an exclusive
    // share mode; a second logger on the same file drops its lines instead.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    file_ = fdopen(fd, "a");
    if (!file_) {
      close(fd);
      return false;
    }
    WriteByteOrderMarkIfEmpty();
    return true;
  }

  void Close() {
    if (file_) {
      fclose(file_);  // flushes; closing releases the lock
      file_ = nullptr;
    }
  }

  void Flush() {
    if (file_) fflush(file_);
  }

  // `text` is the whole line without its line end, UTF-8.
  void Write(int severity, const std::string& text) {
    if (severity < minimum_severity_) return;
    std::u16string wide = FromUtf8(text);
    const int64_t counted = 2 * static_cast<int64_t>(wide.size()) + 4;
    if (maximum_size_ < current_size_ + counted) {
      ++truncation_count_;
      Truncate();
      current_size_ = 0;
      for (int& count : line_counts_) count = 0;
    }
    if (!file_) return;

    // Line feeds are written as CR LF, as a text-mode file does.
    std::string bytes;
    bytes.reserve(2 * wide.size() + 8);
    auto put = [&bytes](char16_t unit) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    };
    for (char16_t unit : wide) {
      if (unit == u'\n') put(u'\r');
      put(unit);
    }
    put(u'\r');
    put(u'\n');
    fwrite(bytes.data(), 1, bytes.size(), file_);
    const int clamped = ClampSeverity(severity);
    if (clamped >= LOG_ERROR) fflush(file_);
    ++line_counts_[clamped];
    current_size_ += counted;
  }

 private:
  // A new or emptied file starts with the UTF-16LE byte-order mark, so that text
  // tools recognise the encoding. It is not counted in the size.
  void WriteByteOrderMarkIfEmpty() {
    struct stat info;
    if (fstat(fileno(file_), &info) == 0 && info.st_size == 0) {
      fwrite("\xFF\xFE", 1, 2, file_);
    }
  }

  // Empties the file in place; the logger keeps running without a file when
  // that fails.
  void Truncate() {
    if (!file_) return;
    fflush(file_);
    if (ftruncate(fileno(file_), 0) != 0) {
      Close();
      return;
    }
    WriteByteOrderMarkIfEmpty();
  }

  const std::string process_type_;
  std::string path_;
  FILE* file_ = nullptr;
  int maximum_size_ = 0;
  int64_t current_size_ = 0;
  int minimum_severity_ = LOG_ERROR;
  int truncation_count_ = 0;
  int line_counts_[4] = {};
};

// The process-wide logging lock and the two loggers it guards.
std::mutex g_lock;
Logger* g_main_logger = nullptr;
Logger* g_renderer_logger = nullptr;
// Lowest severity that reaches a file, per target; read without the lock by
// IsLogEnabled, written inside it.
std::atomic<int> g_main_threshold{kNoLogging};
std::atomic<int> g_renderer_threshold{kNoLogging};

// The logger a target writes to. Renderer-side lines go to the main logger when
// the process itself is a renderer and has no separate renderer logger.
Logger* LoggerFor(LogTarget target) {
  if (target == LogTarget::kMain) return g_main_logger;
  if (g_renderer_logger) return g_renderer_logger;
  if (g_main_logger && g_main_logger->process_type() == "renderer") return g_main_logger;
  return nullptr;
}

int ThresholdOf(const Logger* logger) {
  return (logger && logger->is_open()) ? logger->minimum_severity() : kNoLogging;
}

void UpdateThresholds() {
  g_main_threshold.store(ThresholdOf(LoggerFor(LogTarget::kMain)), std::memory_order_relaxed);
  g_renderer_threshold.store(ThresholdOf(LoggerFor(LogTarget::kRenderer)),
                             std::memory_order_relaxed);
}

std::string FormatPrefix(int severity, const std::tm& time, const char* file, int line) {
  char prefix[64 + PATH_MAX];
  snprintf(prefix, sizeof(prefix), "%c%02d%02d %02d:%02d:%02d %s:%d] ",
           kSeverityLetters[ClampSeverity(severity)], time.tm_mon + 1, time.tm_mday, time.tm_hour,
           time.tm_min, time.tm_sec, file ? file : "", line);
  return prefix;
}

bool IsKnownProcessType(const std::string& processType) {
  return processType == "browser" || processType == "renderer" || processType == "zygote";
}

// Creates, publishes and opens a logger in `*slot`. Publishing comes first, so a
// logger whose file could not be opened still exists and drops its lines.
bool CreateLogger(Logger** slot, const std::string& processType, int minimumSeverity,
                  int maximumSize, const std::string& folder) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (*slot) return false;
  *slot = new Logger(processType);
  const bool opened = (*slot)->Open(minimumSeverity, maximumSize, folder);
  UpdateThresholds();
  if (opened) {
    (*slot)->Write(LOG_INFO,
                   FormatPrefix(LOG_INFO, GetLocalTimeNow(), __FILE__, __LINE__) +
                       "Session start Linux");
  }
  return opened;
}

void DestroyLogger(Logger** slot, LogTarget target) {
  if (!*slot) return;
  LogMessage(__FILE__, __LINE__, LOG_INFO, target).stream() << "Session end";
  std::lock_guard<std::mutex> hold(g_lock);
  delete *slot;
  *slot = nullptr;
  UpdateThresholds();
}

}  // namespace

bool InitLogging(const std::string& processType, int minimumSeverity) {
  return InitLoggingWithOptions(processType, minimumSeverity, kDefaultMaximumLogSize, "");
}

bool InitLoggingWithOptions(const std::string& processType, int minimumSeverity, int maximumSize,
                            const std::string& folder) {
  if (processType.empty() || maximumSize <= 0 || !IsKnownProcessType(processType)) return false;
  {
    // A renderer process with an in-process renderer logger would open the same
    // file twice.
    std::lock_guard<std::mutex> hold(g_lock);
    if (processType == "renderer" && g_renderer_logger) return false;
  }
  return CreateLogger(&g_main_logger, processType, minimumSeverity, maximumSize, folder);
}

void ShutdownLogging() {
  DestroyLogger(&g_main_logger, LogTarget::kMain);
}

bool InitRendererLogging(int minimumSeverity) {
  return InitRendererLoggingWithOptions(minimumSeverity, kDefaultMaximumLogSize, "");
}

bool InitRendererLoggingWithOptions(int minimumSeverity, int maximumSize,
                                    const std::string& folder) {
  if (maximumSize <= 0) return false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_main_logger && g_main_logger->process_type() == "renderer") return false;
  }
  return CreateLogger(&g_renderer_logger, "renderer", minimumSeverity, maximumSize, folder);
}

void ShutdownRendererLogging() {
  DestroyLogger(&g_renderer_logger, LogTarget::kRenderer);
}

void FlushLog() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_main_logger) g_main_logger->Flush();
  if (g_renderer_logger) g_renderer_logger->Flush();
}

bool IsLogEnabled(LogTarget target, int severity) {
  const std::atomic<int>& threshold =
      target == LogTarget::kMain ? g_main_threshold : g_renderer_threshold;
  return severity >= threshold.load(std::memory_order_relaxed);
}

LogMessage::LogMessage(const char* file, int line)
    : severity_(LOG_INFO), target_(LogTarget::kMain) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), target_(LogTarget::kMain) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity, LogTarget target)
    : severity_(severity), target_(target) {
  Init(file, line);
}

void LogMessage::Init(const char* file, int line) {
  stream_.imbue(std::locale::classic());
  time_ = GetLocalTimeNow();
  stream_ << FormatPrefix(severity_, time_, file, line);
}

LogMessage::~LogMessage() {
  std::string text = stream_.str();
  std::lock_guard<std::mutex> hold(g_lock);
  if (Logger* logger = LoggerFor(target_)) logger->Write(severity_, text);
}

}  // namespace quorl_authoring_tool_shell::core
