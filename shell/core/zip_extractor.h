// Extracts ZIP archives below a destination folder. Entry names that are
// absolute or climb out of the destination are refused, and no entry is ever
// written through a symbolic link, so nothing lands outside the destination.
#ifndef QUORL_SHELL_CORE_ZIP_EXTRACTOR_H_
#define QUORL_SHELL_CORE_ZIP_EXTRACTOR_H_

#include <string>
#include <vector>

#include "shell/core/file_io_types.h"

namespace quorl_authoring_tool_shell::file_io {

// Outcome of extracting one entry; logged by number.
enum UnzipItemStatus {
  kUnzipItemOk = 0,
  kUnzipItemUnsafeName = 1,    // absolute, drive-relative, "..", or nothing left
  kUnzipItemEncrypted = 2,     // needs a password
  kUnzipItemCreateFailed = 3,  // a folder or the file could not be made
  kUnzipItemDataError = 4,     // unsupported method, corrupt data or wrong checksum
  kUnzipItemWriteFailed = 5,   // the disk refused the bytes
};

// The path components, below the destination, of the entry stored as name
// ("\" counts as a separator, "." and empty components are dropped).
// isDirectory is set for names that end with a separator. False for names
// that would leave the destination or name nothing.
bool SplitEntryName(const std::string& name, std::vector<std::string>* components, bool* isDirectory);

// The stored name as UTF-8: names flagged as UTF-8, or valid UTF-8 anyway,
// are kept; others are decoded from code page 437 (the format's default).
std::string DecodeEntryName(const std::string& stored, bool utf8Flag);

// Extracts every entry of the archive below destination, an existing
// folder. Fills result (cleared first) and returns true when every entry was
// extracted. Failures are logged.
bool ExtractZipArchive(const std::string& archivePath, const std::string& destination, UnzipResult* result);

}  // namespace quorl_authoring_tool_shell::file_io

#endif  // QUORL_SHELL_CORE_ZIP_EXTRACTOR_H_
