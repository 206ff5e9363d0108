// The one gateway of the shell to the file system, archives, native file
// dialogs and URL downloads. FileIOManagerBase holds what is the same on every
// platform (archives, whole-file reads and comparisons, the private temporary
// area and its time-limited erase, dialog helpers); the platform's
// FileIOManager implements the file-system, dialog, download and task calls.
//
// Paths are UTF-8 with "/" separators. Every operation reports failure with a
// false (or 0) result; the lines it logs are part of its contract.
// The object is reference counted (thread-safe) and starts with no reference:
// the first holder adds it.
#ifndef QUORL_SHELL_CORE_FILE_IO_MANAGER_BASE_H_
#define QUORL_SHELL_CORE_FILE_IO_MANAGER_BASE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/file_io_types.h"
#include "shell/core/platform_utils_base.h"
#include "shell/core/synchronization.h"

namespace quorl_authoring_tool_shell::file_io {

// Raw data below this size is size-estimated in memory; from it on in the
// reusable estimate archive in the temporary area.
inline constexpr uint32_t kEstimateBufferSize = 10485760;
inline constexpr uint32_t kCompareChunkSize = 32768;
// Wall-clock budgets: a listing (with the caller's recursion) and an erase.
inline constexpr int64_t kListingBudgetMs = 2000;
inline constexpr int64_t kEraseBudgetMs = 1000;
inline constexpr char kTempRootName[] = "quorl_studio_temp_files";
inline constexpr char kEstimateArchiveName[] = "estimate.zip";
// Longest path an operation accepts or produces, terminator included.
using core::kMaxPathLength;

// Called once when a download ends: success, the bytes (null when nothing
// was received; valid only during the call), their count, the caller's data.
using URLCompletionCallback = void (*)(bool success, const char* data, size_t length, void* userData);

class FileIOManagerBase {
 public:
  FileIOManagerBase(const FileIOManagerBase&) = delete;
  FileIOManagerBase& operator=(const FileIOManagerBase&) = delete;

