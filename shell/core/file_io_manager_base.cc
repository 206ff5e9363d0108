/*
 * Does the shell's file work: reading and comparing files, building zip archives, unpacking them,
 * and managing a private temporary root that is the only place Erase will remove anything.
 * Primitives such as FileExists, ReadDirectory and DeleteFile are called here but not defined. Zip
 * size estimates without an archive path go either to a reusable memory buffer or to a temp folder
 * reused across calls. ZipFiles guards both with mainLock_, and ReleaseEstimateResources frees
 * them. Objects are reference counted and delete themselves on the last Release.
 */
#include "shell/core/file_io_manager_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <random>

#include "shell/core/file_replace.h"
#include "shell/core/logging.h"
#include "shell/core/zip_extractor.h"
#include "shell/core/zip_writer.h"

namespace quorl_authoring_tool_shell::file_io {
namespace {

// Used for logging: an empty path shows as "NULL".
const char* OrNull(const std::string& text) { return text.empty() ? "NULL" : text.c_str(); }

// A file opened for reading in byte mode (regular files only).
struct ReadableFile {
  explicit ReadableFile(const std::string& path) {
    // If fdopen fails, the descriptor is closed here; once it succeeds, fclose in the destructor
    // closes it.
    int fd = OpenRegularFileForReading(path);
    if (fd >= 0 && !(file = fdopen(fd, "rb"))) close(fd);
  }
  ~ReadableFile() {
    if (file) std::fclose(file);
  }
  std::FILE* file = nullptr;
};

// True when path lies in root or is root (both canonical).
bool IsSameOrInside(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  // Compares component by component: root "/a/b" contains "/a/b/c" but not "/a/bc", since "bc"
  // differs from "b".
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

FileIOManagerBase::FileIOManagerBase() = default;
FileIOManagerBase::~FileIOManagerBase() = default;

bool FileIOManagerBase::Release() const {
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete this;
    return true;
  }
  return false;
}

int64_t FileIOManagerBase::GetClockMilliseconds() {
  // A steady clock, so the erase budget does not move with changes to the wall clock.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool FileIOManagerBase::ReadFile(const std::string& path, std::string* data) {
  if (!data || !FileExists(path)) return false;
  ReadableFile file(path);
  if (!file.file) {
    QLOG(ERROR) << "ReadFile was unable to open file: " << path;
    return false;
  }
  uint64_t size = 0;
  // The size is taken after opening, and fread must deliver exactly that many bytes, so a file
  // that shrank in between fails.
  if (!GetFileSize(path, &size)) return false;
  if (size == 0) {
    data->clear();
    return true;
  }
  std::string buffer;
  try {
    // A size that a string cannot hold takes the same failure path as an allocation error.
    if (size >= buffer.max_size()) throw std::bad_alloc();
    buffer.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    QLOG(ERROR) << "Failed to create buffer for file read. Bytes required: " << (size + 1);
    return false;
  }
  if (std::fread(buffer.data(), 1, buffer.size(), file.file) != buffer.size()) {
    QLOG(ERROR) << "Failed to read file data";
    return false;
  }
  // The caller's string changes only on success.
  data->swap(buffer);
  return true;
}

bool FileIOManagerBase::CompareFileContents(const std::string& pathA, const std::string& pathB) {
  if (pathA.empty() || pathB.empty()) return false;
  // Equal path strings count as equal without opening either file; an empty path is never equal.
  if (pathA == pathB) return true;
  ReadableFile a(pathA);
  ReadableFile b(pathB);
  if (!a.file || !b.file) return false;
  std::unique_ptr<char[]> chunkA(new char[kCompareChunkSize]);
  std::unique_ptr<char[]> chunkB(new char[kCompareChunkSize]);
  bool same = true;
  // Both files are read in lockstep chunks, so a length difference shows as a short read: 10 bytes
  // against 12 gives readA 10, readB 12 and false.
  while (same && !std::feof(a.file) && !std::feof(b.file)) {
    size_t readA = std::fread(chunkA.get(), 1, kCompareChunkSize, a.file);
    size_t readB = std::fread(chunkB.get(), 1, kCompareChunkSize, b.file);
    // A read error is never taken for equal content.
    if (std::ferror(a.file) || std::ferror(b.file)) return false;
    same = readA == readB && std::memcmp(chunkA.get(), chunkB.get(), readA) == 0;
  }
  return same;
}

bool FileIOManagerBase::ChooseEstimateTarget(uint64_t rawSize, std::string* archivePath) {
  // Small estimates use the in-memory buffer, marked by the empty path; its capacity is reserved
  // once and then reused.
  if (rawSize < kEstimateBufferSize) {
    archivePath->clear();  // in memory
    if (estimateBuffer_.capacity() < kEstimateBufferSize) estimateBuffer_.reserve(kEstimateBufferSize);
    return true;
  }
  // The folder is created when first needed, again if it has vanished, and otherwise reused.
  if (estimateFolder_.empty() || !DirectoryExists(estimateFolder_)) {
    std::string folder;
    if (!CreateTempDirectory(&folder) || !EnsureTrailingSeparator(&folder)) return false;
    estimateFolder_ = folder;
  }
  *archivePath = estimateFolder_ + kEstimateArchiveName;
  return true;
}

bool FileIOManagerBase::ZipFiles(const std::vector<ArchiveEntry>& entries, const std::string& archivePath,
                                 uint64_t* rawSize, uint64_t* zipSize) {
  // Held for the whole call, because the estimate buffer and folder are shared between calls.
  core::CriticalSectionHolder lock(mainLock_);
  if (!rawSize || !zipSize || entries.empty()) return false;
  uint64_t raw = 0;
  for (const ArchiveEntry& entry : entries) {
    if (entry.destinationName.empty()) return false;
    if (entry.sourceType == kFileSource) {
      uint64_t size = 0;
      if (!FileExists(entry.sourcePath) || !GetFileSize(entry.sourcePath, &size)) return false;
      raw += size;
    } else {
      if (entry.data.empty()) return false;
      raw += entry.data.size();
    }
  }
  // Reached when every entry is a file of size 0.
  if (raw == 0) return false;

  std::string target = archivePath;
  if (target.empty()) {
    if (!ChooseEstimateTarget(raw, &target)) return false;
  }
  // Every entry must make it into the archive: a missing one is a failure,
  // never a smaller archive reported as complete.
  auto build = [&entries](ZipWriter* writer) {
    bool ok = true;
    for (const ArchiveEntry& entry : entries) {
      ok = entry.sourceType == kFileSource ? writer->AddFile(entry.sourcePath, entry.destinationName)
                                           : writer->AddData(entry.data, entry.destinationName);
      if (!ok) break;
    }
    // Close runs even after a failed add, but the result still fails.
    return writer->Close() && ok;
  };

  if (target.empty()) {
    ZipWriter writer;
    bool ok = writer.CreateInMemory(&estimateBuffer_) && build(&writer);
    // The length is read before an oversized buffer is released.
    uint64_t length = estimateBuffer_.size();
    // An image that outgrew the reusable buffer is not kept.
    if (estimateBuffer_.capacity() > kEstimateBufferSize) std::vector<uint8_t>().swap(estimateBuffer_);
    if (!ok) return false;
    *zipSize = length;
    *rawSize = raw;
    return true;
  }
  // Built beside the target and moved into place when complete, after every
  // source was read: a failure never costs the file that was there, and an
  // archive may be written over one of its own sources.
  uint64_t length = 0;
  bool ok = ReplaceFileContent(target, ReplaceOptions(), [&build, &length](int fd) {
    ZipWriter writer;
    if (!writer.CreateOnDescriptor(fd) || !build(&writer)) return false;
    // The descriptor's position after writing is the archive's length.
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end <= 0) return false;
    length = static_cast<uint64_t>(end);
    return true;
  });
  if (!ok) return false;
  *zipSize = length;
  *rawSize = raw;
  return true;
}

bool FileIOManagerBase::UnZipFile(const std::string& archivePath, const std::string& destination,
                                  UnzipResult* result) {
  if (!result) return false;
  *result = UnzipResult();
  if (!FileExists(archivePath) || !DirectoryExists(destination)) return false;
  return ExtractZipArchive(archivePath, destination, result);
}

bool FileIOManagerBase::EnsureTrailingSeparator(std::string* path) {
  if (!path || path->empty()) return false;
  if (path->back() == '/') return true;
  // Room for the separator and the terminating byte within kMaxPathLength.
  if (path->size() + 2 > kMaxPathLength) return false;
  path->push_back('/');
  return true;
}

bool FileIOManagerBase::EnsureDirectory(const std::string& path) {
  return DirectoryExists(path) || CreateDirectory(path);
}

bool FileIOManagerBase::GetTempRoot(std::string* root) {
  if (!root) return false;
  std::string path;
  if (!GetTempPath(&path) || !EnsureTrailingSeparator(&path)) return false;
  path += kTempRootName;
  if (path.size() + 1 > kMaxPathLength || !EnsureDirectory(path)) return false;
  // A root that exists but is not private to the user is refused rather than used.
  if (!IsPrivateDirectory(path)) {
    QLOG(ERROR) << "Temporary folder is not private to the user: " << path;
    return false;
  }
  *root = path;
  return true;
}

bool FileIOManagerBase::MakeUniqueName(std::string* name) {
  if (!name) return false;
  core::CriticalSectionHolder lock(nameLock_);
  std::random_device random;  // the system's cryptographic source
  // Signed parts give names such as "-123_456"; 32 bytes hold two 32-bit numbers, the underscore
  // and the terminator.
  int32_t number = static_cast<int32_t>(static_cast<uint32_t>(random()));
  // Low 32 bits of the time in 100-ns units since 1601 (the file-time scale).
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  uint64_t ticks = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100) +
                   116444736000000000ULL;
  int32_t low = static_cast<int32_t>(static_cast<uint32_t>(ticks & 0xffffffffULL));
  char text[32];
  int length = std::snprintf(text, sizeof text, "%d_%d", number, low);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return false;
  name->assign(text, static_cast<size_t>(length));
  return true;
}

