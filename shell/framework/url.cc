/*
 * Splits an absolute URL into scheme, user info, host, port, path, query and fragment, and builds
 * an origin when there is a host. Control characters anywhere, a malformed scheme, a bad bracketed
 * or plain host, or a port longer than five digits or above 65535 make it fail, leaving *parts
 * untouched. Schemes in the default-port table must have a host, get "/" for an empty path, and
 * have their default port dropped.
 */
#include "shell/framework/url.h"

#include <cctype>
#include <string_view>

namespace quorl_authoring_tool_shell::framework {
namespace {

// Only ASCII A-Z are changed; all other bytes pass through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Schemes whose URLs always have a host, and their default ports.
const char* DefaultPort(const std::string& scheme, bool* special) {
  struct Entry {
    const char* scheme;
    const char* port;
  };
  static constexpr Entry kSpecial[] = {
      {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}, {"ftp", "21"}};
  for (const Entry& e : kSpecial) {
    if (scheme == e.scheme) {
      *special = true;
      return e.port;
    }
  }
  *special = false;
  return nullptr;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool ValidHostChar(char c) {
  if (IsControl(c)) return false;
  switch (c) {
    case ' ': case '"': case '<': case '>': case '\\': case '^': case '`':
    case '{': case '|': case '}': case '/': case '?': case '#': case '@':
      return false;
    default:
      return true;
  }
}

}  // namespace

bool ParseUrl(const std::string& url, UrlParts* parts) {
  if (!parts) return false;
  for (char c : url) {
    if (IsControl(c)) return false;
  }
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  UrlParts out;
  out.spec = url;
  out.scheme = Lower(std::string_view(url).substr(0, colon));
  bool special = false;
  const char* defaultPort = DefaultPort(out.scheme, &special);

  std::string_view rest = std::string_view(url).substr(colon + 1);
  bool hasAuthority = rest.substr(0, 2) == "//";
  if (hasAuthority) {
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // The last '@' splits off the user info, so any earlier '@' stays inside it; the first ':' in
    // the user info separates name from password.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      size_t split = userinfo.find(':');
      out.username = std::string(userinfo.substr(0, split));
      if (split != std::string_view::npos) out.password = std::string(userinfo.substr(split + 1));
    }
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
      size_t close = host.find(']');
      if (close == std::string_view::npos) return false;
      std::string_view after = host.substr(close + 1);
      host = host.substr(0, close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return false;
        port = after.substr(1);
      }
      // Only hex digits, ':' and '.' are allowed between the brackets, and the brackets stay part
      // of host.
      for (char c : host.substr(1, host.size() - 2)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
      }
    } else {
      size_t portColon = host.rfind(':');
      if (portColon != std::string_view::npos) {
        port = host.substr(portColon + 1);
        host = host.substr(0, portColon);
      }
      for (char c : host) {
        if (!ValidHostChar(c) || c == ':' || c == '[' || c == ']') return false;
      }
    }
    if (port.size() > 5) return false;
    unsigned long portNumber = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      portNumber = portNumber * 10 + static_cast<unsigned long>(c - '0');
    }
    if (portNumber > 65535) return false;
    out.host = Lower(host);
    out.port = std::string(port);
    if (defaultPort && out.port == defaultPort) out.port.clear();
  }
  if (special && out.host.empty()) return false;

  // The fragment is cut off before the query is looked for, so a '?' after '#' stays in the
  // fragment.
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    out.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    out.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  out.path = std::string(rest);
  if (special && out.path.empty()) out.path = "/";
  if (!out.host.empty()) {
    out.origin = out.scheme + "://" + out.host + (out.port.empty() ? "" : ":" + out.port) + "/";
  }
  *parts = std::move(out);
  return true;
}

}  // namespace quorl_authoring_tool_shell::framework
