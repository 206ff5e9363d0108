// Texts that turn browser messages into DOM events on window.quorlShell.
//
// Every value is escaped for the JavaScript string literal it is placed in, so
// that a path or name holding quotes, backslashes or line breaks arrives in the
// page unchanged and never runs as script.
#ifndef QUORL_SHELL_CEF_OBJECTS_SHELL_EVENT_SCRIPTS_H_
#define QUORL_SHELL_CEF_OBJECTS_SHELL_EVENT_SCRIPTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell::cef_objects {

// |text| escaped for the inside of a JavaScript string literal delimited by
// |quote| (' or "): backslash, that quote, control characters and the line
// terminators U+2028/U+2029 become escape sequences; everything else is
// copied byte for byte.
std::string EscapeForScriptString(std::string_view text, char quote);

// The "shellNotification" event of a frame-request completion.
std::string BuildNotificationEventScript(std::string_view transactionId, bool succeeded,
                                         std::string_view name, std::string_view data);

// An event of type |type| carrying |data| and |messageId|. Empty when |type| is
// empty (no event).
std::string BuildNamedEventScript(std::string_view type, std::string_view data,
                                  unsigned messageId);

// The data text of "shellDragEnter": a JSON array of the file names, e.g.
// ["/home/a/x.html","/tmp/y.css"].
std::string BuildFileNameArrayText(const std::vector<std::string>& fileNames);

// The data text of "automationIdFromPoint": { "x": 10, "y": 20}
std::string BuildPointText(int x, int y);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_SHELL_EVENT_SCRIPTS_H_
