/*
 * Implements the core platform utilities for Linux. Folders come from XDG environment variables,
 * the home folder and Qt's standard paths. The runtime folder is taken from the Chromium binary's
 * location. The locale is read from the environment or the system files and then checked against
 * the runtime's locale packs. A static initializer registers a factory so that core code can
 * create these utilities. Folder getters fail rather than return a path of kMaxPathLength
 * characters or more.
 */
#include "shell/linux/platform_utils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QClipboard>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "deployment_values.h"
#include "shell/core/logging.h"
#include "shell/core/utils.h"
#include "shell/linux/detached_process.h"

namespace quorl_authoring_tool_shell {
namespace {

using core::kMaxPathLength;

// Platform utilities for code that only knows the core layer (the logger finds
// its folder through this).
const bool kFactoryInstalled = [] {
  // The lambda runs during static initialization of this file, before main. kFactoryInstalled
  // exists only to force that call.
  core::PlatformUtilsBase::SetFactory([] { return std::make_unique<PlatformUtils>(); });
  return true;
}();

std::string GetEnvironment(const char* name) {
  const char* value = getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

// The loop keeps a lone "/" so that root stays root, while "/a//" becomes "/a".
void DropTrailingSeparators(std::string* path) {
  while (path->size() > 1 && path->back() == '/') path->pop_back();
}

std::string GetHomeFolder() {
  std::string home = GetEnvironment("HOME");
  // HOME wins only when it is absolute. Otherwise the password database is asked, and the result
  // is empty when neither source gives an absolute folder.
  if (IsAbsolute(home)) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  // If the entry's strings do not fit in this buffer, getpwuid_r fails and the function returns
  // empty.
  char buffer[16384];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found &&
      IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return std::string();
}

// "de_DE.UTF-8" -> "de-DE"; "C", "POSIX" and malformed names give "".
std::string NormalizeLocaleName(std::string name) {
  const size_t end = name.find_first_of(".@");
  if (end != std::string::npos) name.resize(end);
  if (name == "C" || name == "POSIX" || name.empty() || name.size() > 85) return std::string();
  for (char& c : name) {
    if (c == '_') c = '-';
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return std::string();
  }
  return name;
}

// The locale the user's messages are shown in: the first of LC_ALL, LC_MESSAGES
// and LANG that is set decides.
std::string GetEnvironmentLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = GetEnvironment(variable);
    // The first variable that is set decides even when it normalizes to empty. For example,
    // LC_ALL=C yields "" and LANG is never consulted.
    if (!value.empty()) return NormalizeLocaleName(value);
  }
  return std::string();
}

// The system's default locale from the locale configuration files.
std::string GetSystemLocale() {
  for (const char* file : {"/etc/default/locale", "/etc/locale.conf"}) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      // This is a prefix test. Only the first LANG= line of the first readable file that has one
      // counts, and a missing file yields no lines, so the next file is tried.
      if (line.rfind("LANG=", 0) != 0) continue;
      std::string value = line.substr(5);
      // Surrounding blanks and quotes are dropped, so LANG="en_US.UTF-8" ends as "en-US".
      core::Trim(&value, true, true, " \t\"'");
      return NormalizeLocaleName(value);
    }
  }
  return std::string();
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool PlatformUtils::GetLocalAppDataFolder(std::string* out) {
  if (!out) return false;
  std::string folder = GetEnvironment("XDG_DATA_HOME");
  // Relative values are ignored, as the base-directory rules require.
  if (!IsAbsolute(folder)) {
    const std::string home = GetHomeFolder();
    if (home.empty()) return false;
    folder = home + "/.local/share";
  }
  DropTrailingSeparators(&folder);
  // Paths at or above the limit are refused, not truncated.
  if (folder.size() >= kMaxPathLength) return false;
  *out = std::move(folder);
  return true;
}

bool PlatformUtils::GetAppDataFolder(std::string* out) {
  if (!out) return false;
  std::string local;
  if (!GetLocalAppDataFolder(&local)) return false;
  return core::AppendPathComponent(local, core::kAppDataSubfolder, out);
}

bool PlatformUtils::GetDocumentsFolder(std::string* out) {
  if (!out) return false;
  // Qt reads the desktop's user-dirs.dirs (XDG_DOCUMENTS_DIR), else ~/Documents.
  std::string folder =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  DropTrailingSeparators(&folder);
  if (!IsAbsolute(folder) || folder.size() >= kMaxPathLength) return false;
  *out = std::move(folder);
  return true;
}

void PlatformUtils::SetAddressBarText(const std::string& text) {
  // Empty text is ignored, and so is every call while no setter is connected.
  if (address_bar_setter_ && !text.empty()) address_bar_setter_(text);
}

void PlatformUtils::CopyTextToClipboard(const std::string& text) {
  QGuiApplication* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (text.empty() || !application) return;
  // The explicit length keeps any embedded NUL bytes in the text.
  const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The lambda captures the QString by value so that it stays valid after this call returns when
  // the copy is queued.
  auto copy = [value] {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(value);
  };
  // The clipboard belongs to the UI thread.
  if (QThread::currentThread() == application->thread()) {
    copy();
  } else {
    // The call is queued to the application's thread and runs once its event loop handles it.
    QMetaObject::invokeMethod(application, copy, Qt::QueuedConnection);
  }
}

bool PlatformUtils::GetVersionString(std::string* out) {
  if (!out) return false;
  char buffer[64];
  const unsigned* parts = deployment::kShellVersionParts;
  // Four 32-bit parts need at most 43 characters, so the 64-byte buffer holds any result.
  snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
  *out = buffer;
  return true;
}

