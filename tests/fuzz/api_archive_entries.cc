// Zip request bodies from arbitrary bytes: no crash, and an accepted list has
// only complete entries of the two source types.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/cef_objects/file_resource_handler.h"
#include "shell/linux/file_io_manager.h"

namespace {

using namespace quorl_authoring_tool_shell;

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static framework::RefPtr<file_io::FileIOManagerBase> files(new FileIOManager());
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::vector<file_io::ArchiveEntry> entries;
  if (cef_objects::FileResourceHandler::ParseArchiveEntries(body, files.get(), &entries)) {
    Check(!entries.empty());
    for (const auto& entry : entries) {
      Check(!entry.destinationName.empty());
      if (entry.sourceType == file_io::kStringSource) {
        Check(!entry.data.empty());
      } else {
        Check(entry.sourceType == file_io::kFileSource && files->FileExists(entry.sourcePath));
      }
    }
  } else {
    Check(entries.empty());
  }
  return 0;
}
