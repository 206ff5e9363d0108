// The browser side of the message protocol with the page bridge: acts on the
// messages that window.quorlShell's methods send, answers them, and matches
// the page's answers to synchronous requests that threads wait on.
//
// QuorlCefClient owns one ShellMessageProtocol, forwards its
// OnProcessMessageReceived, SendSynchronousMessage and
// RemovePendingSynchronousMessage to it, and gives it the client state it acts
// on through ShellMessageClient.
#ifndef QUORL_SHELL_CEF_OBJECTS_SHELL_MESSAGE_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_SHELL_MESSAGE_HANDLER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "shell/cef_objects/synchronous_ipc_message.h"
#include "shell/core/preference_manager_base.h"
#include "shell/core/synchronization.h"
#include "shell/framework/browser.h"
#include "shell/framework/process_message.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::cef_objects {

// What the protocol needs of the browser client. Called on the UI thread while
// the protocol holds its process-message lock.
class ShellMessageClient {
 public:
  virtual ~ShellMessageClient() = default;

  // "closeShell": close the main browser (false when already closing or none).
  virtual bool CloseMainBrowser() = 0;
  // "acknowledgeCloseRequest": the web application took the close request.
  virtual void ClearAwaitingCloseAcknowledgement() = 0;
  // "webAppHasLoaded": SetWebAppLoaded(true), then OpenTemplate("") to flush
  // the templates that waited for the web application.
  virtual void SetWebAppLoaded(bool loaded) = 0;
  virtual void OpenTemplate(const std::string& url) = 0;
  // "setShellCloseTimeout": delay of later close requests.
  virtual void SetCloseTimeout(int milliseconds) = 0;
  // "requestDevToolsUrl".
  virtual std::string GetDevToolsUrl() = 0;
  // "getWebAppPreference" / "setWebAppPreference"; may be null.
  virtual preferences::PreferenceManagerBase* GetPreferenceManager() = 0;

  // The frame request registry. Setup registers the sub-frame |frameId| with
  // its current |frameUrl| under |frameName|, stopped.
  virtual bool SetupFrameRequestHandling(int64_t frameId, const std::string& frameName,
                                         const std::string& frameUrl,
                                         const std::string& localRoot) = 0;
  virtual bool ModifyFrameRequestHandling(const std::string& frameName,
                                          const std::string& localRoot) = 0;
  virtual bool SetFrameRequestHandlingStarted(const std::string& frameName, bool started) = 0;
  virtual bool RemoveFrameRequestHandling(const std::string& frameName) = 0;

  // The client's message factory (a seam tests replace).
  virtual framework::RefPtr<framework::ProcessMessage> CreateProcessMessage(
      const std::string& name) = 0;
};

class ShellMessageProtocol {
 public:
  explicit ShellMessageProtocol(ShellMessageClient* client);
  ShellMessageProtocol(const ShellMessageProtocol&) = delete;
  ShellMessageProtocol& operator=(const ShellMessageProtocol&) = delete;

  // A message from |browser|'s page bridge. True when handled; an unknown
  // message, or one that fails its argument check, is logged and not handled.
  bool OnProcessMessageReceived(framework::RefPtr<framework::Browser> browser,
                                framework::ProcessId sourceProcess,
                                framework::RefPtr<framework::ProcessMessage> message);

  // Appends the message id to the request's arguments, records |message| as
  // pending and sends the request to |mainBrowser|'s page. Without a main
  // browser, or when the request cannot be sent, the request ends at once
  // without an answer (timed out) and false is returned.
  bool SendSynchronousMessage(const framework::RefPtr<framework::Browser>& mainBrowser,
                              SynchronousIPCMessage* message);
  // Removes the first pending entry equal to |message|.
  void RemovePendingSynchronousMessage(SynchronousIPCMessage* message);
  size_t GetPendingSynchronousMessageCount() const;

 private:
  bool HandleRequestHandling(const framework::RefPtr<framework::Browser>& browser,
                             const std::string& name, const framework::ListValue& args);
  bool HandleGetWebAppPreference(const framework::RefPtr<framework::Browser>& browser,
                                 const framework::ListValue& args);
  void HandleSetWebAppPreference(const framework::ListValue& args);
  void DeliverSynchronousResponse(const framework::RefPtr<framework::ProcessMessage>& answer,
                                  int messageId);
  void SendAnswer(const framework::RefPtr<framework::Browser>& browser,
                  const framework::RefPtr<framework::ProcessMessage>& answer);

  ShellMessageClient* const client_;
  core::CriticalSection processMessageLock_;
  mutable core::CriticalSection pendingLock_;
  std::vector<SynchronousIPCMessage*> pending_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_SHELL_MESSAGE_HANDLER_H_