bool PlatformUtils::GetOsInfo(std::string* name, int* major, int* minor, int* architecture) {
  if (!name || !major || !minor || !architecture) return false;
  *name = "Linux";
  *major = -1;
  *minor = -1;
  *architecture = 0;
  struct utsname system;
  if (uname(&system) == 0) {
    int releaseMajor = -1;
    int releaseMinor = -1;
    // A release such as "6.5.0-generic" gives major 6 and minor 5. Values that cannot be parsed or
    // are negative leave -1.
    if (sscanf(system.release, "%d.%d", &releaseMajor, &releaseMinor) == 2 && releaseMajor >= 0 &&
        releaseMinor >= 0) {
      *major = releaseMajor;
      *minor = releaseMinor;
    }
    const std::string machine = system.machine;
    // Machine names containing "64" (x86_64, aarch64, ppc64le) count as 64-bit. Codes 2 and 1
    // match GetShellArchitecture.
    const bool is64Bit = machine.find("64") != std::string::npos || machine == "s390x" ||
                         machine == "alpha";
    *architecture = machine.empty() ? 0 : (is64Bit ? 2 : 1);
  }
  // Succeeds only when uname worked, both release numbers parsed, and the machine name was
  // non-empty.
  return !name->empty() && *major != -1 && *minor != -1 && *architecture != 0;
}

int PlatformUtils::GetShellArchitecture() {
  return sizeof(void*) == 8 ? 2 : 1;
}

bool PlatformUtils::GetRuntimeFolder(std::string* out) {
  if (!out) return false;
  std::string binary = GetEnvironment("QUORL_CHROMIUM");
  if (binary.empty()) binary = deployment::kDefaultChromiumBinary;
  if (binary.empty()) return false;
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(binary, error);
  if (error) return false;
  // A link to the binary: the runtime lies beside the real file.
  std::filesystem::path real = std::filesystem::canonical(path, error);
  // canonical fails for a missing file, in which case the absolute but unresolved path is kept.
  if (!error) path = real;
  std::string folder = path.parent_path().string();
  if (folder.empty() || folder.size() >= kMaxPathLength) return false;
  *out = std::move(folder);
  return true;
}

bool PlatformUtils::GetUserLocale(std::string* out) {
  if (!out) return false;
  out->clear();
  std::string locale = GetEnvironmentLocale();
  if (locale.empty()) locale = GetSystemLocale();
  if (locale.empty()) return false;
  *out = locale;

  std::string runtime;
  // Without a runtime folder, the detected locale is returned without checking for a pack.
  if (!GetRuntimeFolder(&runtime)) return !out->empty();
  const std::string packs = runtime + "/locales/";
  if (IsRegularFile(packs + locale + ".pak")) return true;
  // For example, "de-DE" falls back to the "de" pack when only that exists. Otherwise the locale
  // becomes "en-US" with a warning.
  if (locale.size() > 2 && IsRegularFile(packs + locale.substr(0, 2) + ".pak")) {
    *out = locale.substr(0, 2);
    return true;
  }
  QLOG(WARNING) << "Detected locale not supported by CEF: " << locale
                << ". Defaulting to English.";
  *out = "en-US";
  return true;
}

bool PlatformUtils::OpenWithShell(const std::string& path) {
  if (path.empty()) return false;
  // A leading "-" would read as an option of xdg-open.
  const std::string target = path.front() == '-' ? "./" + path : path;
  return LaunchDetached({"xdg-open", target});
}

bool PlatformUtils::GetPrivateTempFolder(std::string* out) {
  if (!out) return false;
  std::string base = GetEnvironment("TMPDIR");
  if (!IsAbsolute(base)) base = "/tmp";
  DropTrailingSeparators(&base);
  if (base != "/") base += '/';
  // The uid keeps users of a shared /tmp apart. With TMPDIR=/var/tmp/ and uid 1000, the folder is
  // /var/tmp/quorl-studio-1000.
  const std::string folder = base + "quorl-studio-" + std::to_string(getuid());
  // The extra one leaves room for the trailing "/" added on success.
  if (folder.size() + 1 >= kMaxPathLength) return false;

  // EEXIST is accepted because an existing folder, possibly made by someone else, is verified
  // through the descriptor below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    QLOG(WARNING) << "Unable to create the temporary folder " << folder;
    return false;
  }
  // O_NOFOLLOW refuses a symbolic link planted in the shared folder.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    QLOG(WARNING) << "Refusing the temporary folder " << folder
                  << ": not a directory or a symbolic link";
    return false;
  }
  struct stat info;
  // The checks use the opened descriptor rather than the path, so the directory inspected is the
  // one that was opened, and it must belong to the current user.
  bool usable = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
  // Any group or other permission bits are removed. If that fails, the folder is refused.
  if (usable && (info.st_mode & 0077) != 0) usable = fchmod(fd, 0700) == 0;
  close(fd);
  if (!usable) {
    QLOG(WARNING) << "Refusing the temporary folder " << folder
                  << ": owned by another user or not private";
    return false;
  }
  *out = folder + "/";
  return true;
}

bool PlatformUtils::IsSameHost(const std::string& url, const std::string& otherUrl) {
  const QUrl first(QString::fromStdString(url));
  const QUrl second(QString::fromStdString(otherUrl));
  // A URL without a host, such as a relative one, never matches, even against another host-less
  // URL.
  if (!first.isValid() || !second.isValid() || first.host().isEmpty()) return false;
  // Only hosts are compared, ignoring case. Scheme and port play no part.
  return first.host().compare(second.host(), Qt::CaseInsensitive) == 0;
}

}  // namespace quorl_authoring_tool_shell
