#include "shell/linux/preference_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <vector>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::preferences {
namespace {

// How long a writer waits for another writer to finish before it leaves the
// change to the retries, and how often those try again.
constexpr auto kLockDeadline = std::chrono::milliseconds(250);
constexpr auto kRetryInterval = std::chrono::milliseconds(500);
// The last attempt when the process ends.
constexpr auto kFinalLockDeadline = std::chrono::seconds(2);

enum class ReadOutcome { kDocument, kMissing, kNotADocument, kError };

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether close succeeded.
  bool Close() {
    int fd = std::exchange(fd_, -1);
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

std::string ErrnoText(int error) { return std::strerror(error); }

// One log line per distinct problem per process, so that a bad file read a
// thousand times does not flood the log. A problem met before logging starts
// (the first preference read precedes it) is logged when it is met again.
void LogOnce(const std::string& key, core::LogSeverity severity, const std::string& text) {
  if (!core::IsLogEnabled(core::LogTarget::kMain, severity)) return;
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!logged.insert(key).second) return;
  }
  core::LogMessage(__FILE__, __LINE__, severity).stream() << text;
}

std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(int fd, std::string* bytes) {
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The reader's report ("* Line 1, Column 4\n  Syntax error: ...\n") as one
// log-friendly line ("Line 1, Column 4: Syntax error: ...").
std::string OneLine(const std::string& report) {
  std::string text;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t first = line.find_first_not_of(" \t*");
    if (first == std::string::npos) continue;
    std::size_t last = line.find_last_not_of(" \t\r");
    if (!text.empty()) text += line.compare(first, 5, "Line ") == 0 ? "; " : ": ";
    text += line.substr(first, last - first + 1);
  }
  return text.empty() ? "not JSON" : text;
}

// A preference document is an object whose members are all objects.
bool IsPreferenceDocument(const Json::Value& root) {
  if (!root.isObject()) return false;
  for (const Json::Value& section : root) {
    if (!section.isObject()) return false;
  }
  return true;
}

ReadOutcome ReadDocument(const std::string& path, Json::Value* root, std::string* detail, struct stat* info) {
  // Without blocking: a FIFO or device planted at the path must not stall the
  // reader; anything but a regular file is refused below.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    if (errno == ENOENT) return ReadOutcome::kMissing;
    *detail = ErrnoText(errno);
    return ReadOutcome::kError;
  }
  if (fstat(fd.get(), info) != 0) {
    *detail = ErrnoText(errno);
    return ReadOutcome::kError;
  }
  if (!S_ISREG(info->st_mode)) {
    *detail = "not a regular file";
    return ReadOutcome::kError;
  }
  std::string bytes;
  if (!ReadWholeFile(fd.get(), &bytes)) {
    *detail = ErrnoText(errno);
    return ReadOutcome::kError;
  }
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  try {
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &parsed, &errors)) {
      *detail = OneLine(errors);
      return ReadOutcome::kNotADocument;
    }
  } catch (const std::exception& error) {
    // The reader throws for input beyond its limits (nesting depth).
    *detail = error.what();
    return ReadOutcome::kNotADocument;
  }
  if (!IsPreferenceDocument(parsed)) {
    *detail = "the top level is not an object of sections";
    return ReadOutcome::kNotADocument;
  }
  *root = std::move(parsed);
  return ReadOutcome::kDocument;
}

std::string FileStateKey(const std::string& path, const struct stat& info) {
  std::ostringstream key;
  key << path << '|' << info.st_dev << '|' << info.st_ino << '|' << info.st_size << '|' << info.st_mtim.tv_sec << '.'
      << info.st_mtim.tv_nsec;
  return key.str();
}