bool FileIOManagerBase::CreateTempDirectory(std::string* path) {
  if (!path) return false;
  std::string root;
  std::string name;
  if (!GetTempRoot(&root) || !MakeUniqueName(&name)) return false;
  if (root.size() + name.size() + 2 >= kMaxPathLength) return false;
  std::string folder = root + "/" + name;
  if (!EnsureDirectory(folder)) return false;
  *path = folder;
  return true;
}

bool FileIOManagerBase::IsErasable(const std::string& path) {
  // Any ".." in the string is refused, even inside a name such as "a..b".
  if (path.empty() || path.find("..") != std::string::npos || !DirectoryExists(path)) return false;
  std::string root;
  if (!GetTempRoot(&root)) return false;
  // The root's own name must end where the path's next component begins:
  // ".../quorl_studio_temp_files_other" is not inside the root.
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() > root.size() && path[root.size()] != '/') return false;
  // Links must not lead the erase out of the root.
  std::error_code error;
  // Both sides are resolved through links before the containment check.
  std::filesystem::path realPath = std::filesystem::canonical(path, error);
  if (error) return false;
  std::filesystem::path realRoot = std::filesystem::canonical(root, error);
  if (error) return false;
  return IsSameOrInside(realPath, realRoot);
}

bool FileIOManagerBase::Erase(const std::string& path, bool deleteSelf, int64_t startClock) {
  if (!IsErasable(path)) {
    QLOG(ERROR) << "Specified directory cannot be erased: " << OrNull(path);
    return false;
  }
  bool ok = true;
  if (!IsDirectoryEmpty(path)) {
    std::deque<DirectoryEntry> entries;
    bool timedOut = false;
    // A listing that ran out of time fails the erase before anything is deleted.
    if (!ReadDirectory(path, kAllKinds, std::string(), &entries, startClock, &timedOut) || timedOut) {
      QLOG(ERROR) << "Failed to read directory contents prior to erasing the folder: " << path;
      return false;
    }
    for (const DirectoryEntry& entry : entries) {
      // A link is removed itself; what it points to is never touched.
      ok = entry.kind == kDirectoryEntry && !entry.symbolicLink ? Erase(entry.fullPath, true, startClock)
                                                                : DeleteFile(entry.fullPath, false);
      if (!ok) break;
      // The budget is checked after each entry, so an erase that runs out of time leaves part of
      // the tree already deleted.
      if (GetClockMilliseconds() - startClock > kEraseBudgetMs) {
        QLOG(INFO) << "Timed out while erasing directory. Operation took  longer than the allowed time of "
                   << kEraseBudgetMs << "ms";
        ok = false;
        break;
      }
    }
  }
  if (!ok) return false;
  // EraseTempFolder passes false, so the root itself is kept.
  return deleteSelf ? DeleteDirectory(path, false) : true;
}

