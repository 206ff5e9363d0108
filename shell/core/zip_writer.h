// Builds a ZIP archive (deflate, UTF-8 entry names) in a file or in memory,
// streaming file entries in pieces.
#ifndef QUORL_SHELL_CORE_ZIP_WRITER_H_
#define QUORL_SHELL_CORE_ZIP_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell::file_io {

class ZipMemoryStream;

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();  // abandons an archive that was not closed
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Creates (or truncates) the archive file at path.
  bool CreateFile(const std::string& path);
  // Builds the archive in the open, empty file fd (which stays the caller's);
  // after Close the file offset is at the archive's end.
  bool CreateOnDescriptor(int fd);
  // Builds the archive in *image, which is emptied first (its capacity is
  // kept) and must stay alive until Close.
  bool CreateInMemory(std::vector<uint8_t>* image);

  // Adds the file at sourcePath under name, with its modification time and
  // permission bits.
  bool AddFile(const std::string& sourcePath, const std::string& name);
  // Adds bytes under name, dated now.
  bool AddData(std::string_view data, const std::string& name);

  // Writes the central directory and closes the archive; for a memory
  // archive the image then holds the whole archive.
  bool Close();

  // The name under which an entry is stored: "\" becomes "/" (the ZIP
  // format's only separator).
  static std::string StoredName(const std::string& name);

 private:
  bool OpenEntry(const std::string& name, int64_t modifiedSeconds, uint32_t mode, bool large);
  bool CloseEntry(bool ok);

  void* zip_ = nullptr;
  int descriptor_ = -1;
  std::unique_ptr<ZipMemoryStream> memory_;
};

}  // namespace quorl_authoring_tool_shell::file_io

#endif  // QUORL_SHELL_CORE_ZIP_WRITER_H_
