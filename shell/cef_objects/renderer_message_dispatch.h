// The page-bridge side of browser-to-page messages: which messages it accepts,
// what it checks, and the event script each one becomes.
#ifndef QUORL_SHELL_CEF_OBJECTS_RENDERER_MESSAGE_DISPATCH_H_
#define QUORL_SHELL_CEF_OBJECTS_RENDERER_MESSAGE_DISPATCH_H_

#include <optional>
#include <string>

#include "shell/framework/process_message.h"

namespace quorl_authoring_tool_shell::cef_objects {

// The script that dispatches |message| as a DOM event on window.quorlShell;
// nullopt when the name is unknown or the arguments fail the message's check.
// An empty script means the message is known but raises no event.
std::optional<std::string> BuildEventScriptForMessage(const framework::ProcessMessage& message);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_RENDERER_MESSAGE_DISPATCH_H_
