// Extracts arbitrary bytes as an archive and checks that nothing was written
// outside the destination folder.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/core/zip_extractor.h"

namespace {

void RemoveWorkFolder();

// One work folder per process: <work>/archive.zip and <work>/dest, removed at exit.
const std::string& WorkFolder() {
  static const std::string folder = [] {
    const char* shm = "/dev/shm";
    std::string base = std::filesystem::is_directory(shm) ? shm : "/tmp";
    std::string pattern = base + "/unzip_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  static const bool registered = std::atexit(RemoveWorkFolder) == 0;
  (void)registered;
  return folder;
}

// Registered after the folder's name exists, so it runs before the name goes.
void RemoveWorkFolder() {
  std::error_code error;
  std::filesystem::remove_all(WorkFolder(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& work = WorkFolder();
  const std::string archive = work + "/archive.zip";
  const std::string destination = work + "/dest";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::create_directory(destination);
  quorl_authoring_tool_shell::file_io::UnzipResult result;
  bool all = quorl_authoring_tool_shell::file_io::ExtractZipArchive(archive, destination, &result);
  if (all && !result.failed.empty()) std::abort();
  // The work folder holds the archive and the destination, nothing else.
  size_t items = 0;
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    if (name != "archive.zip" && name != "dest") std::abort();
    ++items;
  }
  if (items != 2) std::abort();
  // No link was created anywhere in the destination.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(destination)) {
    if (entry.is_symlink()) std::abort();
  }
  std::error_code error;
  std::filesystem::remove_all(destination, error);
  return 0;
}
