// The Linux file I/O manager: POSIX file and folder operations, the
// freedesktop.org trash, the user's private temporary folder, Qt file dialogs
// and libcurl downloads, behind FileIOManagerBase.
#ifndef QUORL_SHELL_LINUX_FILE_IO_MANAGER_H_
#define QUORL_SHELL_LINUX_FILE_IO_MANAGER_H_

#include <QPointer>
#include <QWidget>

#include <string>

#include "shell/core/file_io_manager_base.h"
#include "shell/linux/url_downloader.h"


namespace quorl_authoring_tool_shell {

class FileIOManager : public file_io::FileIOManagerBase {
 public:
  FileIOManager();

  // The window the file dialogs are modal to (the main window, once it exists).
  void SetDialogParent(QWidget* parent);
  // The proxy preferences read at start-up, used by ReadDataFromURL.
  void SetProxySettings(const core::ProxySettings& proxy);

  bool FileExists(const std::string& path) override;
  bool IsFileWritable(const std::string& path) override;
  bool GetFileTimes(const std::string& path, int64_t* creationMs, int64_t* modifiedMs) override;
  bool GetFileSize(const std::string& path, uint64_t* size) override;
  bool CreateFileWithData(const std::string& path, std::string_view data) override;
  bool CreateFileWithContent(const std::string& path, const file_io::FileContent& content) override;
  bool CreateEmptyFile(const std::string& path) override;
  bool DeleteFile(const std::string& path, bool moveToTrash) override;
  bool SaveFile(const std::string& path, std::string_view data) override;
  bool SaveFileContent(const std::string& path, const file_io::FileContent& content) override;
  bool CopyFile(const std::string& source, const std::string& destination, bool overwrite) override;
  bool RenameFile(const std::string& source, const std::string& destination) override;

  bool DirectoryExists(const std::string& path) override;
  bool GetDirectoryTimes(const std::string& path, int64_t* creationMs, int64_t* modifiedMs) override;
  bool IsDirectoryEmpty(const std::string& path) override;
  bool CreateDirectory(const std::string& path) override;
  bool DeleteDirectory(const std::string& path, bool moveToTrash) override;
  bool CopyDirectory(const std::string& source, const std::string& destination, bool overwrite) override;
  bool MoveDirectory(const std::string& source, const std::string& destination) override;
  bool ReadDirectory(const std::string& path, int kindFilter, const std::string& extensions,
                     std::deque<file_io::DirectoryEntry>* entries, int64_t startClock, bool* timedOut) override;

  bool GetTempPath(std::string* path) override;

  bool ReadDataFromURL(const std::string& url, file_io::URLCompletionCallback callback, void* userData) override;
  int ShowOpenDialog(const std::string& initialFolder, const std::string& title, bool allowMultiple,
                     const std::vector<file_io::FileType>& fileTypes, std::vector<std::string>* paths) override;
  bool ShowSaveDialog(const std::string& initialPath, const std::string& title,
                      const std::vector<file_io::FileType>& fileTypes, std::string* path) override;
  bool ChooseFolder(const std::string& initialFolder, const std::string& title, std::string* path) override;

  bool PostTask(int threadId, std::function<void()> task) override;

  // The Qt name filters of the file types ("HTML files (*.html *.htm)"); empty
  // when the types give no filter.
  static std::vector<std::string> QtNameFilters(const std::vector<file_io::FileType>& fileTypes);

 protected:
  ~FileIOManager() override;

  bool IsPrivateDirectory(const std::string& path) override;
  // Where URLs of the static-content host are read from in the local
  // deployment (the web application folder).
  virtual bool GetWebAppFolder(std::string* folder);
  // Ends running downloads; the destructor does it too.
  void StopDownloads();

 private:
  // Permanent removal of a file, link or folder tree (links are not followed).
  static bool RemovePermanently(const std::string& path);
  bool TrashOrRemove(const std::string& path, bool moveToTrash);

  QPointer<QWidget> dialogParent_;
  UrlDownloader downloader_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_FILE_IO_MANAGER_H_
