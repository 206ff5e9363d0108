// The running instance reads whatever a local process sends to its socket: the
// reader must never crash, read out of bounds or accept more than its limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/linux/instance_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorl_authoring_tool_shell::InstanceMessageReader;
  // The first byte picks a chunk size, so split deliveries are covered too.
  const size_t chunk = size ? (data[0] % 16) + 1 : 1;
  InstanceMessageReader reader;
  std::vector<std::string> templates;
  for (size_t offset = size ? 1 : 0; offset < size; offset += chunk) {
    const size_t n = offset + chunk <= size ? chunk : size - offset;
    reader.Feed(std::string_view(reinterpret_cast<const char*>(data + offset), n), &templates);
  }
  if (templates.size() > static_cast<size_t>(quorl_authoring_tool_shell::kMaxCopyDataRecords)) __builtin_trap();
  return 0;
}