// Creates the missing folders of `folder`, private to the user.
bool CreateFolders(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (errno != ENOENT) return false;
  std::string parent = FolderOf(folder);
  if (parent != folder && !CreateFolders(parent)) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Exclusive advisory lock on a lock file, held until destruction.
class WriterLock {
 public:
  // False with `busy` set when another writer still holds the lock at the deadline.
  bool Acquire(const std::string& lockPath, std::chrono::milliseconds wait, std::string* detail, bool* busy) {
    *busy = false;
    fd_ = std::make_unique<FileDescriptor>(
        open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
    if (!fd_->valid()) {
      *detail = ErrnoText(errno);
      return false;
    }
    // flock cannot wait with a deadline; retry with a growing pause instead.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (flock(fd_->get(), LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        *detail = ErrnoText(errno);
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        *detail = "another writer holds the lock";
        *busy = true;
        return false;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }

 private:
  std::unique_ptr<FileDescriptor> fd_;
};

// The file a write replaces: the target of a symbolic link, so that a linked
// preference file stays linked.
std::string ResolveWriteTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// Renames `path` to "<path>.corrupt-<local time>[-n]" without replacing anything.
bool KeepAside(const std::string& path, std::string* keptAs) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".corrupt-" + stamp;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      *keptAs = candidate;
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: link refuses to replace, too.
    if (link(path.c_str(), candidate.c_str()) == 0) {
      unlink(path.c_str());
      *keptAs = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool SyncFolder(const std::string& folder) {
  FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && fsync(fd.get()) == 0;
}

// Writes `text` to a new file in the target's folder and renames it over the target.
bool ReplaceFile(const std::string& target, const std::string& text, std::string* detail) {
  const std::string folder = FolderOf(target);
  std::string temporary = folder + "/." + FileNameOf(target) + ".XXXXXX";
  FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) {
    *detail = "cannot create a temporary file in " + folder + ": " + ErrnoText(errno);
    return false;
  }
  bool written = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  int error = errno;
  written = fd.Close() && written;
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) error = errno;
    unlink(temporary.c_str());
    *detail = ErrnoText(error);
    return false;
  }
  SyncFolder(folder);
  return true;
}

enum class WriteOutcome { kWritten, kFailed, kLockBusy };

// Applies `changes` in order to the file's current document and replaces it,
// under the writers' lock. One log line for a failure other than a busy lock.
WriteOutcome WriteChanges(const std::string& path, const std::vector<PreferenceFile::Change>& changes,
                          std::chrono::milliseconds lockWait) {
  const std::string folder = FolderOf(path);
  if (!CreateFolders(folder)) {
    QLOG(ERROR) << "Cannot create preference folder " << folder << ": " << ErrnoText(errno);
    return WriteOutcome::kFailed;
  }
  std::string detail;
  WriterLock lock;
  bool busy = false;
  if (!lock.Acquire(path + ".lock", lockWait, &detail, &busy)) {
    if (busy) return WriteOutcome::kLockBusy;
    QLOG(ERROR) << "Cannot lock preference file " << path << ": " << detail;
    return WriteOutcome::kFailed;
  }
  const std::string target = ResolveWriteTarget(path);
  Json::Value root(Json::objectValue);
  struct stat info {};
  switch (ReadDocument(target, &root, &detail, &info)) {
    case ReadOutcome::kDocument:
    case ReadOutcome::kMissing:
      break;
    case ReadOutcome::kNotADocument: {
      std::string keptAs;
      if (!KeepAside(target, &keptAs)) {
        QLOG(ERROR) << "Preference file " << target << " cannot be parsed (" << detail
                    << ") and cannot be kept aside: " << ErrnoText(errno);
        return WriteOutcome::kFailed;
      }
      QLOG(WARNING) << "Preference file " << target << " cannot be parsed (" << detail << "); kept aside as "
                    << keptAs;
      root = Json::Value(Json::objectValue);
      break;
    }
    case ReadOutcome::kError:
      QLOG(ERROR) << "Cannot read preference file " << target << ": " << detail;
      return WriteOutcome::kFailed;
  }
  bool changed = false;
  for (const PreferenceFile::Change& change : changes) changed = change(&root) || changed;
  if (!changed) return WriteOutcome::kFailed;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, root) + "\n";
  if (!ReplaceFile(target, text, &detail)) {
    QLOG(ERROR) << "Cannot write preference file " << target << ": " << detail;
    return WriteOutcome::kFailed;
  }
  return WriteOutcome::kWritten;
}

// Changes whose write found the lock held by another process, per file and in
// order. Readers in this process see them at once; a thread of their own
// writes them once the lock is free, and the last try is made when the
// process ends. All writes of the process go through here, one at a time.
class DeferredChanges {
 public:
  static DeferredChanges& Instance() {
    static DeferredChanges instance;
    return instance;
  }

