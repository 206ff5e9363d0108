// Records exchanged with the file I/O manager: directory entries, archive
// entries, archive extraction results, the content of writes and the file
// types of file dialogs.
#ifndef QUORL_SHELL_CORE_FILE_IO_TYPES_H_
#define QUORL_SHELL_CORE_FILE_IO_TYPES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quorl_authoring_tool_shell::file_io {

// Kind of a directory entry, and the kind filter of a listing (0 = all).
enum EntryKind { kAllKinds = 0, kFileEntry = 1, kDirectoryEntry = 2 };

struct DirectoryEntry {
  int kind = kFileEntry;
  std::string name;      // the entry's own name
  std::string fullPath;  // listed directory (with trailing "/") + name
  uint64_t size = 0;     // 0 for directories
  int64_t creationTime = 0;      // milliseconds since 1970-01-01 UTC
  int64_t modificationTime = 0;  // milliseconds since 1970-01-01 UTC
  bool writable = true;          // directories are always writable
  // The entry is a symbolic link; kind, size and times are those of its
  // target (a dangling link is a file with the link's own facts).
  bool symbolicLink = false;
};

enum ArchiveSourceType { kStringSource = 0, kFileSource = 1 };

struct ArchiveEntry {
  int sourceType = kStringSource;
  std::string sourcePath;       // kFileSource: the file to add
  std::string data;             // kStringSource: the bytes to add
  std::string destinationName;  // the entry's name inside the archive
};

struct UnzipResult {
  std::vector<std::string> extracted;  // entry names as stored in the archive
  std::vector<std::string> failed;
  uint64_t rawSize = 0;  // sum of the uncompressed sizes of the extracted entries
  uint64_t zipSize = 0;  // sum of their compressed sizes
};

// One piece of the content of a write: bytes, or the bytes of a file (a large
// request body the browser layer kept on disk), which are copied in chunks and
// never loaded whole.
struct ContentPiece {
  bool fromFile = false;
  std::string bytes;     // !fromFile
  std::string filePath;  // fromFile
};
// The pieces in order; no pieces is empty content.
using FileContent = std::vector<ContentPiece>;

// A file type of the open and save dialogs: display name and extensions
// without "*." (for example "HTML files" with "html", "htm").
struct FileType {
  std::string displayName;
  std::vector<std::string> extensions;
};

// One filter entry of a dialog: display name and patterns joined by ";"
// ("*.html;*.htm").
struct FileTypeFilter {
  std::string displayName;
  std::string patterns;
};

}  // namespace quorl_authoring_tool_shell::file_io

#endif  // QUORL_SHELL_CORE_FILE_IO_TYPES_H_
