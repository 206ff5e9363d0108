// The file dialogs of the Linux file I/O manager (Qt), modal to the main window.
#include <QApplication>

#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include "shell/core/logging.h"
#include "shell/core/utils.h"
#include "shell/linux/file_io_manager.h"

namespace quorl_authoring_tool_shell {
namespace {

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string ToUtf8String(const QString& text) { return text.toUtf8().toStdString(); }

// Dialogs need the application's GUI thread.
bool CanShowDialog() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    QLOG(ERROR) << "File dialogs can only be shown on the user interface thread";
    return false;
  }
  return true;
}

// Common set-up: title, filters, and the initial folder when it exists.
void Prepare(QFileDialog* dialog, const std::string& title, const std::vector<file_io::FileType>& fileTypes) {
  dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  if (!title.empty()) dialog->setWindowTitle(ToQString(title));
  QStringList filters;
  for (const std::string& filter : FileIOManager::QtNameFilters(fileTypes)) filters << ToQString(filter);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
}

bool IsExistingItem(const std::string& path) { return !path.empty() && QFileInfo::exists(ToQString(path)); }

// Where a dialog opens: the given folder when it exists, else the user's
// documents folder (never the program's working folder).
QString StartFolder(const std::string& folder) {
  if (IsExistingItem(folder) && QFileInfo(ToQString(folder)).isDir()) return ToQString(folder);
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace

std::vector<std::string> FileIOManager::QtNameFilters(const std::vector<file_io::FileType>& fileTypes) {
  std::vector<file_io::FileTypeFilter> filters;
  std::vector<std::string> result;
  if (!BuildFileTypeFilters(fileTypes, &filters)) return result;
  for (const file_io::FileTypeFilter& filter : filters) {
    std::string patterns = filter.patterns;
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    result.push_back(filter.displayName + " (" + patterns + ")");
  }
  return result;
}

int FileIOManager::ShowOpenDialog(const std::string& initialFolder, const std::string& title, bool allowMultiple,
                                  const std::vector<file_io::FileType>& fileTypes, std::vector<std::string>* paths) {
  if (!paths || !CanShowDialog()) return 0;
  paths->clear();
  QFileDialog dialog(dialogParent_.data());
  Prepare(&dialog, title, fileTypes);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setDirectory(StartFolder(initialFolder));
  if (dialog.exec() != QDialog::Accepted) return 0;
  for (const QString& file : dialog.selectedFiles()) {
    std::string path = ToUtf8String(file);
    if (path.size() + 1 > file_io::kMaxPathLength) continue;  // never a cut path
    paths->push_back(path);
  }
  return static_cast<int>(paths->size());
}

bool FileIOManager::ShowSaveDialog(const std::string& initialPath, const std::string& title,
                                   const std::vector<file_io::FileType>& fileTypes, std::string* path) {
  if (!path || !CanShowDialog()) return false;
  QFileDialog dialog(dialogParent_.data());
  Prepare(&dialog, title, fileTypes);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The initial path's extension is added to a typed name without one before
  // the dialog asks about replacing an existing file, so the question is
  // about the file that will really be written.
  const std::string extension = core::GetExtension(initialPath);
  if (!extension.empty()) dialog.setDefaultSuffix(ToQString(extension));
  // The suggested name is offered in its folder even when no such file exists
  // yet; a bare name opens in the documents folder.
  const QFileInfo suggested(ToQString(initialPath));
  const std::string folder = initialPath.find('/') == std::string::npos ? std::string()
                                                                          : ToUtf8String(suggested.absolutePath());
  dialog.setDirectory(StartFolder(folder));
  if (!suggested.fileName().isEmpty()) dialog.selectFile(suggested.fileName());
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.size() != 1) return false;
  return AppendDefaultExtension(initialPath, ToUtf8String(chosen.front()), path);
}

bool FileIOManager::ChooseFolder(const std::string& initialFolder, const std::string& title, std::string* path) {
  if (!path || !CanShowDialog()) return false;
  QFileDialog dialog(dialogParent_.data());
  Prepare(&dialog, title, {});
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setDirectory(StartFolder(initialFolder));
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.size() != 1) return false;
  std::string folder = ToUtf8String(chosen.front());
  if (folder.empty() || folder.size() + 1 > file_io::kMaxPathLength) return false;
  *path = folder;
  return true;
}

}  // namespace quorl_authoring_tool_shell
