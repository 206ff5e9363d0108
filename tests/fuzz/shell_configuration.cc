// Feeds arbitrary bytes to the shell configuration parser and URL selection.
// The first line, when it looks like a version, is the shell version;
// the rest is the configuration text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/cef_objects/shell_configuration.h"

using quorl_authoring_tool_shell::cef_objects::ShellConfiguration;
using quorl_authoring_tool_shell::cef_objects::ShellConfigurationContents;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view version = "1.0.0.0";
  std::size_t newline = input.find('\n');
  if (newline != std::string_view::npos && newline <= 24 && input.substr(0, 1) != "<") {
    version = input.substr(0, newline);
    input.remove_prefix(newline + 1);
  }
  ShellConfigurationContents contents;
  if (ShellConfiguration::Parse(input, &contents)) {
    // A successful parse leaves the releases sorted, bounded and disjoint.
    for (std::size_t i = 0; i < contents.releases.size(); ++i) {
      const auto& release = contents.releases[i];
      if (release.url.empty() || !release.oldestShellVersion.IsValid()) __builtin_trap();
      if (i + 1 < contents.releases.size() && !release.newestShellVersion) __builtin_trap();
      if (i > 0 && release.oldestShellVersion < *contents.releases[i - 1].newestShellVersion) __builtin_trap();
    }
  }
  std::string url = ShellConfiguration::SelectUrl(input, version);
  (void)url;
  return 0;
}
