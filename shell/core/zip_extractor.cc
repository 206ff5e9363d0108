/*
 * Extracts the entries of an archive below a destination folder descriptor, refusing unsafe names
 * and never entering a symbolic link. ExtractZipArchive opens only a regular archive file and
 * checks the declared uncompressed total against the free space. It then visits the entries in
 * order, decodes each name to UTF-8 and hands it to EntryExtractor. EntryExtractor splits the name
 * with SplitEntryName, creates or opens its folders one by one relative to the destination, and
 * writes the data into a pending file that is committed under the leaf name only after size and
 * checksum checks pass. A failed entry is recorded and extraction goes on; only an entry that
 * cannot be reached ends the walk.
 */
#include "shell/core/zip_extractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "shell/core/file_replace.h"
#include "shell/core/logging.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::file_io {
namespace {

// Bytes requested from the current entry per read, and the size of the copy buffer.
constexpr size_t kCopyChunk = 65536;
constexpr size_t kMaxNameLength = 65535;  // the format's 16-bit length field
// Bit 0 of the general-purpose flags marks an encrypted entry; bit 11 marks a UTF-8 name.
constexpr unsigned kEncryptedFlag = 1u;
constexpr unsigned kUtf8NameFlag = 1u << 11;
// Host value in the high byte of the version-made-by field for Unix, whose external attributes
// then carry a file mode.
constexpr unsigned kMadeByUnix = 3u;

// Code page 437, bytes 0x80-0xFF.
constexpr char16_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// An open folder descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // The old descriptor is closed before the new one is taken, so walking down a path keeps only
  // the newest folder open.
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opens (creating when missing) each folder of components below base, never
// following a symbolic link. On success *folder is the innermost folder.
bool OpenFolders(int base, const std::vector<std::string>& components, size_t count, Descriptor* folder) {
  // Working on a duplicate of base means the walk's Reset calls never close the caller's
  // descriptor; with count 0 the duplicate itself is the result.
  folder->Reset(fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (folder->get() < 0) return false;
  for (size_t i = 0; i < count; ++i) {
    const char* name = components[i].c_str();
    // EEXIST is accepted so folders made for earlier entries are reused; whether that name really
    // is a folder is left to openat.
    if (mkdirat(folder->get(), name, 0777) != 0 && errno != EEXIST) return false;
    // O_NOFOLLOW together with O_DIRECTORY makes a link or a non-folder at this name fail the open
    // instead of being entered.
    int next = openat(folder->get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return false;
    folder->Reset(next);
  }
  return true;
}

// The archive's date is read as local time, with tm_isdst -1 letting mktime decide daylight
// saving; the stored year is a full year, so 2021 becomes tm_year 121.
void SetModificationTime(int fd, const tm_unz& date) {
  std::tm local{};
  local.tm_sec = static_cast<int>(date.tm_sec);
  local.tm_min = static_cast<int>(date.tm_min);
  local.tm_hour = static_cast<int>(date.tm_hour);
  local.tm_mday = static_cast<int>(date.tm_mday);
  local.tm_mon = static_cast<int>(date.tm_mon);
  local.tm_year = static_cast<int>(date.tm_year) - 1900;
  local.tm_isdst = -1;
  // Impossible days or months, and years before 1980, are skipped, leaving the file's own time.
  if (local.tm_mday < 1 || local.tm_mday > 31 || local.tm_mon > 11 || local.tm_year < 80) return;
  std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return;
  // UTIME_OMIT leaves the access time alone; the modification time is set in whole seconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  futimens(fd, times);
}

// Extract reads the archive's current entry, so it must be called while the entry described by
// info is current.
class EntryExtractor {
 public:
  EntryExtractor(unzFile zip, int destination) : zip_(zip), destination_(destination) {}

  int Extract(const std::string& name, const unz_file_info64& info) {
    std::vector<std::string> components;
    bool isDirectory = false;
    if (!SplitEntryName(name, &components, &isDirectory)) return kUnzipItemUnsafeName;
    Descriptor folder;
    // "a/b/c.txt" gives two folders and the leaf c.txt; "a/b/" gives two folders and no file.
    // SplitEntryName never succeeds with an empty list, so size() - 1 cannot wrap.
    size_t folderCount = isDirectory ? components.size() : components.size() - 1;
    if (!OpenFolders(destination_, components, folderCount, &folder)) return kUnzipItemCreateFailed;
    if (isDirectory) return kUnzipItemOk;
    // Checked after the folders are made, so an encrypted entry still leaves its folders behind.
    if (info.flag & kEncryptedFlag) return kUnzipItemEncrypted;
    return WriteFile(folder.get(), components.back(), info);
  }

 private:
  int WriteFile(int folder, const std::string& leaf, const unz_file_info64& info) {
    mode_t mode = 0666;
    if ((info.version >> 8) == kMadeByUnix) {
      // The high 16 bits of the external attributes hold the Unix mode; a regular file keeps its
      // permission bits plus owner read and write, so 0100444 becomes 0644. Other entries get
      // 0666.
      mode_t stored = static_cast<mode_t>(info.external_fa >> 16);
      // A stored link becomes a plain file holding the link text: links are
      // never created, so no later entry can be written through one.
      if (S_ISREG(stored)) mode = (stored & 0777) | S_IRUSR | S_IWUSR;
    }
    // Written beside its name and moved there when complete: a failed entry
    // never leaves a partial file, nor costs a file of that name.
    PendingFile pending;
    if (!pending.CreateIn(folder, mode)) return kUnzipItemCreateFailed;
    int status = info.uncompressed_size == 0 ? kUnzipItemOk : CopyData(pending.fd(), info.uncompressed_size);
    if (status != kUnzipItemOk) return status;
    // Set after every write, since a later write would move the modification time again.
    SetModificationTime(pending.fd(), info.tmu_date);
    return pending.Commit(leaf, true, false) ? kUnzipItemOk : kUnzipItemCreateFailed;
  }

  // Copies the current entry's decompressed bytes in chunks, stopping at the first read, size or
  // write error.
  int CopyData(int fd, uint64_t expectedSize) {
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return kUnzipItemDataError;
    std::vector<char> buffer(kCopyChunk);
    int status = kUnzipItemOk;
    uint64_t total = 0;
    for (;;) {
      int got = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (got < 0) {
        status = kUnzipItemDataError;
        break;
      }
      if (got == 0) break;
      total += static_cast<uint64_t>(got);
      // Never more than the entry claims: its size is what the free space
      // was checked against.
      if (total > expectedSize) {
        status = kUnzipItemDataError;
        break;
      }
      if (!WriteFully(fd, buffer.data(), static_cast<size_t>(got))) {
        status = kUnzipItemWriteFailed;
        break;
      }
    }
    // Closing checks the checksum, but only once every byte was read: data
    // that ends early is caught by its length.
    int closed = unzCloseCurrentFile(zip_);
    // A read, size or write error already found takes precedence over the close result.
    if (status == kUnzipItemOk && (closed != UNZ_OK || total != expectedSize)) status = kUnzipItemDataError;
    return status;
  }

  unzFile zip_;
  int destination_;
};

// The sum of the entries' uncompressed sizes as the archive states them.
bool SumUncompressedSizes(unzFile zip, ZPOS64_T count, uint64_t* total) {
  *total = 0;
  for (ZPOS64_T index = 0; index < count; ++index) {
    int code = index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
    unz_file_info64 info{};
    if (code == UNZ_OK) code = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (code != UNZ_OK) return true;  // the extraction reports the broken entry
    *total += info.uncompressed_size;
  }
  return true;
}

// Free space is the blocks available to unprivileged users times the fragment size: 1000 blocks of
// 4096 bytes allow 4,096,000 bytes.
bool FitsFreeSpace(int folder, uint64_t needed) {
  struct statvfs space{};
  if (fstatvfs(folder, &space) != 0) return true;  // unknown: the writes will tell
  return needed <= static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
}

}  // namespace

bool SplitEntryName(const std::string& name, std::vector<std::string>* components, bool* isDirectory) {
  components->clear();
  *isDirectory = false;
  // An empty name fails with an empty list and isDirectory false.
  if (name.empty()) return false;
  std::string normalized = name;
  for (char& c : normalized) {
    // Backslashes become separators before any check, so a name starting with a backslash is
    // refused as absolute.
    if (c == '\\') c = '/';
  }
  if (normalized.front() == '/') return false;
  if (normalized.size() >= 2 && normalized[1] == ':') return false;  // "C:" drive names
  *isDirectory = normalized.back() == '/';
  size_t start = 0;
  // The bound is inclusive so the piece after the last separator is visited; "./a//b/" keeps only
  // a and b, with isDirectory true.
  while (start <= normalized.size()) {
    size_t end = normalized.find('/', start);
    if (end == std::string::npos) end = normalized.size();
    std::string part = normalized.substr(start, end - start);
    // A ".." anywhere refuses the whole name, "a/../b" included, and empties the list.
    if (part == "..") {
      components->clear();
      return false;
    }
    if (!part.empty() && part != ".") components->push_back(part);
    start = end + 1;
  }
  // A name of only separators and dots, such as "./", names nothing and fails.
  return !components->empty();
}

std::string DecodeEntryName(const std::string& stored, bool utf8Flag) {
  if (utf8Flag || core::IsValidUtf8(stored)) return stored;
  std::u16string decoded;
  decoded.reserve(stored.size());
  for (char c : stored) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes below 0x80 map to themselves; higher bytes are looked up in the table, one UTF-16 unit
    // per byte.
    decoded.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : kCodePage437High[byte - 0x80]);
  }
  return core::ToUtf8(decoded);
}

