/*
 * Reports a fatal start error on stderr, in the log and in a modal message box, and checks whether
 * a folder can really be written. ShowMessageBox goes on only when Qt would use xcb and an X
 * display can be opened. When no QApplication exists, it creates a temporary one.
 * FolderTakesWrites tells a missing folder apart from one that cannot be created, and tests real
 * writes with a synced probe file.
 */
#include "shell/linux/start_failure.h"

#include <QApplication>
#include <QMessageBox>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/core/logging.h"
#include "shell/linux/x11_display.h"

namespace quorl_authoring_tool_shell {

namespace {

constexpr char kBoxTitle[] = "Quorl Studio";
// Enough bytes that a full file system refuses them (an empty file needs no block).
constexpr size_t kProbeBytes = 64 * 1024;

void ShowMessageBox(const std::string& message) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // An unset QT_QPA_PLATFORM or "xcb" goes on; any other platform returns without showing a box.
  if (platform != nullptr && std::string(platform) != "xcb") return;
  X11DisplayConnection display;
  if (!display.IsOpen()) return;
  std::unique_ptr<QApplication> ownApplication;
  if (QApplication::instance() == nullptr) {
    // Setting the variable forces xcb, so the new QApplication uses the display just tested; argc
    // and argv are static because QApplication keeps references to them for its whole lifetime.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "quorl-studio";
    static char* argv[] = {name, nullptr};
    ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  display.Close();
  QMessageBox::critical(nullptr, QString::fromLatin1(kBoxTitle), QString::fromStdString(message));
}

}  // namespace

int ReportStartFailure(int exitCode, const std::string& message) {
  std::fprintf(stderr, "quorl-studio: %s\n", message.c_str());
  std::fflush(stderr);
  QLOG(FATAL) << message;
  core::FlushLog();
  ShowMessageBox(message);
  return exitCode;
}

bool FolderTakesWrites(const std::string& folder, std::string* problem) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    // Why it could not be made: the answer to making its first missing part.
    std::string existing = folder;
    std::string missing = folder;
    // The walk moves up one component at a time: for /a/b/c where only /a exists, existing becomes
    // /a and missing ends as /a/b, the first part mkdir would have to create.
    while (!existing.empty() && stat(existing.c_str(), &info) != 0) {
      missing = existing;
      existing = existing.substr(0, existing.find_last_of('/'));
    }
    // If that part can be created, the folder could have been made, so it is removed again and the
    // reason given is ENOENT; otherwise mkdir's errno (for example EACCES or EROFS) is the reason.
    if (mkdir(missing.c_str(), 0700) == 0) {
      rmdir(missing.c_str());
      *problem = std::strerror(ENOENT);
    } else {
      *problem = std::strerror(errno);
    }
    return false;
  }
  // The process id in the name keeps two starts probing the same folder from using the same file.
  const std::string probe = folder + "/.quorl-write-probe-" + std::to_string(getpid());
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *problem = std::strerror(errno);
    return false;
  }
  // Writing real blocks and then calling fsync makes a full file system report its error here, not
  // on a later write; a write that returns 0 is treated as ENOSPC.
  const std::vector<char> bytes(kProbeBytes, '\0');
  bool ok = true;
  size_t written = 0;
  while (ok && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      *problem = std::strerror(n < 0 ? errno : ENOSPC);
    } else {
      written += static_cast<size_t>(n);
    }
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    *problem = std::strerror(errno);
  }
  close(fd);
  unlink(probe.c_str());
  return ok;
}

}  // namespace quorl_authoring_tool_shell
