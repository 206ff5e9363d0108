/*
 * Implements the shell's file operations on Linux on top of POSIX calls and std::filesystem. These
 * cover existence, time and size queries, writes through ReplaceFileContent so a new or replaced
 * file appears only when complete, and deletions that either move items to the desktop trash or
 * remove them outright. Folder copies are built under a hidden sibling name and then renamed into
 * place, and folder listings stop when a time budget runs out. Every deletion passes through
 * TrashOrRemove, which refuses the file system root and the home folder. URL reads go through
 * downloader_, whose completions are posted to the IO thread; the destructor stops any downloads
 * still running.
 */
#include "shell/linux/file_io_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <utility>

#include "deployment_values.h"
#include "shell/core/logging.h"
#include "shell/framework/task.h"
#include "shell/linux/desktop_trash.h"
#include "shell/core/file_replace.h"
#include "shell/linux/platform_utils.h"

namespace quorl_authoring_tool_shell {
namespace {

using file_io::DirectoryEntry;
using file_io::FileContent;
using file_io::ReplaceFileContent;
using file_io::ReplaceOptions;
using file_io::RenameWithoutReplacing;

// Used only in log lines, where an empty path prints as NULL.
const char* OrNull(const std::string& text) { return text.empty() ? "NULL" : text.c_str(); }

int64_t Milliseconds(const struct statx_timestamp& time) {
  // Example: 2 s and 345,678,901 ns give 2000 + 345 = 2345 ms; the sub-millisecond part is
  // dropped.
  return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Creation time (the modification time where the file system keeps none) and
// modification time, of the item a link points to.
bool ReadTimes(int folder, const char* name, int flags, int64_t* creationMs, int64_t* modifiedMs,
               struct statx* info) {
  // STATX_BTIME is requested, but only stx_mask tells whether the file system filled it in.
  if (statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME, info) != 0) return false;
  *modifiedMs = Milliseconds(info->stx_mtime);
  *creationMs = (info->stx_mask & STATX_BTIME) ? Milliseconds(info->stx_btime) : *modifiedMs;
  return true;
}

bool ItemExists(const std::string& path) {
  struct stat info{};
  // lstat looks at the name itself, so a link that leads nowhere still counts as existing.
  return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The lower-case extensions of a ";"-separated filter.
std::vector<std::string> ParseExtensionFilter(const std::string& filter) {
  std::vector<std::string> extensions;
  size_t start = 0;
  // Example: "TXT;;md" yields "txt" and "md", because the empty piece between the two separators
  // is skipped; an empty filter yields no extensions, which lets every name pass.
  while (start <= filter.size()) {
    size_t end = filter.find(';', start);
    if (end == std::string::npos) end = filter.size();
    if (end > start) extensions.push_back(LowerAscii(filter.substr(start, end - start)));
    start = end + 1;
  }
  return extensions;
}

bool PassesExtensionFilter(const std::string& name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  // Only the text after the last dot counts: "a.tar.GZ" matches "gz", and a name with no dot fails
  // any non-empty filter.
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = LowerAscii(name.substr(dot + 1));
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::string WithoutTrailingSeparator(std::string path) {
  // A lone "/" is kept, so the root never becomes an empty path.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True when candidate is folder or lies inside it (both resolved).
bool IsSameOrInside(const std::filesystem::path& candidate, const std::filesystem::path& folder) {
  auto c = candidate.begin();
  // Whole path components are compared, so "/a/bc" is not inside "/a/b" even though its text
  // starts the same way.
  for (auto f = folder.begin(); f != folder.end(); ++f, ++c) {
    if (c == candidate.end() || *c != *f) return false;
  }
  return true;
}

// The file system's root and the user's home folder: never deleted, whatever
// path names them.
bool IsProtectedFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  // A path that cannot be resolved, such as a missing one, is not treated as protected.
  if (error) return false;
  if (real == real.root_path()) return true;
  std::vector<std::string> homes;
  if (const char* home = std::getenv("HOME")) homes.push_back(home);
  // Both the HOME variable and the password database's home are checked, so pointing one of them
  // elsewhere does not unprotect the other.
  if (struct passwd* entry = getpwuid(getuid())) homes.push_back(entry->pw_dir ? entry->pw_dir : "");
  for (const std::string& home : homes) {
    if (home.empty()) continue;
    std::filesystem::path realHome = std::filesystem::canonical(home, error);
    if (!error && real == realHome) return true;
  }
  return false;
}

FileContent BytesContent(std::string_view data) {
  FileContent content(1);
  content[0].bytes.assign(data.data(), data.size());
  return content;
}

}  // namespace

FileIOManager::FileIOManager() = default;

FileIOManager::~FileIOManager() {
  StopDownloads();
  ReleaseEstimateResources();
}

void FileIOManager::StopDownloads() { downloader_.StopAll(); }

void FileIOManager::SetDialogParent(QWidget* parent) { dialogParent_ = parent; }

void FileIOManager::SetProxySettings(const core::ProxySettings& proxy) { downloader_.SetProxy(proxy); }

// ---- Files ----

bool FileIOManager::FileExists(const std::string& path) {
  return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool FileIOManager::IsFileWritable(const std::string& path) {
  struct stat info{};
  if (!FileExists(path) || stat(path.c_str(), &info) != 0) return false;
  // Read-only means no write permission bit at all, whoever asks (even the
  // administrator), or none for this user.
  return (info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

bool FileIOManager::GetFileTimes(const std::string& path, int64_t* creationMs, int64_t* modifiedMs) {
  if (!creationMs || !modifiedMs || !FileExists(path)) return false;
  struct statx info{};
  // statx with flags 0 follows a link to what it points to, so a link to a folder fails just as a
  // folder does.
  int64_t creation = 0, modified = 0;
  // Times of a file; a folder is not opened as one.
  if (!ReadTimes(AT_FDCWD, path.c_str(), 0, &creation, &modified, &info) || S_ISDIR(info.stx_mode)) return false;
  *creationMs = creation;
  *modifiedMs = modified;
  return true;
}

bool FileIOManager::GetFileSize(const std::string& path, uint64_t* size) {
  struct stat info{};
  // stat follows links, so the size is that of the file a link points to.
  if (!size || !FileExists(path) || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool FileIOManager::CreateFileWithData(const std::string& path, std::string_view data) {
  return CreateFileWithContent(path, BytesContent(data));
}

bool FileIOManager::CreateFileWithContent(const std::string& path, const FileContent& content) {
  // Any existing item, a dangling link included, makes creation fail instead of replacing it.
  if (path.empty() || ItemExists(path)) return false;
  ReplaceOptions options;
  options.replaceExisting = false;
  // Written beside its name and moved there when complete: nobody sees a
  // half-written new file, and a failure leaves nothing behind.
  return ReplaceFileContent(path, options, [&content](int fd) { return file_io::WriteContent(fd, content); });
}

bool FileIOManager::CreateEmptyFile(const std::string& path) { return CreateFileWithData(path, std::string_view()); }

bool FileIOManager::RemovePermanently(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);  // removes links, never what they point to
  // A path that does not exist gives no error, so removing it counts as success.
  return !error;
}

bool FileIOManager::TrashOrRemove(const std::string& path, bool moveToTrash) {
  // canonical resolves links and "..", so a path such as "/home/user/../user" is refused just like
  // the home folder itself.
  if (IsProtectedFolder(path)) {
    QLOG(ERROR) << "Refusing to delete the root or home folder: " << path;
    return false;
  }
  return moveToTrash ? MoveToDesktopTrash(path) : RemovePermanently(path);
}

bool FileIOManager::DeleteFile(const std::string& path, bool moveToTrash) {
  // A link is deleted itself, even when it leads nowhere.
  bool ok = ItemExists(path) && TrashOrRemove(path, moveToTrash);
  if (!ok) QLOG(ERROR) << "DeleteFile failed for file:" << OrNull(path);
  return ok;
}

bool FileIOManager::SaveFile(const std::string& path, std::string_view data) {
  return SaveFileContent(path, BytesContent(data));
}

bool FileIOManager::SaveFileContent(const std::string& path, const FileContent& content) {
  if (path.empty()) return false;
  return ReplaceFileContent(path, ReplaceOptions(),
                            [&content](int fd) { return file_io::WriteContent(fd, content); });
}

bool FileIOManager::CopyFile(const std::string& source, const std::string& destination, bool overwrite) {
  if (destination.empty() || !FileExists(source)) return false;
  int input = file_io::OpenRegularFileForReading(source);
  if (input < 0) return false;
  struct stat info{};
  if (fstat(input, &info) != 0) {
    close(input);
    return false;
  }
  // Written beside the destination and renamed into place: copying a file
  // onto itself, or a failure on the way, never loses the destination.
  ReplaceOptions options;
  options.replaceExisting = overwrite;
  // Only the permission bits, set-id and sticky bits included, are kept; the file type bits are
  // dropped.
  options.mode = static_cast<mode_t>(info.st_mode & 07777);
  bool ok = ReplaceFileContent(destination, options, [input](int output) {
    // Rewinding makes the write start from the first byte of the source, whatever the descriptor's
    // position was.
    return lseek(input, 0, SEEK_SET) == 0 && file_io::CopyDescriptor(input, output);
  });
  close(input);
  return ok;
}

bool FileIOManager::RenameFile(const std::string& source, const std::string& destination) {
  if (destination.empty() || !FileExists(source) || ItemExists(destination)) return false;
  int result = RenameWithoutReplacing(source, destination);
  // RenameWithoutReplacing returns 0 or an error number; any error other than EXDEV fails the
  // rename.
  if (result != EXDEV) return result == 0;
  // Another file system: a file is copied, then the original removed.
  if (IsFolder(source) || !CopyFile(source, destination, false)) return false;
  if (unlink(source.c_str()) != 0) {
    // Otherwise both copies would remain; removing the new one leaves the original as the only
    // copy.
    unlink(destination.c_str());
    return false;
  }
  return true;
}

// ---- Folders ----

bool FileIOManager::DirectoryExists(const std::string& path) { return FileExists(path); }

bool FileIOManager::GetDirectoryTimes(const std::string& path, int64_t* creationMs, int64_t* modifiedMs) {
  if (!creationMs || !modifiedMs || !DirectoryExists(path)) return false;
  struct statx info{};
  // Flags 0 follow links, and unlike GetFileTimes a non-folder is not rejected here.
  return ReadTimes(AT_FDCWD, path.c_str(), 0, creationMs, modifiedMs, &info);
}

bool FileIOManager::IsDirectoryEmpty(const std::string& path) {
  // A missing path, or one that cannot be opened as a folder, is reported as empty.
  if (!DirectoryExists(path)) return true;
  DIR* folder = opendir(path.c_str());
  if (!folder) return true;  // not a folder
  bool empty = true;
  while (struct dirent* entry = readdir(folder)) {
    std::string_view name(entry->d_name);
    // The loop stops at the first name other than . and .., so a large folder is not read to the
    // end.
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  closedir(folder);
  return empty;
}

bool FileIOManager::CreateDirectory(const std::string& path) {
  if (path.empty() || ItemExists(path)) return false;
  std::error_code error;
  // Missing parents are created too, and IsFolder then confirms that a folder really stands at
  // path.
  std::filesystem::create_directories(path, error);
  return !error && IsFolder(path);
}

bool FileIOManager::DeleteDirectory(const std::string& path, bool moveToTrash) {
  bool ok = ItemExists(path) && TrashOrRemove(path, moveToTrash);
  if (!ok) QLOG(ERROR) << "DeleteDirectory failed for path:" << OrNull(path);
  return ok;
}

bool FileIOManager::CopyDirectory(const std::string& source, const std::string& destination, bool overwrite) {
  if (!DirectoryExists(source) || destination.empty()) return false;
  std::string target = WithoutTrailingSeparator(destination);
  size_t slash = target.find_last_of('/');
  if (slash == std::string::npos) return false;
  // Example: "/data/out/" gives target "/data/out" and parent "/data"; "/out" has parent "/"; a
  // name with no "/" at all is refused above.
  std::string parent = slash == 0 ? std::string("/") : target.substr(0, slash);
  std::error_code error;
  // A folder cannot be copied into itself, nor over a folder that holds it.
  std::filesystem::path realSource = std::filesystem::canonical(source, error);
  if (error) return false;
  // weakly_canonical accepts a destination that does not exist yet, resolving only its existing
  // leading part.
  std::filesystem::path realTarget = std::filesystem::weakly_canonical(target, error);
  // Both directions are checked: copying /a into /a/b would recurse into its own copy, and a
  // destination that holds the source would be trashed along with it.
  if (error || IsSameOrInside(realTarget, realSource) || IsSameOrInside(realSource, realTarget)) return false;
  const bool replacing = ItemExists(target);
  if (replacing && !overwrite) return false;
  std::filesystem::create_directories(parent, error);
  if (error) return false;
  // The copy is made under a hidden sibling name first; the old destination
  // goes to the trash only once the copy is complete, so a failed copy leaves
  // it where it was.
  std::string staging;
  for (int attempt = 0; attempt < 100 && staging.empty(); ++attempt) {
    char suffix[24];
    // Example: copying to "/data/out" tries names like "/data/.out.copy-1a2b3c4d", up to 100
    // random suffixes before giving up.
    std::snprintf(suffix, sizeof suffix, ".copy-%08x", static_cast<unsigned>(std::random_device()()));
    std::string candidate = parent + (parent == "/" ? "." : "/.") + target.substr(slash + 1) + suffix;
    if (!ItemExists(candidate)) staging = candidate;
  }
  if (staging.empty()) return false;
  // copy_symlinks copies links as links, so a link inside the source never pulls in what it points
  // to.
  std::filesystem::copy(source, staging,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                        error);
  if (error) {
    RemovePermanently(staging);  // no half copy left behind
    return false;
  }
  // The old destination goes through DeleteDirectory with the trash, so the protected-folder check
  // applies to it as well.
  if (replacing && !DeleteDirectory(target, true)) {
    RemovePermanently(staging);
    return false;
  }
  if (RenameWithoutReplacing(staging, target) != 0) {
    QLOG(ERROR) << "CopyDirectory could not move the copy into place: " << staging;
    return false;
  }
  return true;
}

bool FileIOManager::MoveDirectory(const std::string& source, const std::string& destination) {
  if (!DirectoryExists(source) || destination.empty() || ItemExists(destination)) return false;
  if (RenameWithoutReplacing(source, destination) != 0) return false;
  // Written through: the move is on disk when the call returns.
  std::string parent = std::filesystem::path(WithoutTrailingSeparator(destination)).parent_path().string();
  // A destination with no folder part, such as "out", has an empty parent, so the current folder
  // is synced instead; failing to open it is ignored because the rename has already succeeded.
  int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

bool FileIOManager::ReadDirectory(const std::string& path, int kindFilter, const std::string& extensions,
                                  std::deque<DirectoryEntry>* entries, int64_t startClock, bool* timedOut) {
  if (path.empty() || !entries || !timedOut || !DirectoryExists(path)) return false;
  std::string folderPath = path;
  // The trailing "/" lets fullPath be formed below by plain concatenation.
  if (!EnsureTrailingSeparator(&folderPath)) return false;
  std::vector<std::string> filter;
  // The extension filter is parsed only when files may be listed; a folders-only listing never
  // needs it.
  if (kindFilter != file_io::kDirectoryEntry) filter = ParseExtensionFilter(extensions);
  DIR* folder = opendir(folderPath.c_str());
  if (!folder) return false;
  int folderFd = dirfd(folder);
  bool ok = true;
  while (struct dirent* item = readdir(folder)) {
    std::string name(item->d_name);
    if (name == "." || name == "..") continue;
    // When only folders are wanted, entries that the directory already reports as some other type
    // are skipped without a statx call; links and unknown types still have to be examined.
    bool listable = kindFilter != file_io::kDirectoryEntry || item->d_type == DT_DIR || item->d_type == DT_LNK ||
                    item->d_type == DT_UNKNOWN;
    if (listable) {
      DirectoryEntry entry;
      struct statx info{};
      bool known = ReadTimes(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, &entry.creationTime,
                             &entry.modificationTime, &info);
      if (known && S_ISLNK(info.stx_mode)) {
        entry.symbolicLink = true;
        struct statx target{};
        int64_t creation = 0, modified = 0;
        // The link's target supplies the times, kind and size; when the target is missing, the
        // link's own values remain and it is listed as a file marked symbolicLink.
        if (ReadTimes(folderFd, name.c_str(), 0, &creation, &modified, &target)) {
          info = target;
          entry.creationTime = creation;
          entry.modificationTime = modified;
        }
      }
      if (known) {
        entry.kind = S_ISDIR(info.stx_mode) ? file_io::kDirectoryEntry : file_io::kFileEntry;
        // Folders always pass the extension filter, which only narrows files.
        bool passes = entry.kind == file_io::kDirectoryEntry || PassesExtensionFilter(name, filter);
        if (passes && (kindFilter == file_io::kAllKinds || kindFilter == entry.kind)) {
          entry.name = name;
          entry.fullPath = folderPath + name;
          entry.size = entry.kind == file_io::kDirectoryEntry ? 0 : info.stx_size;
          // Folders are always reported writable; a file needs a write bit and write access for
          // this user, checked relative to the open folder.
          entry.writable = entry.kind == file_io::kDirectoryEntry ||
                           ((info.stx_mode & 0222) != 0 && faccessat(folderFd, name.c_str(), W_OK, 0) == 0);
          entries->push_back(std::move(entry));
        }
      }
    }
    // The budget is checked after every entry, so at least one entry is handled. When it runs out,
    // the entries gathered so far stay in *entries, but the call returns false with *timedOut set.
    if (GetClockMilliseconds() - startClock > file_io::kListingBudgetMs) {
      *timedOut = true;
      ok = false;
      break;
    }
  }
  closedir(folder);
  return ok;
}

// ---- Temporary area ----

bool FileIOManager::GetTempPath(std::string* path) {
  PlatformUtils platform;
  return platform.GetPrivateTempFolder(path);
}

bool FileIOManager::IsPrivateDirectory(const std::string& path) {
  // O_NOFOLLOW makes a link at path fail to open, so only a real folder is examined.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;  // missing, not a folder, or a link
  struct stat info{};
  // Example: an owned folder with mode 0755 has 0755 & 0077 = 055 set, so it is changed to 0700,
  // and the result is true only if that fchmod succeeds.
  bool mine = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
  // Inside the private temporary folder nobody else can have reached it, so
  // wider permissions are narrowed rather than refused.
  if (mine && (info.st_mode & 0077) != 0) mine = fchmod(fd, 0700) == 0;
  close(fd);
  return mine;
}

// ---- Downloads and tasks ----

bool FileIOManager::GetWebAppFolder(std::string* folder) {
  PlatformUtils platform;
  return platform.GetWebAppFolder(folder);
}

bool FileIOManager::ReadDataFromURL(const std::string& url, file_io::URLCompletionCallback callback,
                                    void* userData) {
  if (url.empty() || !callback) return false;
  if (deployment::kLocalDeployment) {
    std::string folder;
    // For a local deployment, the static content domain is served from the web app folder, set
    // again before each download.
    if (GetWebAppFolder(&folder)) downloader_.SetLocalContent(deployment::kStaticContentDomain, folder);
  }
  return downloader_.Start(url, [this, callback, userData](DownloadOutcome outcome) {
    // The completion runs on the IO thread rather than on the thread where the downloader reports
    // it.
    PostTask(framework::TID_IO, [callback, userData, outcome = std::move(outcome)]() {
      if (!callback) {
        QLOG(ERROR) << "No callback function provided to URLRequestDelegate";
        return;
      }
      if (!outcome.success) QLOG(ERROR) << "CefRequest failed with error " << outcome.errorCode;
      // Empty data is passed as a null pointer with size 0, and userData is handed back unchanged.
      callback(outcome.success, outcome.data.empty() ? nullptr : outcome.data.data(), outcome.data.size(), userData);
    });
  });
}

bool FileIOManager::PostTask(int threadId, std::function<void()> task) {
  return framework::PostTask(static_cast<framework::ThreadId>(threadId), std::move(task));
}

}  // namespace quorl_authoring_tool_shell
