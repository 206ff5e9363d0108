// The shell configuration file: an XML list of web-application releases, each
// with the range of shell versions it supports, and a fallback URL. Selects the
// URL of the release that belongs to a given shell version.
#ifndef QUORL_SHELL_CEF_OBJECTS_SHELL_CONFIGURATION_H_
#define QUORL_SHELL_CEF_OBJECTS_SHELL_CONFIGURATION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/version_identifier.h"

namespace quorl_authoring_tool_shell::cef_objects {

// One accepted <UrlSpec> of channel "release".
struct ShellRelease {
  std::string url;
  core::VersionIdentifier oldestShellVersion;                // inclusive, always valid
  std::optional<core::VersionIdentifier> newestShellVersion;  // inclusive; none = open-ended
};

struct ShellConfigurationContents {
  // Sorted by oldest shell version (stable) once a parse succeeds.
  std::vector<ShellRelease> releases;
  // The last <FallbackUrl> read so far; may be empty.
  std::string fallbackUrl;
  // Warnings and errors, appended one after another without separator.
  std::string message;
};

class ShellConfiguration {
 public:
  // The web-application URL for shellVersion ("a.b.c.d"): the newest release
  // whose range holds the version, else the fallback URL. Empty when the
  // version is invalid or nothing applies. Problems are logged as ERROR.
  static std::string SelectUrl(std::string_view configuration, std::string_view shellVersion);

  // Reads the configuration text. On failure `contents` holds what had been
  // read up to the failure (notably the fallback URL) and the message text.
  static bool Parse(std::string_view configuration, ShellConfigurationContents* contents);
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_SHELL_CONFIGURATION_H_
