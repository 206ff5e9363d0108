/*
 * Turns a browser-to-page process message into the event script for window.quorlShell. Each known
 * name has its own argument check, and a message that passes goes to one of the event-script
 * builders. An unknown name or a failed check yields nullopt.
 */
#include "shell/cef_objects/renderer_message_dispatch.h"

#include <vector>

#include "shell/cef_objects/shell_event_scripts.h"
#include "shell/cef_objects/shell_message_names.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

using framework::ListValue;

bool IsRequestHandlingAnswer(const std::string& name) {
  return name == messages::kSetupRequestCompleted || name == messages::kModifyRequestCompleted ||
         name == messages::kStartRequestCompleted || name == messages::kStopRequestCompleted ||
         name == messages::kRemoveRequestCompleted;
}

}  // namespace

std::optional<std::string> BuildEventScriptForMessage(const framework::ProcessMessage& message) {
  const std::string& name = message.GetName();
  const framework::RefPtr<ListValue> args = message.GetArgumentList();
  const size_t count = args->GetSize();

  // The message protocol builds these answers as frame name, success flag and transaction id, in
  // that order. The frame name becomes the event's data and the message name its name.
  if (IsRequestHandlingAnswer(name)) {
    if (count != 3 || args->GetType(0) != framework::VTYPE_STRING ||
        args->GetType(1) != framework::VTYPE_BOOL || args->GetType(2) != framework::VTYPE_STRING) {
      return std::nullopt;
    }
    return BuildNotificationEventScript(args->GetString(2), args->GetBool(1), name,
                                        args->GetString(0));
  }
  // A close request has no arguments to check, so its event gets empty data and message id 0.
  if (name == messages::kRequestClose) return BuildNamedEventScript(name, "", 0);
  if (name == messages::kRequestDevToolsUrlCompleted || name == messages::kOpenTemplate) {
    if (count != 1 || args->GetType(0) != framework::VTYPE_STRING) return std::nullopt;
    return BuildNamedEventScript(name, args->GetString(0), 0);
  }
  if (name == messages::kGetWebAppPreferenceCompleted) {
    if (count != 1) return std::nullopt;
    return BuildNamedEventScript(name, args->GetString(0), 0);
  }
  // Arguments that are not strings are skipped, not rejected. For example, ("a.html", 5, "b.css")
  // yields ["a.html","b.css"].
  if (name == messages::kShellDragEnter) {
    if (count < 1) return std::nullopt;
    std::vector<std::string> fileNames;
    for (size_t i = 0; i < count; ++i) {
      if (args->GetType(i) == framework::VTYPE_STRING) fileNames.push_back(args->GetString(i));
    }
    return BuildNamedEventScript(name, BuildFileNameArrayText(fileNames), 0);
  }
  // The second argument is the message id, cast to unsigned for the event.
  if (name == messages::kInitiateControlLookup) {
    if (count != 2) return std::nullopt;
    return BuildNamedEventScript(name, args->GetString(0),
                                 static_cast<unsigned>(args->GetInt(1)));
  }
  // The arguments are x, y and the message id. The first two become the point text, e.g. { "x":
  // 10, "y": 20}.
  if (name == messages::kAutomationIdFromPoint) {
    if (count != 3) return std::nullopt;
    return BuildNamedEventScript(name, BuildPointText(args->GetInt(0), args->GetInt(1)),
                                 static_cast<unsigned>(args->GetInt(2)));
  }
  if (name == messages::kPreAutomationScriptExecute ||
      name == messages::kPostAutomationScriptExecute) {
    return BuildNamedEventScript(name, "", static_cast<unsigned>(args->GetInt(0)));
  }
  // Every other name, including names this side never receives, is unknown.
  return std::nullopt;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
