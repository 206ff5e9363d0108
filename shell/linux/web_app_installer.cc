/*
 * Finds the bundled web application folder and copies it into a target folder only when its
 * content has changed. WebAppStamp hashes each file's relative path, size and bytes into one
 * SHA-256 hex string. InstallWebApp compares that string with the stamp file in the target, copies
 * each file through QSaveFile, and writes the new stamp last. A copy that stops partway therefore
 * leaves the old stamp, and the next call copies again.
 */
#include "shell/linux/web_app_installer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell {

namespace {

// Hidden files are included and the paths are sorted, so the stamp does not depend on directory
// order; the stamp file is skipped, so it never feeds the hash and is never copied.
QStringList RelativeFiles(const QString& folder) {
  QStringList files;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = root.relativeFilePath(it.next());
    if (relative != QLatin1String(kWebAppStampName)) files << relative;
  }
  files.sort();
  return files;
}

bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

bool FindInstalledWebApp(std::string* folder) {
  if (folder == nullptr) return false;
  // A non-empty QUORL_WEBAPP_DIR decides alone: if it is not a directory, the result is false and
  // no other place is tried.
  if (const char* configured = std::getenv("QUORL_WEBAPP_DIR"); configured && *configured) {
    if (!IsDirectory(QString::fromLocal8Bit(configured))) return false;
    *folder = configured;
    return true;
  }
  // Next comes share/quorl-studio/webapp beside the executable's folder, resolved from
  // /proc/self/exe with links followed.
  QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QString installed =
      QFileInfo(executable).absoluteDir().absoluteFilePath(QStringLiteral("../share/quorl-studio/webapp"));
  if (!executable.isEmpty() && IsDirectory(installed)) {
    *folder = QDir::cleanPath(installed).toStdString();
    return true;
  }
#ifdef QUORL_WEBAPP_SOURCE_DIR
  if (IsDirectory(QStringLiteral(QUORL_WEBAPP_SOURCE_DIR))) {
    *folder = QUORL_WEBAPP_SOURCE_DIR;
    return true;
  }
#endif
  return false;
}

std::string WebAppStamp(const std::string& folder) {
  const QString root = QString::fromStdString(folder);
  if (!IsDirectory(root)) return std::string();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QString& relative : RelativeFiles(root)) {
    QFile file(QDir(root).filePath(relative));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray name = relative.toUtf8();
    // Each name and each size carries a length and ':' so entry boundaries cannot shift; a file
    // "a" of 3 bytes adds "1:a", then "3:", then its bytes.
    hash.addData(QByteArray::number(name.size()) + ':' + name);
    hash.addData(QByteArray::number(file.size()) + ':');
    // Any unreadable file gives an empty stamp, which InstallWebApp treats as failure.
    if (!hash.addData(&file)) return std::string();
  }
  return hash.result().toHex().toStdString();
}

bool InstallWebApp(const std::string& sourceFolder, const std::string& targetFolder) {
  const std::string stamp = WebAppStamp(sourceFolder);
  if (stamp.empty()) {
    QLOG(ERROR) << "The installed web application cannot be read: " << sourceFolder;
    return false;
  }
  const QString target = QString::fromStdString(targetFolder);
  const QString stampPath = QDir(target).filePath(QLatin1String(kWebAppStampName));
  QFile current(stampPath);
  // A matching stamp, ignoring surrounding whitespace, means the target is current and nothing is
  // copied.
  if (current.open(QIODevice::ReadOnly) && current.readAll().trimmed().toStdString() == stamp) return true;
  current.close();

  const QString source = QString::fromStdString(sourceFolder);
  for (const QString& relative : RelativeFiles(source)) {
    const QString to = QDir(target).filePath(relative);
    QFile from(QDir(source).filePath(relative));
    // QSaveFile writes to a temporary file and renames it on commit, so each target file is either
    // the old one or complete.
    QSaveFile out(to);
    if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !from.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly)) {
      QLOG(ERROR) << "Failed to update the web application folder: " << to.toStdString();
      return false;
    }
    while (!from.atEnd()) {
      const QByteArray chunk = from.read(65536);
      // An empty chunk together with a read error leaves the loop; the error is checked again
      // below, so the partial file is never committed.
      if (chunk.isEmpty() && from.error() != QFile::NoError) break;
      out.write(chunk);
    }
    if (from.error() != QFile::NoError || !out.commit()) {
      QLOG(ERROR) << "Failed to update the web application folder: " << to.toStdString();
      return false;
    }
  }
  // The stamp is written only after every file is committed; any earlier failure keeps the old
  // stamp, so the next call copies again.
  QSaveFile stampFile(stampPath);
  if (!stampFile.open(QIODevice::WriteOnly) || stampFile.write(QByteArray::fromStdString(stamp + "\n")) < 0 ||
      !stampFile.commit()) {
    QLOG(ERROR) << "Failed to update the web application folder: " << stampPath.toStdString();
    return false;
  }
  QLOG(INFO) << "Web application folder updated from " << sourceFolder;
  return true;
}

}  // namespace quorl_authoring_tool_shell