bool ExtractZipArchive(const std::string& archivePath, const std::string& destination, UnzipResult* result) {
  *result = UnzipResult();
  // Only a regular file is opened: a pipe or device could block the reader.
  struct stat archiveInfo{};
  // stat follows links, so a link to a regular file is accepted.
  bool regular = stat(archivePath.c_str(), &archiveInfo) == 0 && S_ISREG(archiveInfo.st_mode);
  unzFile zip = regular ? unzOpen64(archivePath.c_str()) : nullptr;
  if (!zip) {
    QLOG(ERROR) << "UnZipFile failure: OpenZip() returned a NULL HZIP handle for file " << archivePath;
    return false;
  }
  // Every folder and file is created relative to this descriptor, never through the destination
  // path again.
  Descriptor base(open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  unz_global_info64 global{};
  if (base.get() < 0 || unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    unzClose(zip);
    return false;
  }
  uint64_t needed = 0;
  // The declared size of the whole archive is checked once before anything is written, counting
  // entries that may fail later.
  if (!SumUncompressedSizes(zip, global.number_entry, &needed) || !FitsFreeSpace(base.get(), needed)) {
    QLOG(ERROR) << "UnZipFile failure: the entries need " << needed << " bytes, more than the free space of "
                << destination;
    unzClose(zip);
    return false;
  }
  EntryExtractor extractor(zip, base.get());
  // One byte more than the longest name the 16-bit field allows, leaving room for a terminating
  // zero, which the string built below reads up to.
  std::vector<char> nameBuffer(kMaxNameLength + 1);
  bool allExtracted = true;
  for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
    int code = index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
    unz_file_info64 info{};
    if (code == UNZ_OK) {
      code = unzGetCurrentFileInfo64(zip, &info, nameBuffer.data(), static_cast<uLong>(nameBuffer.size()),
                                     nullptr, 0, nullptr, 0);
    }
    if (code != UNZ_OK) {
      QLOG(ERROR) << "UnZipFile failure: GetZipItem() returned " << code << " for file entry at index " << index;
      // Entries are reached one after the other; the rest cannot be found.
      allExtracted = false;
      break;
    }
    std::string name = DecodeEntryName(std::string(nameBuffer.data()), (info.flag & kUtf8NameFlag) != 0);
    int status = extractor.Extract(name, info);
    // Sizes are totalled only for entries that were extracted, folders included.
    if (status == kUnzipItemOk) {
      result->extracted.push_back(name);
      result->rawSize += info.uncompressed_size;
      result->zipSize += info.compressed_size;
    } else {
      QLOG(ERROR) << "UnZipFile failure: UnzipItem() returned " << status << " for file entry " << name;
      // A failed entry is recorded and the walk goes on to the next one.
      result->failed.push_back(name);
      allExtracted = false;
    }
  }
  unzClose(zip);
  return allExtracted;
}

}  // namespace quorl_authoring_tool_shell::file_io
