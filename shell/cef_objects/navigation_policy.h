// Where the main browser and pop-ups may go, and which origins may call the
// shell's local API host and the service domains.
//
// Outside developer mode the main browser's navigations (main frame and
// sub-frames) and every pop-up are allowed only to the trusted domains; in
// developer mode everything is allowed. The functions log their decisions;
// QuorlCefClient calls them from its framework callbacks after its own thread
// checks.
#ifndef QUORL_SHELL_CEF_OBJECTS_NAVIGATION_POLICY_H_
#define QUORL_SHELL_CEF_OBJECTS_NAVIGATION_POLICY_H_

#include <string>
#include <string_view>
#include <vector>

#include "shell/framework/cross_origin_whitelist.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::cef_objects {

// The shell's own host for the local API.
inline constexpr char kLocalApiHost[] = "quorl-shell";

// The trusted domains in the order they are tried: main web, API, static
// content (which hosts the web application), video service.
const std::vector<std::string>& TrustedDomains();

// True when |host| equals |domain| or ends with "." followed by |domain|.
bool HostMatchesDomain(std::string_view host, std::string_view domain);

// True when |url| parses and its host (ASCII lower-cased) matches one of the
// trusted domains. A URL without a host matches nothing.
bool IsTrustedUrl(const std::string& url);

// The navigation decision for a frame of |isMainBrowser|'s browser: true to
// cancel. Logs the browser and the decision.
bool ShouldCancelNavigation(bool developerMode, bool isMainBrowser, const std::string& url);

// The pop-up decision for a pop-up opened by a page of any browser: true to
// refuse it. Sets *noJavascriptAccess (true when refused) and, for an allowed
// pop-up, fills *settings with the shell's browser settings (either may be
// null). Logs the opener and the decision.
bool ShouldCancelPopup(bool developerMode, bool fromMainBrowser, const std::string& targetUrl,
                       bool* noJavascriptAccess, framework::BrowserSettings* settings);

// True when a main-frame address change to |url| installs the whitelist:
// the URL parses, is neither empty nor "about:blank", and developer mode is on
// or its host matches the static-content domain.
bool ShouldSetupCrossOriginWhitelist(bool developerMode, const std::string& url);

// The eight whitelist entries for the page origin of |url| (scheme://host[:port]);
// empty when the URL does not parse.
std::vector<framework::CrossOriginWhitelistEntry> CrossOriginWhitelistFor(const std::string& url);

// Replaces the framework's cross-origin whitelist with the entries for |url|.
// An unparsable URL leaves the whitelist as it was.
void SetupCrossOriginWhitelist(const std::string& url);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_NAVIGATION_POLICY_H_