bool FileIOManagerBase::EraseDirectory(const std::string& path) {
  return Erase(path, true, GetClockMilliseconds());
}

bool FileIOManagerBase::EraseTempFolder() {
  std::string root;
  if (!GetTempRoot(&root)) return false;
  return Erase(root, false, GetClockMilliseconds());
}

void FileIOManagerBase::ReleaseEstimateResources() {
  core::CriticalSectionHolder lock(mainLock_);
  // Swapping with an empty vector releases the capacity, which clear alone would keep.
  std::vector<uint8_t>().swap(estimateBuffer_);
  if (!estimateFolder_.empty()) {
    std::string folder = estimateFolder_;
    // Cleared before the erase, so a failed erase leaves no folder for the next estimate to reuse.
    estimateFolder_.clear();
    // The trailing separator is removed before the erase; "/" alone is kept.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (DirectoryExists(folder)) EraseDirectory(folder);
  }
}

bool FileIOManagerBase::AppendDefaultExtension(const std::string& initialPath, const std::string& chosenPath,
                                               std::string* result) {
  if (!result) return false;
  std::string text = chosenPath;
  size_t nameStart = initialPath.find_last_of('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = initialPath.find_last_of('.');
  // Only a dot in the last name with something after it counts: "/a.b/doc" and "doc." have no
  // extension.
  bool hasExtension = dot != std::string::npos && dot >= nameStart && dot + 1 < initialPath.size();
  // Initial "/a/doc.html" with chosen "/b/page" gives "/b/page.html"; a dot anywhere in the chosen
  // path, even in a folder name, leaves it as chosen.
  if (hasExtension && chosenPath.find('.') == std::string::npos) text += initialPath.substr(dot);
  if (text.size() + 1 > kMaxPathLength) return false;
  *result = text;
  return true;
}

bool FileIOManagerBase::BuildFileTypeFilters(const std::vector<FileType>& fileTypes,
                                             std::vector<FileTypeFilter>* filters) {
  if (!filters) return false;
  filters->clear();
  std::vector<FileTypeFilter> built;
  for (const FileType& type : fileTypes) {
    FileTypeFilter filter;
    filter.displayName = type.displayName;
    for (const std::string& extension : type.extensions) {
      if (extension.empty()) continue;
      if (!filter.patterns.empty()) filter.patterns += ";";
      // "*" means every file, names without a dot included.
      filter.patterns += extension == "*" ? std::string("*") : "*." + extension;
    }
    // One type with no name or no usable extension fails the whole call, and filters stays empty.
    if (filter.displayName.empty() || filter.patterns.empty()) return false;
    built.push_back(std::move(filter));
  }
  filters->swap(built);
  return true;
}

}  // namespace quorl_authoring_tool_shell::file_io
