// A browser's settings made real in its Chromium page: what Chromium offers per
// page is set over the protocol, what it lacks is enforced by a script that
// runs before any of the page's own in every document of the page. Settings
// Chromium fixes for the whole process are given as launch switches instead
// (see chromium_switches.cc); the README lists how each setting is applied.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_BROWSER_SETTINGS_APPLIER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_BROWSER_SETTINGS_APPLIER_H_

#include <string>

#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// The document-start script for |settings| (empty when none is needed).
// |opened_by_script|: the page is a pop-up its opener may close.
std::string BrowserSettingsScript(const BrowserSettings& settings, bool opened_by_script);

// Sends the commands for |settings| to the page of |session|, before the
// documents they concern load (dispatch thread).
void ApplyBrowserSettings(ProtocolClient* client, const std::string& session,
                          const BrowserSettings& settings, bool opened_by_script);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_BROWSER_SETTINGS_APPLIER_H_
