// Splitting URLs into their parts.
#ifndef QUORL_SHELL_FRAMEWORK_URL_H_
#define QUORL_SHELL_FRAMEWORK_URL_H_

#include <string>

namespace quorl_authoring_tool_shell::framework {

struct UrlParts {
  std::string spec;      // the whole URL as given
  std::string scheme;    // lower case, without ":"
  std::string username;
  std::string password;
  std::string host;      // lower case; IPv6 addresses keep their brackets
  std::string port;      // digits; empty when absent or the scheme's default
  std::string origin;    // scheme://host[:port]/ for URLs with a host; else ""
  std::string path;      // "/" for http(s), ws(s), ftp URLs with an empty path
  std::string query;     // without "?"
  std::string fragment;  // without "#"
};

// Parses an absolute URL ("scheme:..."): false for text without a valid
// scheme, with control characters, with a bad host or port, or for http(s),
// ws(s) and ftp URLs without a host. Nothing is percent-decoded. URLs without an authority
// ("about:blank", "data:...") parse with an empty host and their rest as path.
bool ParseUrl(const std::string& url, UrlParts* parts);

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_URL_H_
