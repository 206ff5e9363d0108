// The client's side of the page bridge: messages from the web application go
// to the message protocol, which acts on them through the client's state.
#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::cef_objects {

using framework::RefPtr;

bool QuorlCefClient::OnProcessMessageReceived(RefPtr<framework::Browser> browser, framework::ProcessId sourceProcess,
                                              RefPtr<framework::ProcessMessage> message) {
  return message_protocol_.OnProcessMessageReceived(browser, sourceProcess, message);
}

bool QuorlCefClient::SendSynchronousMessage(SynchronousIPCMessage* message) {
  return message_protocol_.SendSynchronousMessage(GetMainBrowser(), message);
}

void QuorlCefClient::RemovePendingSynchronousMessage(SynchronousIPCMessage* message) {
  message_protocol_.RemovePendingSynchronousMessage(message);
}

void QuorlCefClient::ClearAwaitingCloseAcknowledgement() { awaiting_close_acknowledgement_ = false; }

void QuorlCefClient::SetCloseTimeout(int milliseconds) { close_timeout_ms_ = milliseconds; }

// Sub-frames served from local folders (the registry keeps its own lock).
bool QuorlCefClient::SetupFrameRequestHandling(int64_t frameId, const std::string& frameName,
                                               const std::string& frameUrl, const std::string& localRoot) {
  return frame_request_registry_.Setup(MakeFrameRequestRegistration(frameId, frameName, frameUrl, localRoot));
}

bool QuorlCefClient::ModifyFrameRequestHandling(const std::string& frameName, const std::string& localRoot) {
  return frame_request_registry_.Modify(frameName, localRoot);
}

bool QuorlCefClient::SetFrameRequestHandlingStarted(const std::string& frameName, bool started) {
  return frame_request_registry_.SetStarted(frameName, started);
}

bool QuorlCefClient::RemoveFrameRequestHandling(const std::string& frameName) {
  return frame_request_registry_.Remove(frameName);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
