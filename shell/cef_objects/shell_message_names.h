// Names of the process messages between the browser side and the page bridge.
#ifndef QUORL_SHELL_CEF_OBJECTS_SHELL_MESSAGE_NAMES_H_
#define QUORL_SHELL_CEF_OBJECTS_SHELL_MESSAGE_NAMES_H_

namespace quorl_authoring_tool_shell::cef_objects::messages {

// Page to browser (the methods of window.quorlShell).
inline constexpr char kSetupRequestHandling[] = "setupRequestHandling";
// Same arguments as setupRequestHandling (frame name, local path, optional transaction id); the
// client changes the local root of a frame registered by setup.
inline constexpr char kModifyRequestHandling[] = "modifyRequestHandling";
// Start, stop and remove each take a frame name and an optional transaction id.
inline constexpr char kStartRequestHandling[] = "startRequestHandling";
inline constexpr char kStopRequestHandling[] = "stopRequestHandling";
inline constexpr char kRemoveRequestHandling[] = "removeRequestHandling";
// closeShell, acknowledgeCloseRequest and webAppHasLoaded take no arguments.
inline constexpr char kCloseShell[] = "closeShell";
inline constexpr char kAcknowledgeCloseRequest[] = "acknowledgeCloseRequest";
inline constexpr char kWebAppHasLoaded[] = "webAppHasLoaded";
// One integer: the delay, in milliseconds, of later close requests.
inline constexpr char kSetShellCloseTimeout[] = "setShellCloseTimeout";
inline constexpr char kRequestDevToolsUrl[] = "requestDevToolsUrl";
// Both carry an id string, left, top, width and height, then the message id of the synchronous
// request they answer.
inline constexpr char kControlLookupCompleted[] = "controlLookupCompleted";
inline constexpr char kAutomationIdLookupCompleted[] = "automationIdLookupCompleted";
// Each takes one number.
inline constexpr char kPreAutomationScriptExecuteCompleted[] = "preAutomationScriptExecuteCompleted";
inline constexpr char kPostAutomationScriptExecuteCompleted[] = "postAutomationScriptExecuteCompleted";
// The first argument must be a non-empty string; setWebAppPreference also takes a second string.
inline constexpr char kGetWebAppPreference[] = "getWebAppPreference";
inline constexpr char kSetWebAppPreference[] = "setWebAppPreference";

// Browser to page: answers.
inline constexpr char kSetupRequestCompleted[] = "setupRequestCompleted";
// The answers to the five request-handling messages, in the same order.
inline constexpr char kModifyRequestCompleted[] = "modifyRequestCompleted";
inline constexpr char kStartRequestCompleted[] = "startRequestCompleted";
inline constexpr char kStopRequestCompleted[] = "stopRequestCompleted";
inline constexpr char kRemoveRequestCompleted[] = "removeRequestCompleted";
inline constexpr char kRequestDevToolsUrlCompleted[] = "requestDevToolsUrlCompleted";
// Only getWebAppPreference has an answer; setWebAppPreference gets none.
inline constexpr char kGetWebAppPreferenceCompleted[] = "getWebAppPreferenceCompleted";

// Browser to page: notices and synchronous requests.
inline constexpr char kRequestClose[] = "requestClose";
inline constexpr char kOpenTemplate[] = "openTemplate";           // 0 template URL
inline constexpr char kShellDragEnter[] = "shellDragEnter";       // file names
inline constexpr char kInitiateControlLookup[] = "initiateControlLookup";  // 0 control id
inline constexpr char kAutomationIdFromPoint[] = "automationIdFromPoint";  // 0 x, 1 y
// SendSynchronousMessage appends the message id to the arguments of every synchronous request.
inline constexpr char kPreAutomationScriptExecute[] = "preAutomationScriptExecute";
inline constexpr char kPostAutomationScriptExecute[] = "postAutomationScriptExecute";

}  // namespace quorl_authoring_tool_shell::cef_objects::messages

#endif  // QUORL_SHELL_CEF_OBJECTS_SHELL_MESSAGE_NAMES_H_
