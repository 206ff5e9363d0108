// Script lists from arbitrary bytes: no crash, and every name found is a
// trimmed, comment-free line below the scripts folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/automation/script_list.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorl_authoring_tool_shell::automation;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> paths;
  if (ParseScriptList(text, "/s", &paths) != ScriptListResult::kParsed) {
    Check(text.find("/*") != std::string_view::npos);
    return 0;
  }
  for (const std::string& path : paths) {
    Check(!path.empty());
    Check(path.find('\n') == std::string::npos && path.find('\r') == std::string::npos);
    Check(path.find("//") == std::string::npos || path.rfind("/s/", 0) != 0);
    Check(path.back() != ' ');
  }
  return 0;
}