  ~DeferredChanges() {
    {
      std::lock_guard<std::mutex> lock(pendingMutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (retry_.joinable()) retry_.join();
    std::lock_guard<std::mutex> writing(writeMutex_);
    for (auto& [path, changes] : Snapshot()) {
      if (WriteChanges(path, changes, kFinalLockDeadline) == WriteOutcome::kWritten) continue;
      QLOG(ERROR) << "Preference changes not saved: " << path << " stayed locked by another process";
    }
  }

  // Applies `change` after the deferred ones; true when written or deferred.
  bool Write(const std::string& path, const PreferenceFile::Change& change) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::vector<PreferenceFile::Change> changes = Pending(path);
    changes.push_back(change);
    switch (WriteChanges(path, changes, kLockDeadline)) {
      case WriteOutcome::kWritten:
        Forget(path, changes.size() - 1);
        return true;
      case WriteOutcome::kFailed:
        return false;
      case WriteOutcome::kLockBusy:
        break;
    }
    if (Defer(path, change)) {
      QLOG(WARNING) << "Preference file " << path
                    << " is locked by another process; the change is written once the lock is free";
    }
    return true;
  }

  // The deferred changes of `path` applied to `root`; false when there are none.
  bool ApplyTo(const std::string& path, Json::Value* root) {
    std::vector<PreferenceFile::Change> changes = Pending(path);
    for (const PreferenceFile::Change& change : changes) change(root);
    return !changes.empty();
  }

 private:
  std::vector<PreferenceFile::Change> Pending(const std::string& path) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    auto it = pending_.find(path);
    return it == pending_.end() ? std::vector<PreferenceFile::Change>() : it->second;
  }

  std::map<std::string, std::vector<PreferenceFile::Change>> Snapshot() {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    return pending_;
  }

  // Drops the first `count` deferred changes of `path` (now written).
  void Forget(const std::string& path, std::size_t count) {
    if (count == 0) return;
    std::lock_guard<std::mutex> lock(pendingMutex_);
    auto it = pending_.find(path);
    if (it == pending_.end()) return;
    it->second.erase(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(count));
    if (it->second.empty()) pending_.erase(it);
  }

  // Queues `change`; true when it is the first deferred change of `path`.
  bool Defer(const std::string& path, const PreferenceFile::Change& change) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    std::vector<PreferenceFile::Change>& changes = pending_[path];
    changes.push_back(change);
    if (!retrying_) {
      if (retry_.joinable()) retry_.join();  // ended: it found nothing left
      retrying_ = true;
      retry_ = std::thread([this] { RetryLoop(); });
    }
    return changes.size() == 1;
  }

  void RetryLoop() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(pendingMutex_);
        if (wake_.wait_for(lock, kRetryInterval, [this] { return stop_; })) {
          retrying_ = false;
          return;
        }
      }
      std::lock_guard<std::mutex> writing(writeMutex_);
      for (auto& [path, changes] : Snapshot()) {
        if (WriteChanges(path, changes, kLockDeadline) != WriteOutcome::kWritten) continue;
        Forget(path, changes.size());
        QLOG(INFO) << "Preference file " << path << " written after its lock was released";
      }
      std::lock_guard<std::mutex> lock(pendingMutex_);
      if (pending_.empty() || stop_) {
        retrying_ = false;
        return;
      }
    }
  }

  std::mutex writeMutex_;    // one write attempt at a time
  std::mutex pendingMutex_;  // pending_, retrying_, stop_
  std::condition_variable wake_;
  std::map<std::string, std::vector<PreferenceFile::Change>> pending_;
  std::thread retry_;
  bool retrying_ = false;
  bool stop_ = false;
};

}  // namespace

PreferenceFile::PreferenceFile(std::string path) : path_(std::move(path)) {}

bool PreferenceFile::Load(Json::Value* root) const {
  *root = Json::Value(Json::objectValue);
  if (path_.empty()) return false;
  std::string detail;
  struct stat info {};
  bool read = false;
  switch (ReadDocument(path_, root, &detail, &info)) {
    case ReadOutcome::kDocument:
    case ReadOutcome::kMissing:
      read = true;
      break;
    case ReadOutcome::kNotADocument:
      LogOnce(FileStateKey(path_, info), core::LOG_ERROR,
              "Preference file " + path_ + " cannot be parsed (" + detail +
                  "); its values are ignored and the next change keeps it aside");
      *root = Json::Value(Json::objectValue);
      break;
    case ReadOutcome::kError:
      LogOnce(path_ + "|" + detail, core::LOG_ERROR, "Cannot read preference file " + path_ + ": " + detail);
      *root = Json::Value(Json::objectValue);
      break;
  }
  return DeferredChanges::Instance().ApplyTo(path_, root) || read;
}

bool PreferenceFile::Update(const Change& change) const {
  if (path_.empty()) return false;
  return DeferredChanges::Instance().Write(path_, change);
}

}  // namespace quorl_authoring_tool_shell::preferences