  void AddRef() const { references_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; deletes the object and returns true when it was the last.
  bool Release() const;
  bool HasOneRef() const { return references_.load(std::memory_order_acquire) == 1; }

  // ---- Files (platform) ----
  // True for any existing item, folders included.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool IsFileWritable(const std::string& path) = 0;
  virtual bool GetFileTimes(const std::string& path, int64_t* creationMs, int64_t* modifiedMs) = 0;
  virtual bool GetFileSize(const std::string& path, uint64_t* size) = 0;
  // Creates a new file (fails when the path exists) holding data.
  virtual bool CreateFileWithData(const std::string& path, std::string_view data) = 0;
  // The same with content given in pieces (file pieces are streamed); the
  // file appears only once it is complete.
  virtual bool CreateFileWithContent(const std::string& path, const FileContent& content) = 0;
  virtual bool CreateEmptyFile(const std::string& path) = 0;
  // Logs "DeleteFile failed for file:" + path on failure.
  virtual bool DeleteFile(const std::string& path, bool moveToTrash) = 0;
  // Replaces the file's content with data, all or nothing, keeping the file's
  // identity (owner, permissions, links, attributes); a file the user may not
  // write is refused.
  virtual bool SaveFile(const std::string& path, std::string_view data) = 0;
  // The same with content given in pieces (file pieces are streamed).
  virtual bool SaveFileContent(const std::string& path, const FileContent& content) = 0;
  virtual bool CopyFile(const std::string& source, const std::string& destination, bool overwrite) = 0;
  virtual bool RenameFile(const std::string& source, const std::string& destination) = 0;

  // ---- Files (shared) ----
  // The whole file into *data.
  virtual bool ReadFile(const std::string& path, std::string* data);
  // Byte-wise equality, read in kCompareChunkSize pieces.
  virtual bool CompareFileContents(const std::string& pathA, const std::string& pathB);
  // Builds the archive at archivePath, or (empty archivePath) only measures
  // it: *rawSize is the sum of the sources, *zipSize the archive's length.
  // The archive is built beside its path and takes its place only when
  // complete: a failure leaves an existing file as it was, and a source may
  // be the archive's own path.
  virtual bool ZipFiles(const std::vector<ArchiveEntry>& entries, const std::string& archivePath, uint64_t* rawSize,
                        uint64_t* zipSize);
  // Extracts every entry below destination; true when all were extracted.
  // Refused before anything is written when the entries would not fit the
  // destination's free space.
  virtual bool UnZipFile(const std::string& archivePath, const std::string& destination, UnzipResult* result);

  // ---- Folders (platform) ----
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual bool GetDirectoryTimes(const std::string& path, int64_t* creationMs, int64_t* modifiedMs) = 0;
  // True when path is not an existing folder, or a folder with no entries.
  virtual bool IsDirectoryEmpty(const std::string& path) = 0;
  // Creates the folder and its missing parents; fails when it exists.
  virtual bool CreateDirectory(const std::string& path) = 0;
  // Logs "DeleteDirectory failed for path:" + path on failure. The file
  // system's root and the user's home folder are never deleted.
  virtual bool DeleteDirectory(const std::string& path, bool moveToTrash) = 0;
  virtual bool CopyDirectory(const std::string& source, const std::string& destination, bool overwrite) = 0;
  virtual bool MoveDirectory(const std::string& source, const std::string& destination) = 0;
  // Appends one level of the folder to *entries. kindFilter is an EntryKind;
  // extensions a ";"-separated list of file extensions (empty: all). Fails
  // and sets *timedOut once more than kListingBudgetMs have passed since
  // startClock (a GetClockMilliseconds value).
  virtual bool ReadDirectory(const std::string& path, int kindFilter, const std::string& extensions,
                             std::deque<DirectoryEntry>* entries, int64_t startClock, bool* timedOut) = 0;

  // ---- Private temporary area ----
  // A new, uniquely named folder in the temporary root.
  virtual bool CreateTempDirectory(std::string* path);
  // Erases a folder inside the temporary root, the folder included.
  virtual bool EraseDirectory(const std::string& path);
  // Erases everything inside the temporary root, keeping the root.
  virtual bool EraseTempFolder();
  // The user's private temporary folder, with a trailing "/", created when missing.
  virtual bool GetTempPath(std::string* path) = 0;

  // ---- Downloads, dialogs, tasks (platform) ----
  // Starts a GET download and returns at once; callback runs once on the IO thread.
  virtual bool ReadDataFromURL(const std::string& url, URLCompletionCallback callback, void* userData) = 0;
  // Returns the number of chosen files (0 when cancelled).
  virtual int ShowOpenDialog(const std::string& initialFolder, const std::string& title, bool allowMultiple,
                             const std::vector<FileType>& fileTypes, std::vector<std::string>* paths) = 0;
  virtual bool ShowSaveDialog(const std::string& initialPath, const std::string& title,
                              const std::vector<FileType>& fileTypes, std::string* path) = 0;
  virtual bool ChooseFolder(const std::string& initialFolder, const std::string& title, std::string* path) = 0;

  // Frees the estimate buffer and erases the estimate folder.
  virtual void ReleaseEstimateResources();
  // Runs task on the browser framework's thread (0 UI, 2 FILE, 6 IO).
  virtual bool PostTask(int threadId, std::function<void()> task) = 0;

  // Monotonic milliseconds: the clock of the listing and erase budgets.
  virtual int64_t GetClockMilliseconds();

  // ---- Helpers ----
  // Appends "/" unless path ends with one; fails when it would not fit.
  static bool EnsureTrailingSeparator(std::string* path);
  // True when the folder exists or could be created.
  bool EnsureDirectory(const std::string& path);
  // The temporary root: GetTempPath + kTempRootName (no trailing "/"),
  // created when missing; refused when it is not private to the user.
  bool GetTempRoot(std::string* root);
  // An existing folder inside (or equal to) the temporary root, whose path
  // holds no "..", and that stays inside the root when links are resolved.
  bool IsErasable(const std::string& path);
  // "<random>_<time>" for a temporary folder name.
  bool MakeUniqueName(std::string* name);
  // chosenPath, with "." and the extension of initialPath's file name
  // appended when chosenPath holds no "." at all.
  static bool AppendDefaultExtension(const std::string& initialPath, const std::string& chosenPath,
                                     std::string* result);
  // The dialog filters of the file types; false (and no filters) when a type
  // has no name or no usable extension.
  static bool BuildFileTypeFilters(const std::vector<FileType>& fileTypes, std::vector<FileTypeFilter>* filters);

 protected:
  FileIOManagerBase();
  virtual ~FileIOManagerBase();

  // True when path is a folder (not a link) that only its owner, the current
  // user, can enter.
  virtual bool IsPrivateDirectory(const std::string& path) = 0;

  // Erases the folder's entries (and the folder when deleteSelf) while the
  // erase budget lasts.
  bool Erase(const std::string& path, bool deleteSelf, int64_t startClock);

 private:
  bool ChooseEstimateTarget(uint64_t rawSize, std::string* archivePath);

  mutable std::atomic<int> references_{0};
  core::CriticalSection mainLock_;  // archive creation, estimate buffer and folder
  core::CriticalSection nameLock_;  // temporary names
  std::vector<uint8_t> estimateBuffer_;
  std::string estimateFolder_;
};

}  // namespace quorl_authoring_tool_shell::file_io

#endif  // QUORL_SHELL_CORE_FILE_IO_MANAGER_BASE_H_
