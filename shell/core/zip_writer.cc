/*
 * Builds ZIP archives into a file path, a caller's descriptor or a byte vector, with at most one
 * archive open in zip_. One Create call opens it; AddFile and AddData each add one deflated entry
 * through OpenEntry, write it in chunks and finish with CloseEntry. Close writes out the archive
 * and frees the memory stream, and the destructor closes an archive left open.
 */
#include "shell/core/zip_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "shell/core/zip_memory_stream.h"

namespace quorl_authoring_tool_shell::file_io {
namespace {

constexpr size_t kCopyChunk = 65536;
constexpr uLong kUtf8NameFlag = 1u << 11;
// "Made by" a Unix host, format version 2.0: the high 16 bits of the external
// attributes then carry the Unix file mode, which extractors restore.
constexpr uLong kVersionMadeByUnix = (3u << 8) | 20u;
// Octal S_IFREG type bits, joined with the permission bits into the stored Unix mode.
constexpr uint32_t kRegularFileType = 0100000;

zipFile AsZip(void* handle) { return static_cast<zipFile>(handle); }

// Opens a stream on a copy of the descriptor held in opaque.
voidpf OpenDescriptor(voidpf opaque, const void*, int) {
  // A duplicate is opened so that the library closing its FILE never closes the caller's
  // descriptor; "w+b" does not truncate it.
  int fd = fcntl(*static_cast<int*>(opaque), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "w+b");
  if (!file) close(fd);
  return file;
}

void FillDate(int64_t seconds, tm_zip* date) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  // The format cannot hold dates before 1980.
  if (local.tm_year < 80) {
    // Time 0 gives a year before 1980 and so becomes 1 January 1980 at midnight.
    local = std::tm{};
    local.tm_year = 80;
    local.tm_mday = 1;
  }
  date->tm_sec = static_cast<uInt>(local.tm_sec);
  date->tm_min = static_cast<uInt>(local.tm_min);
  date->tm_hour = static_cast<uInt>(local.tm_hour);
  date->tm_mday = static_cast<uInt>(local.tm_mday);
  date->tm_mon = static_cast<uInt>(local.tm_mon);
  date->tm_year = static_cast<uInt>(local.tm_year + 1900);
}

}  // namespace

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() {
  if (zip_) zipClose(AsZip(zip_), nullptr);
}

// For example "a\b.txt" is stored as "a/b.txt".
std::string ZipWriter::StoredName(const std::string& name) {
  std::string stored = name;
  for (char& c : stored) {
    if (c == '\\') c = '/';
  }
  return stored;
}

bool ZipWriter::CreateFile(const std::string& path) {
  // One archive at a time; a second Create fails until Close.
  if (zip_ || path.empty()) return false;
  zip_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  return zip_ != nullptr;
}

bool ZipWriter::CreateOnDescriptor(int fd) {
  if (zip_ || fd < 0) return false;
  // The table's opaque points at this member, so OpenDescriptor reads it when the library opens
  // the stream.
  descriptor_ = fd;
  zlib_filefunc64_def functions;
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = OpenDescriptor;
  functions.opaque = &descriptor_;
  zip_ = zipOpen2_64("descriptor", APPEND_STATUS_CREATE, nullptr, &functions);
  return zip_ != nullptr;
}

bool ZipWriter::CreateInMemory(std::vector<uint8_t>* image) {
  if (zip_ || !image) return false;
  memory_ = std::make_unique<ZipMemoryStream>(image);
  zip_ = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, memory_->FileFunctions());
  return zip_ != nullptr;
}

bool ZipWriter::OpenEntry(const std::string& name, int64_t modifiedSeconds, uint32_t mode, bool large) {
  if (!zip_ || name.empty()) return false;
  zip_fileinfo info{};
  FillDate(modifiedSeconds, &info.tmz_date);
  // Only the permission bits of mode are kept and the regular-file type is added: 0755 is stored
  // as 0100755 in the high 16 bits.
  info.external_fa = static_cast<uLong>(kRegularFileType | (mode & 07777)) << 16;
  std::string stored = StoredName(name);
  // Raw deflate (negative window bits), made by Unix, the UTF-8 name flag, and zip64 when large.
  int result = zipOpenNewFileInZip4_64(AsZip(zip_), stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                       Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeByUnix, kUtf8NameFlag,
                                       large ? 1 : 0);
  return result == ZIP_OK;
}

bool ZipWriter::CloseEntry(bool ok) {
  // The entry is closed even after a failed write so the archive can go on; ok carries the earlier
  // failure into the result.
  int result = zipCloseFileInZip(AsZip(zip_));
  return ok && result == ZIP_OK;
}

bool ZipWriter::AddFile(const std::string& sourcePath, const std::string& name) {
  if (!zip_) return false;
  // Only regular files: a pipe or device could block or never end.
  int fd = open(sourcePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info{};
  // F_SETFL 0 clears O_NONBLOCK, taken at open so a FIFO cannot block the open itself, once the
  // file is known to be regular.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return false;
  }
  // Sizes of 0xffffffff bytes and up need zip64 entries.
  if (!OpenEntry(name, info.st_mtim.tv_sec, info.st_mode, info.st_size >= 0xffffffffLL)) {
    close(fd);
    return false;
  }
  std::vector<char> buffer(kCopyChunk);
  bool ok = true;
  for (;;) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;
    if (zipWriteInFileInZip(AsZip(zip_), buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  close(fd);
  return CloseEntry(ok);
}

bool ZipWriter::AddData(std::string_view data, const std::string& name) {
  if (!OpenEntry(name, std::time(nullptr), 0644, data.size() >= 0xffffffffULL)) return false;
  bool ok = true;
  while (ok && !data.empty()) {
    // Pieces of at most kCopyChunk keep the unsigned length cast in range.
    size_t piece = data.size() < kCopyChunk ? data.size() : kCopyChunk;
    ok = zipWriteInFileInZip(AsZip(zip_), data.data(), static_cast<unsigned>(piece)) == ZIP_OK;
    data.remove_prefix(piece);
  }
  return CloseEntry(ok);
}

bool ZipWriter::Close() {
  if (!zip_) return false;
  int result = zipClose(AsZip(zip_), nullptr);
  zip_ = nullptr;
  // Released only after zipClose, which still writes the end of the archive through the memory
  // stream.
  memory_.reset();
  return result == ZIP_OK;
}

}  // namespace quorl_authoring_tool_shell::file_io
