// A page's call through the bridge binding: whatever the page sends, the parser
// answers true or false; it never throws, crashes or reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/framework/chromium/page_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorl_authoring_tool_shell::framework::chromium;
  BridgeCall call;
  if (ParseBridgeCall(std::string(reinterpret_cast<const char*>(data), size), &call) && !call.stack)
    __builtin_trap();
  return 0;
}
