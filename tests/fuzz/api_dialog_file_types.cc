// Dialog file-type lists from arbitrary bytes: no crash, and every accepted
// type has a name and at least one non-empty extension.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/cef_objects/dialog_resource_handler.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorl_authoring_tool_shell::cef_objects::DialogResourceHandler;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& type : DialogResourceHandler::ParseFileTypes(text)) {
    Check(!type.displayName.empty() && !type.extensions.empty());
    for (const auto& extension : type.extensions) Check(!extension.empty());
  }
  // The initial path's extension names a default type; any text is safe there.
  auto defaults = DialogResourceHandler::DefaultFileTypes(DialogResourceHandler::kSaveAs, text);
  Check(!defaults.empty() && defaults.back().displayName == "All files");
  return 0;
}
