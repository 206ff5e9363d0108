/*
 * Moves a file or folder into a freedesktop trash: the home trash when it is on the same device as
 * the item, otherwise a per-user trash at the top of the item's mount. A name is reserved by
 * exclusively creating its .trashinfo record, then the item is renamed into files/ without
 * replacing anything. If that step fails, the record is removed again. The trash folders are
 * created with mode 0700, and folders that are links or owned by another user are refused.
 */
#include "shell/linux/desktop_trash.h"
#include "shell/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace quorl_authoring_tool_shell {

using file_io::RenameWithoutReplacing;
namespace {

constexpr int kMaxNameAttempts = 10000;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A folder (never a link) owned by the user, created with mode 0700 when missing.
bool EnsurePrivateFolder(const std::string& path) {
  // EEXIST is accepted so that an existing folder gets checked instead of failing; lstat keeps a
  // symbolic link to a folder from passing.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info{};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

bool EnsureTrashFolders(const std::string& trash) {
  return EnsurePrivateFolder(trash) && EnsurePrivateFolder(trash + "/files") && EnsurePrivateFolder(trash + "/info");
}

// The home trash, created when missing; empty when there is none.
std::string HomeTrash() {
  std::string dataHome = Environment("XDG_DATA_HOME");
  if (dataHome.empty() || dataHome.front() != '/') {
    std::string home = Environment("HOME");
    if (home.empty() || home.front() != '/') return std::string();
    dataHome = home + "/.local/share";
  }
  std::error_code error;
  // Errors are ignored here; EnsureTrashFolders below fails if the data folder is still missing.
  std::filesystem::create_directories(dataHome, error);
  std::string trash = dataHome + "/Trash";
  return EnsureTrashFolders(trash) ? trash : std::string();
}

// The top folder of the mount that holds path's parent (same device).
std::string MountTop(const std::string& parent, dev_t device) {
  // Walks up while the parent is on the same device: for parent '/mnt/d/x' on a disk mounted at
  // '/mnt/d', the result is '/mnt/d'.
  std::filesystem::path current(parent);
  for (;;) {
    std::filesystem::path up = current.parent_path();
    if (up == current) return current.string();
    struct stat info{};
    if (stat(up.c_str(), &info) != 0 || info.st_dev != device) return current.string();
    current = up;
  }
}

// The trash at the top of the item's mount, created when missing.
std::string MountTrash(const std::string& top) {
  // At the root, base is empty so the paths become '/.Trash' and '/.Trash-<uid>' rather than
  // starting with '//'.
  std::string base = top == "/" ? std::string() : top;
  std::string uid = std::to_string(getuid());
  // A shared ".Trash" counts only when it is a real folder with the sticky bit.
  std::string shared = base + "/.Trash";
  struct stat info{};
  if (lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
    std::string trash = shared + "/" + uid;
    if (EnsureTrashFolders(trash)) return trash;
  }
  // Used when the shared '.Trash' is absent, is not a sticky folder, or its per-user folder cannot
  // be made.
  std::string own = base + "/.Trash-" + uid;
  return EnsureTrashFolders(own) ? own : std::string();
}

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Local time without a zone, in the form the info file records.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The n-th candidate name in the trash: "name", then "stem.2.ext", ...
std::string Candidate(const std::string& name, int attempt) {
  // Attempt 3 turns 'a.tar.gz' into 'a.tar.3.gz'; a name with no dot or only a leading dot, such
  // as 'notes' or '.hidden', gets the number appended, as in 'notes.3'.
  if (attempt == 1) return name;
  size_t dot = name.find_last_of('.');
  std::string number = "." + std::to_string(attempt);
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      // Interrupted writes are retried, and short writes continue from where they stopped.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

std::string EscapeTrashInfoPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : path) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Letters, digits and the characters /-_.!~*'() stay; every other byte, non-ASCII included,
    // becomes %XX, so a space gives '%20'.
    bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                std::string_view("/-_.!~*'()").find(c) != std::string_view::npos;
    if (keep) {
      escaped.push_back(c);
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 15]);
    }
  }
  return escaped;
}

bool MoveToDesktopTrash(const std::string& path, std::string* trashedPath) {
  if (path.empty()) return false;
  std::error_code error;
  // Relative paths are made absolute against the current working folder; lexically_normal removes
  // '.' and '..' without resolving links.
  std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return false;
  std::string item = absolute.string();
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  std::filesystem::path itemPath(item);
  std::string name = itemPath.filename().string();
  std::string parent = itemPath.parent_path().string();
  struct stat itemInfo{};
  // lstat makes a symbolic link count as the item itself rather than its target; a path with no
  // file name, such as '/', is refused.
  if (name.empty() || lstat(item.c_str(), &itemInfo) != 0) return false;

  std::string trash = HomeTrash();
  struct stat trashInfo{};
  // rename does not cross devices, so the home trash is used only when it shares the item's
  // device, and the mount trash must pass the same test.
  if (trash.empty() || stat(trash.c_str(), &trashInfo) != 0 || trashInfo.st_dev != itemInfo.st_dev) {
    trash = MountTrash(MountTop(parent, itemInfo.st_dev));
    if (trash.empty() || stat(trash.c_str(), &trashInfo) != 0 || trashInfo.st_dev != itemInfo.st_dev) return false;
  }
  // The item cannot be moved into the trash that it contains.
  if (trash == item || trash.compare(0, item.size() + 1, item + "/") == 0) return false;

  // Built once before the loop, since only the name changes between attempts.
  std::string content = "[Trash Info]\nPath=" + EscapeTrashInfoPath(item) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    std::string candidate = Candidate(name, attempt);
    std::string info = trash + "/info/" + candidate + ".trashinfo";
    std::string target = trash + "/files/" + candidate;
    // Creating the info file exclusively reserves the name.
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A taken name moves on to the next candidate, up to kMaxNameAttempts tries.
      if (errno == EEXIST) continue;
      return false;
    }
    bool written = WriteAll(fd, content);
    // The descriptor is closed even after a failed write, and a failed close also counts as a
    // failed write.
    written = close(fd) == 0 && written;
    // A failed write is handled like an I/O error, which removes the info file below.
    int moved = written ? RenameWithoutReplacing(item, target) : EIO;
    if (moved != 0) {
      unlink(info.c_str());
      if (moved == EEXIST) continue;  // taken by an item without info file
      return false;
    }
    if (trashedPath) *trashedPath = target;
    return true;
  }
  return false;
}

}  // namespace quorl_authoring_tool_shell
