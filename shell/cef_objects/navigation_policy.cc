/*
 * Decides whether the main browser's navigations and any pop-ups are cancelled, from developer
 * mode and a host match against the trusted domains. It also builds and installs the cross-origin
 * whitelist for a page origin. URLs go through framework::ParseUrl, and hosts are lower-cased
 * before comparison.
 */
#include "shell/cef_objects/navigation_policy.h"

#include "deployment_values.h"
#include "shell/core/cef_utilities.h"
#include "shell/core/logging.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// Only A to Z change, so a non-ASCII host keeps its bytes and matches only a domain with the same
// bytes.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const char* BrowserKind(bool isMainBrowser) {
  return isMainBrowser ? "main browser" : "unknown browser";
}

// scheme://host[:port], or empty when the URL does not parse.
std::string SourceOrigin(const std::string& url) {
  framework::UrlParts parts;
  if (!framework::ParseUrl(url, &parts)) return std::string();
  std::string origin = parts.scheme + "://" + parts.host;
  if (!parts.port.empty()) origin += ":" + parts.port;
  return origin;
}

}  // namespace

const std::vector<std::string>& TrustedDomains() {
  // Built once on the first call; the order only sets which domain is tried first, since any match
  // ends the search.
  static const std::vector<std::string> domains = {
      deployment::kMainWebDomain,
      deployment::kApiDomain,
      deployment::kStaticContentDomain,
      deployment::kVideoServiceDomain,
  };
  return domains;
}

bool HostMatchesDomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // The dot check stops look-alikes: with domain example.com, a.example.com matches but
  // badexample.com does not, because the character before the suffix is 'b', not '.'.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool IsTrustedUrl(const std::string& url) {
  framework::UrlParts parts;
  if (!framework::ParseUrl(url, &parts) || parts.host.empty()) return false;
  const std::string host = AsciiLower(parts.host);
  for (const std::string& domain : TrustedDomains()) {
    if (HostMatchesDomain(host, domain)) return true;
  }
  return false;
}

bool ShouldCancelNavigation(bool developerMode, bool isMainBrowser, const std::string& url) {
  // Only the main browser outside developer mode is restricted; navigations in other browsers are
  // never cancelled here.
  const bool cancel = !developerMode && isMainBrowser && !IsTrustedUrl(url);
  QLOG(INFO) << "OnBeforeBrowse() received request from " << BrowserKind(isMainBrowser);
  if (cancel) {
    QLOG(ERROR) << "OnBeforeBrowse() rejected request for url: " << url;
  } else {
    QLOG(INFO) << "OnBeforeBrowse() allowed request for url: " << url;
  }
  return cancel;
}

bool ShouldCancelPopup(bool developerMode, bool fromMainBrowser, const std::string& targetUrl,
                       bool* noJavascriptAccess, framework::BrowserSettings* settings) {
  // Unlike navigations, the opener's browser does not change the decision; fromMainBrowser only
  // feeds the log.
  const bool allow = developerMode || IsTrustedUrl(targetUrl);
  QLOG(INFO) << "OnBeforePopup() received request from " << BrowserKind(fromMainBrowser);
  if (!allow) {
    QLOG(ERROR) << "OnBeforePopup() rejected request for url: " << targetUrl;
  } else {
    QLOG(INFO) << "OnBeforePopup() allowed request for url: " << targetUrl;
  }
  // The flag mirrors the refusal and is written only when the caller passes a place for it.
  if (noJavascriptAccess) *noJavascriptAccess = !allow;
  if (allow && settings) core::FillBrowserSettings(settings);
  return !allow;
}

bool ShouldSetupCrossOriginWhitelist(bool developerMode, const std::string& url) {
  // An empty URL or about:blank leaves the whitelist untouched, even in developer mode.
  if (url.empty() || url == "about:blank") return false;
  framework::UrlParts parts;
  if (!framework::ParseUrl(url, &parts)) return false;
  return developerMode ||
         HostMatchesDomain(AsciiLower(parts.host), deployment::kStaticContentDomain);
}

std::vector<framework::CrossOriginWhitelistEntry> CrossOriginWhitelistFor(const std::string& url) {
  const std::string origin = SourceOrigin(url);
  if (origin.empty()) return {};
  const std::string staticDomain = deployment::kStaticContentDomain;
  const std::string mainDomain = deployment::kMainWebDomain;
  const std::string apiDomain = deployment::kApiDomain;
  // Each of the two schemes gets one entry per target: the local API host without subdomains and
  // the three service domains with subdomains, giving 2 x 4 = 8 entries.
  return {
      {origin, "http", kLocalApiHost, false},  {origin, "https", kLocalApiHost, false},
      {origin, "http", staticDomain, true},    {origin, "https", staticDomain, true},
      {origin, "http", mainDomain, true},      {origin, "https", mainDomain, true},
      {origin, "http", apiDomain, true},       {origin, "https", apiDomain, true},
  };
}

void SetupCrossOriginWhitelist(const std::string& url) {
  const std::vector<framework::CrossOriginWhitelistEntry> entries = CrossOriginWhitelistFor(url);
  // Returning before the clear keeps the current list when the URL does not parse.
  if (entries.empty()) return;
  framework::ClearCrossOriginWhitelist();
  for (const framework::CrossOriginWhitelistEntry& entry : entries) {
    framework::AddCrossOriginWhitelistEntry(entry.source_origin, entry.target_protocol,
                                            entry.target_domain, entry.allow_target_subdomains);
  }
}

}  // namespace quorl_authoring_tool_shell::cef_objects
