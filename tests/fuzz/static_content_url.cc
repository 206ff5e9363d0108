// Page requests name files of the web application folder by URL: a mapped path
// must always lie inside the folder, whatever the URL holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/cef_objects/static_content_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string root = "/srv/webapp";
  std::string path;
  if (!quorl_authoring_tool_shell::cef_objects::MapStaticContentUrl(url, root, &path)) return 0;
  if (path.compare(0, root.size() + 1, root + "/") != 0) __builtin_trap();
  if (path.find('\0') != std::string::npos) __builtin_trap();
  // No "." or ".." segment may survive.
  size_t start = root.size() + 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") __builtin_trap();
    start = end + 1;
  }
  return 0;
}
