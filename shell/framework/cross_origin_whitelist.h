// The cross-origin whitelist: which page origins may send requests to which
// other hosts and read the answers. The shell fills it; the framework
// implementation consults it when it answers a request of another origin
// (preflight and Access-Control-* headers). Thread-safe.
#ifndef QUORL_SHELL_FRAMEWORK_CROSS_ORIGIN_WHITELIST_H_
#define QUORL_SHELL_FRAMEWORK_CROSS_ORIGIN_WHITELIST_H_

#include <string>
#include <vector>

namespace quorl_authoring_tool_shell::framework {

struct CrossOriginWhitelistEntry {
  std::string source_origin;    // canonical: scheme://host[:port]
  std::string target_protocol;  // "http", "https", ...
  std::string target_domain;    // host name, lower case
  bool allow_target_subdomains = false;
  bool operator==(const CrossOriginWhitelistEntry&) const = default;
};

// False when the source origin does not parse as a URL with a host, or the
// protocol or domain is empty. Adding an existing entry changes nothing.
bool AddCrossOriginWhitelistEntry(const std::string& sourceOrigin, const std::string& targetProtocol,
                                  const std::string& targetDomain, bool allowTargetSubdomains);
bool RemoveCrossOriginWhitelistEntry(const std::string& sourceOrigin,
                                     const std::string& targetProtocol,
                                     const std::string& targetDomain, bool allowTargetSubdomains);
bool ClearCrossOriginWhitelist();
std::vector<CrossOriginWhitelistEntry> GetCrossOriginWhitelist();

// True when a page of sourceOrigin ("https://app.example" or a full URL) may
// read the answer of a request to targetUrl: the target's scheme equals an
// entry's protocol and its host equals the entry's domain, or ends with "."
// and the domain when subdomains are allowed.
bool IsCrossOriginAllowed(const std::string& sourceOrigin, const std::string& targetUrl);

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_CROSS_ORIGIN_WHITELIST_H_
