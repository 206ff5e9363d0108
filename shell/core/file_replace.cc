#include "shell/core/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::file_io {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr size_t kCopyChunk = 65536;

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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Copies every extended attribute (access control lists are kept there) of
// the file at source to fd; false when one cannot be copied.
bool CopyExtendedAttributes(const std::string& source, int fd) {
  ssize_t size = listxattr(source.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // the file system keeps none
  if (size == 0) return true;
  std::vector<char> names(static_cast<size_t>(size));
  size = listxattr(source.c_str(), names.data(), names.size());
  if (size < 0) return false;
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    ssize_t length = getxattr(source.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    std::vector<char> value(static_cast<size_t>(length));
    length = getxattr(source.c_str(), name, value.data(), value.size());
    if (length < 0 || fsetxattr(fd, name, value.data(), static_cast<size_t>(length), 0) != 0) return false;
  }
  return true;
}

// The replacement would be another file for everyone who reaches the old one
// through another name, or the folder takes no new names.
bool MustWriteInPlace(const std::string& folder, const struct stat& original) {
  return original.st_nlink > 1 || access(folder.c_str(), W_OK | X_OK) != 0;
}

// Writes the content over the file itself. The content is made in an
// anonymous temporary file first, so a failure while producing it (a body
// that cannot be read, an archive that cannot be built) changes nothing; then
// space is reserved (a full disk is found before a byte changes), the bytes
// copied over, the rest cut off, and everything flushed.
bool OverwriteInPlace(const std::string& target, const ReplaceOptions& options,
                      const std::function<bool(int fd)>& write) {
  std::FILE* staged = std::tmpfile();
  if (!staged) return false;
  const int stagedFd = fileno(staged);
  struct stat stagedInfo{};
  bool ok = write(stagedFd) && fstat(stagedFd, &stagedInfo) == 0 && lseek(stagedFd, 0, SEEK_SET) == 0;
  if (!ok) {
    std::fclose(staged);
    QLOG(ERROR) << "Writing the new content failed for file: " << target;
    return false;
  }
  Descriptor file(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info{};
  ok = file.get() >= 0 && fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
  if (ok && stagedInfo.st_size > info.st_size) {
    int reserved = posix_fallocate(file.get(), 0, stagedInfo.st_size);
    ok = reserved == 0 || reserved == EOPNOTSUPP || reserved == EINVAL;
  }
  ok = ok && CopyDescriptor(stagedFd, file.get()) && ftruncate(file.get(), stagedInfo.st_size) == 0;
  std::fclose(staged);
  if (!ok) {
    QLOG(ERROR) << "Writing in place failed for file: " << target;
    return false;
  }
  if (options.mode) fchmod(file.get(), *options.mode & 07777);
  return fsync(file.get()) == 0;
}

}  // namespace

PendingFile::~PendingFile() { Abandon(); }

bool PendingFile::CreateIn(int folderFd, mode_t mode) {
  if (fd_ >= 0 || folderFd < 0) return false;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".part-%016llx.tmp", static_cast<unsigned long long>(random()));
    int fd = openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      folder_ = folderFd;
      fd_ = fd;
      name_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool PendingFile::Commit(const std::string& name, bool replaceExisting, bool flush) {
  if (fd_ < 0) return false;
  bool ok = !flush || fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && replaceExisting) {
    ok = renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
  } else if (ok) {
    ok = renameat2(folder_, name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0;
    // File systems without the flag: a second name fails when it exists.
    if (!ok && (errno == EINVAL || errno == ENOSYS)) {
      ok = linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) == 0;
      if (ok) unlinkat(folder_, name_.c_str(), 0);
    }
  }
  if (!ok) {
    int saved = errno;
    unlinkat(folder_, name_.c_str(), 0);
    errno = saved;
  } else if (flush) {
    fsync(folder_);  // the new name is on disk too
  }
  name_.clear();
  folder_ = -1;
  return ok;
}

void PendingFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
  name_.clear();
  folder_ = -1;
}

bool WriteFully(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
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
  std::vector<char> buffer(kCopyChunk);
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

int OpenRegularFileForReading(const std::string& path) {
  if (path.empty()) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    int saved = errno;
    close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : saved;
    return -1;
  }
  return fd;
}

bool WriteContent(int fd, const FileContent& content) {
  // Every file piece is opened before a byte is written: a piece that cannot
  // be read fails the write before it starts.
  std::vector<std::unique_ptr<Descriptor>> inputs;
  for (const ContentPiece& piece : content) {
    if (!piece.fromFile) continue;
    inputs.push_back(std::make_unique<Descriptor>(OpenRegularFileForReading(piece.filePath)));
    if (inputs.back()->get() < 0) return false;
  }
  size_t next = 0;
  for (const ContentPiece& piece : content) {
    bool ok = piece.fromFile ? CopyDescriptor(inputs[next++]->get(), fd)
                             : WriteFully(fd, piece.bytes.data(), piece.bytes.size());
    if (!ok) return false;
  }
  return true;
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

bool ReplaceFileContent(const std::string& path, const ReplaceOptions& options,
                        const std::function<bool(int fd)>& write) {
  if (path.empty()) return false;
  std::string target;
  if (!ResolveTarget(path, &target)) return false;
  struct stat original{};
  const bool exists = stat(target.c_str(), &original) == 0;
  if (exists && (!options.replaceExisting || !S_ISREG(original.st_mode))) return false;
  // Whoever may not write the file may not replace it either: the same
  // answer as the "writable" query gives.
  if (exists && ((original.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
    QLOG(ERROR) << "File is not writable: " << target;
    return false;
  }

  std::filesystem::path targetPath(target);
  std::string folder = targetPath.parent_path().string();
  if (folder.empty()) folder = ".";
  const std::string name = targetPath.filename().string();
  if (exists && MustWriteInPlace(folder, original)) return OverwriteInPlace(target, options, write);

  Descriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.get() < 0) return false;
  PendingFile pending;
  if (!pending.CreateIn(folderFd.get(), options.mode.value_or(0666))) return false;
  if (exists) {
    // The replacement must be the same document to everyone: same owner,
    // group, permissions and attributes. Where that cannot be had, the file
    // is written in place instead.
    // The permission bits come last: an access control list copied with the
    // attributes would otherwise overrule a mode given for the result.
    bool same = fchown(pending.fd(), original.st_uid, original.st_gid) == 0 &&
                CopyExtendedAttributes(target, pending.fd()) &&
                fchmod(pending.fd(), (options.mode ? *options.mode : original.st_mode) & 07777) == 0;
    if (!same) {
      pending.Abandon();
      return OverwriteInPlace(target, options, write);
    }
  }
  if (!write(pending.fd())) {
    QLOG(ERROR) << "Writing the new content failed for file: " << target;
    return false;  // the pending file goes; the old one stays
  }
  if (pending.Commit(name, options.replaceExisting, true)) return true;
  // A shared folder may refuse the rename over a file of another owner.
  return exists && (errno == EPERM || errno == EACCES) && OverwriteInPlace(target, options, write);
}

}  // namespace quorl_authoring_tool_shell::file_io
