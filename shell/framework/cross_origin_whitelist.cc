#include "shell/framework/cross_origin_whitelist.h"

#include <algorithm>
#include <mutex>

#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

struct Whitelist {
  std::mutex mutex;
  std::vector<CrossOriginWhitelistEntry> entries;
};

Whitelist& TheWhitelist() {
  // Created on first use with the language's thread-safe initialisation of a local static, and
  // never deleted here.
  static Whitelist* whitelist = new Whitelist;
  return *whitelist;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    // ASCII only: bytes outside A-Z are kept as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// scheme://host[:port] of a URL with a host; "" otherwise.
std::string CanonicalOrigin(const std::string& url) {
  UrlParts parts;
  if (!ParseUrl(url, &parts) || parts.host.empty()) return std::string();
  return parts.scheme + "://" + parts.host + (parts.port.empty() ? "" : ":" + parts.port);
}

bool MakeEntry(const std::string& sourceOrigin, const std::string& targetProtocol,
               const std::string& targetDomain, bool allowTargetSubdomains,
               CrossOriginWhitelistEntry* entry) {
  // The entry is filled even when the result is false; callers then discard it.
  entry->source_origin = CanonicalOrigin(sourceOrigin);
  entry->target_protocol = Lower(targetProtocol);
  entry->target_domain = Lower(targetDomain);
  entry->allow_target_subdomains = allowTargetSubdomains;
  return !entry->source_origin.empty() && !entry->target_protocol.empty() && !entry->target_domain.empty();
}

}  // namespace

bool AddCrossOriginWhitelistEntry(const std::string& sourceOrigin, const std::string& targetProtocol,
                                  const std::string& targetDomain, bool allowTargetSubdomains) {
  CrossOriginWhitelistEntry entry;
  if (!MakeEntry(sourceOrigin, targetProtocol, targetDomain, allowTargetSubdomains, &entry)) return false;
  Whitelist& w = TheWhitelist();
  std::lock_guard<std::mutex> lock(w.mutex);
  // Equality covers all four fields, so the same domain with and without subdomains makes two
  // separate entries.
  if (std::find(w.entries.begin(), w.entries.end(), entry) == w.entries.end()) w.entries.push_back(entry);
  return true;
}

bool RemoveCrossOriginWhitelistEntry(const std::string& sourceOrigin, const std::string& targetProtocol,
                                     const std::string& targetDomain, bool allowTargetSubdomains) {
  CrossOriginWhitelistEntry entry;
  if (!MakeEntry(sourceOrigin, targetProtocol, targetDomain, allowTargetSubdomains, &entry)) return false;
  Whitelist& w = TheWhitelist();
  std::lock_guard<std::mutex> lock(w.mutex);
  // Removal needs the exact four fields that were added, subdomain flag included.
  auto it = std::find(w.entries.begin(), w.entries.end(), entry);
  if (it == w.entries.end()) return false;
  w.entries.erase(it);
  return true;
}

bool ClearCrossOriginWhitelist() {
  Whitelist& w = TheWhitelist();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.entries.clear();
  return true;
}

std::vector<CrossOriginWhitelistEntry> GetCrossOriginWhitelist() {
  Whitelist& w = TheWhitelist();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.entries;
}

bool IsCrossOriginAllowed(const std::string& sourceOrigin, const std::string& targetUrl) {
  std::string source = CanonicalOrigin(sourceOrigin);
  UrlParts target;
  if (source.empty() || !ParseUrl(targetUrl, &target) || target.host.empty()) return false;
  Whitelist& w = TheWhitelist();
  std::lock_guard<std::mutex> lock(w.mutex);
  for (const CrossOriginWhitelistEntry& e : w.entries) {
    if (e.source_origin != source || e.target_protocol != target.scheme) continue;
    const std::string& domain = e.target_domain;
    const std::string& host = target.host;
    if (host == domain) return true;
    // For domain "example.com" (11 chars), host "a.example.com" (13) is longer than 12, ends with
    // the domain and has '.' at index 1, so it passes. "badexample.com" ends with the domain but
    // has 'd' before it, so it fails. The length check also keeps the '.' index in range.
    if (e.allow_target_subdomains && host.size() > domain.size() + 1 &&
        host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
        host[host.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace quorl_authoring_tool_shell::framework
