// Archive input/output over a byte vector in memory, in the form the ZIP
// library expects (its 64-bit file function table). Used to build archives in
// memory and to read archives held in memory.
#ifndef QUORL_SHELL_CORE_ZIP_MEMORY_STREAM_H_
#define QUORL_SHELL_CORE_ZIP_MEMORY_STREAM_H_

#include <minizip/ioapi.h>

#include <cstdint>
#include <vector>

namespace quorl_authoring_tool_shell::file_io {

// One archive image in memory. Writing grows the vector as needed (its
// reserved capacity is kept, so a reused vector does not reallocate); reading
// never goes past its end.
class ZipMemoryStream {
 public:
  // The vector must outlive every archive opened through FileFunctions().
  explicit ZipMemoryStream(std::vector<uint8_t>* bytes);

  // The function table to hand to the archive library's open calls (the file
  // name argument is ignored). The table points at this object.
  zlib_filefunc64_def* FileFunctions() { return &functions_; }

 private:
  static voidpf Open(voidpf opaque, const void* name, int mode);
  static uLong Read(voidpf opaque, voidpf stream, void* buffer, uLong size);
  static uLong Write(voidpf opaque, voidpf stream, const void* buffer, uLong size);
  static ZPOS64_T Tell(voidpf opaque, voidpf stream);
  static long Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int Close(voidpf opaque, voidpf stream);
  static int Error(voidpf opaque, voidpf stream);

  std::vector<uint8_t>* bytes_;
  uint64_t position_ = 0;
  bool error_ = false;
  zlib_filefunc64_def functions_{};
};

}  // namespace quorl_authoring_tool_shell::file_io

#endif  // QUORL_SHELL_CORE_ZIP_MEMORY_STREAM_H_
