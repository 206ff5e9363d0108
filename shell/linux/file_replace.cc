#include "shell/linux/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace quorl_authoring_tool_shell {
namespace {

constexpr int kTemporaryNameAttempts = 100;

// The file that path names, following links; path itself when it does not exist.
bool ResolveTarget(const std::string& path, std::string* target) {
  struct stat info{};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    *target = path;
    return true;
  }
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return false;  // dangling or looping link
  *target = resolved;
  return true;
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool WriteFully(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool CopyDescriptor(int input, int output) {
  // The kernel copies without passing the bytes through this process where it can.
  for (;;) {
    ssize_t copied = copy_file_range(input, nullptr, output, nullptr, 1 << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return false;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t got = read(input, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteFully(output, buffer.data(), static_cast<size_t>(got))) return false;
  }
}

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails when the name exists.
  struct stat info{};
  if (lstat(from.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) {
    if (lstat(to.c_str(), &info) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

bool ReplaceFileContent(const std::string& path, bool replaceExisting, std::optional<mode_t> mode,
                        const std::function<bool(int fd)>& write) {
  if (path.empty()) return false;
  std::string target;
  if (!ResolveTarget(path, &target)) return false;
  struct stat original{};
  bool exists = stat(target.c_str(), &original) == 0;
  if (exists && (!replaceExisting || !S_ISREG(original.st_mode))) return false;

  std::filesystem::path targetPath(target);
  std::string folder = targetPath.parent_path().string();
  if (folder.empty()) folder = ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "/.save-%016llx.tmp", static_cast<unsigned long long>(random()));
    temporary = folder + name;
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.value_or(0666));
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = true;
  if (exists) {
    // The replacement is the same document: same owner (where allowed) and
    // permissions.
    [[maybe_unused]] int owned = fchown(fd, original.st_uid, original.st_gid);
    ok = fchmod(fd, (mode ? *mode : original.st_mode) & 07777) == 0;
  }
  ok = ok && write(fd) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) {
    ok = replaceExisting ? rename(temporary.c_str(), target.c_str()) == 0
                         : RenameWithoutReplacing(temporary, target) == 0;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace quorl_authoring_tool_shell
