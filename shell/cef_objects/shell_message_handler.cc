/*
 * Browser-process side of the page bridge. ShellMessageProtocol accepts messages only from the
 * renderer, dispatches each by name to its client, and sends any answer back to the renderer of
 * the same browser. The five frame-request messages are driven by a table of argument counts and
 * answer names. A synchronous request gets its message id appended as its last argument and is put
 * on a pending list under its own lock before it is sent. The renderer's completion message is
 * then matched back to that entry by id.
 */
#include "shell/cef_objects/shell_message_handler.h"

#include <algorithm>

#include "shell/cef_objects/shell_message_names.h"
#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"
#include "shell/framework/frame.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

using framework::ListValue;
using framework::ProcessMessage;
using framework::RefPtr;

// The five frame-request messages: argument count and answer name.
struct RequestHandlingMessage {
  const char* name;
  size_t argumentCount;
  const char* answer;
};

// All arguments are strings, with the frame name first and the transaction id last; Setup and
// Modify also carry a local path in between.
constexpr RequestHandlingMessage kRequestHandlingMessages[] = {
    {messages::kSetupRequestHandling, 3, messages::kSetupRequestCompleted},
    {messages::kModifyRequestHandling, 3, messages::kModifyRequestCompleted},
    {messages::kStartRequestHandling, 2, messages::kStartRequestCompleted},
    {messages::kStopRequestHandling, 2, messages::kStopRequestCompleted},
    {messages::kRemoveRequestHandling, 2, messages::kRemoveRequestCompleted},
};

// Linear search of the table; nullptr for any other name.
const RequestHandlingMessage* FindRequestHandlingMessage(const std::string& name) {
  for (const RequestHandlingMessage& entry : kRequestHandlingMessages) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// The count must match exactly, so an extra argument fails the check as surely as a missing one.
bool AllStrings(const ListValue& args, size_t count) {
  if (args.GetSize() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (args.GetType(i) != framework::VTYPE_STRING) return false;
  }
  return true;
}

}  // namespace

ShellMessageProtocol::ShellMessageProtocol(ShellMessageClient* client) : client_(client) {}

bool ShellMessageProtocol::OnProcessMessageReceived(RefPtr<framework::Browser> browser,
                                                    framework::ProcessId sourceProcess,
                                                    RefPtr<ProcessMessage> message) {
  // Messages from other processes, and null or invalid messages, are refused without a log entry.
  if (sourceProcess != framework::PID_RENDERER || !message || !message->IsValid()) return false;
  // processMessageLock_ serialises whole messages; the synchronous paths also take pendingLock_ on
  // their own.
  core::CriticalSectionHolder holder(processMessageLock_);

  const std::string& name = message->GetName();
  const RefPtr<ListValue> args = message->GetArgumentList();
  bool handled = false;

  if (FindRequestHandlingMessage(name)) {
    handled = HandleRequestHandling(browser, name, *args);
  } else if (name == messages::kCloseShell) {
    client_->CloseMainBrowser();
    handled = true;
  } else if (name == messages::kAcknowledgeCloseRequest) {
    client_->ClearAwaitingCloseAcknowledgement();
    handled = true;
  } else if (name == messages::kWebAppHasLoaded) {
    QLOG(INFO) << "Web application has loaded.";
    client_->SetWebAppLoaded(true);
    client_->OpenTemplate(std::string());
    handled = true;
  } else if (name == messages::kSetShellCloseTimeout) {
    // Only a single integer argument is accepted; anything else leaves the message unhandled and
    // logged.
    if (args->GetSize() == 1 && args->GetType(0) == framework::VTYPE_INT) {
      client_->SetCloseTimeout(args->GetInt(0));
      handled = true;
    }
  } else if (name == messages::kRequestDevToolsUrl) {
    RefPtr<ProcessMessage> answer = client_->CreateProcessMessage(messages::kRequestDevToolsUrlCompleted);
    if (answer) {
      answer->GetArgumentList()->SetString(0, client_->GetDevToolsUrl());
      SendAnswer(browser, answer);
    }
    // Counted as handled even when no answer could be created.
    handled = true;
  } else if (name == messages::kControlLookupCompleted ||
             name == messages::kAutomationIdLookupCompleted) {
    // These completions carry the message id at index 5; the script-execute completions carry it
    // at index 0.
    DeliverSynchronousResponse(message, args->GetInt(5));
    handled = true;
  } else if (name == messages::kPreAutomationScriptExecuteCompleted ||
             name == messages::kPostAutomationScriptExecuteCompleted) {
    DeliverSynchronousResponse(message, args->GetInt(0));
    handled = true;
  } else if (name == messages::kGetWebAppPreference) {
    handled = HandleGetWebAppPreference(browser, *args);
  } else if (name == messages::kSetWebAppPreference) {
    HandleSetWebAppPreference(*args);
    handled = true;
  }

  // This also logs known names whose arguments failed their check.
  if (!handled) {
    QLOG(ERROR) << "Unknown process message received in browser process. message name = " << name;
  }
  return handled;
}

bool ShellMessageProtocol::HandleRequestHandling(const RefPtr<framework::Browser>& browser,
                                                 const std::string& name, const ListValue& args) {
  const RequestHandlingMessage* entry = FindRequestHandlingMessage(name);
  // Wrong arguments return false so the caller logs the message. Otherwise the result is true
  // whatever the client reports, and the outcome goes to the page in the answer.
  if (!AllStrings(args, entry->argumentCount)) return false;
  const std::string frameName = args.GetString(0);
  // The transaction id is the last argument: index 2 for three arguments, index 1 for two.
  const std::string transactionId = args.GetString(entry->argumentCount - 1);

  bool succeeded = false;
  if (name == messages::kSetupRequestHandling) {
    // Setup needs a frame of that name with a non-empty URL. Its identifier and URL are taken from
    // the live frame, not from the message.
    RefPtr<framework::Frame> frame = browser ? browser->GetFrame(frameName) : nullptr;
    const std::string frameUrl = frame ? frame->GetURL() : std::string();
    if (frame && !frameUrl.empty()) {
      succeeded = client_->SetupFrameRequestHandling(frame->GetIdentifier(), frameName, frameUrl,
                                                     args.GetString(1));
    }
  } else if (name == messages::kModifyRequestHandling) {
    const std::string localPath = args.GetString(1);
    // An empty path fails without reaching the client.
    if (!localPath.empty()) succeeded = client_->ModifyFrameRequestHandling(frameName, localPath);
  } else if (name == messages::kStartRequestHandling) {
    succeeded = client_->SetFrameRequestHandlingStarted(frameName, true);
  } else if (name == messages::kStopRequestHandling) {
    succeeded = client_->SetFrameRequestHandlingStarted(frameName, false);
  } else {
    // Only Remove can reach this branch, because the table admits no other name.
    succeeded = client_->RemoveFrameRequestHandling(frameName);
  }

  // Without a transaction id the page asked for no completion event.
  if (!transactionId.empty()) {
    RefPtr<ProcessMessage> answer = client_->CreateProcessMessage(entry->answer);
    if (answer) {
      RefPtr<ListValue> answerArgs = answer->GetArgumentList();
      // This layout is the one BuildEventScriptForMessage checks: string, bool, string.
      answerArgs->SetString(0, frameName);
      answerArgs->SetBool(1, succeeded);
      answerArgs->SetString(2, transactionId);
      SendAnswer(browser, answer);
    }
  }
  return true;
}

bool ShellMessageProtocol::HandleGetWebAppPreference(const RefPtr<framework::Browser>& browser,
                                                     const ListValue& args) {
  const std::string key = args.GetString(0);
  std::string value;
  preferences::PreferenceManagerBase* preferences = client_->GetPreferenceManager();
  // A missing manager or a failed read yields an empty value, which is still sent so that the
  // page's request is answered.
  if (!preferences || !preferences->GetString(preferences::kWebAppSection, key, &value, "")) {
    value.clear();
    QLOG(ERROR) << "Failed to get web app preference value for " << key;
  }
  RefPtr<ProcessMessage> answer =
      client_->CreateProcessMessage(messages::kGetWebAppPreferenceCompleted);
  if (answer) {
    answer->GetArgumentList()->SetString(0, value);
    SendAnswer(browser, answer);
  }
  return true;
}

void ShellMessageProtocol::HandleSetWebAppPreference(const ListValue& args) {
  preferences::PreferenceManagerBase* preferences = client_->GetPreferenceManager();
  if (!preferences) return;
  preferences->SetString(preferences::kWebAppSection, args.GetString(0), args.GetString(1));
  // Each set is flushed at once.
  preferences->Flush();
}

void ShellMessageProtocol::SendAnswer(const RefPtr<framework::Browser>& browser,
                                      const RefPtr<ProcessMessage>& answer) {
  // Answers are dropped when there is no browser.
  if (browser) browser->SendProcessMessage(framework::PID_RENDERER, answer);
}

void ShellMessageProtocol::DeliverSynchronousResponse(const RefPtr<ProcessMessage>& answer,
                                                      int messageId) {
  core::CriticalSectionHolder holder(pendingLock_);
  // The first pending entry with a matching id gets the response. The entry stays listed until
  // RemovePendingSynchronousMessage takes it out.
  for (SynchronousIPCMessage* pending : pending_) {
    if (pending->GetMessageId() == messageId) {
      pending->SetResponse(answer);
      return;
    }
  }
  QLOG(ERROR) << "Unknown synchronous IPC response received. Message type=" << answer->GetName();
}

bool ShellMessageProtocol::SendSynchronousMessage(const RefPtr<framework::Browser>& mainBrowser,
                                                  SynchronousIPCMessage* message) {
  if (!message) return false;
  RefPtr<ProcessMessage> request = message->GetRequest();
  if (!request || !request->IsValid()) {
    // Every failure path calls Abandon before returning false.
    message->Abandon();
    return false;
  }
  if (!mainBrowser) {
    QLOG(ERROR) << "Synchronous message " << request->GetName()
                << " could not be sent: there is no main browser";
    message->Abandon();
    return false;
  }
  RefPtr<ListValue> args = request->GetArgumentList();
  // The id is appended after the existing arguments, e.g. at index 2 for a request with two
  // arguments.
  args->SetInt(args->GetSize(), message->GetMessageId());

  // The entry is listed before sending, and the lock is held across the send, so a response cannot
  // be matched before the entry exists.
  core::CriticalSectionHolder holder(pendingLock_);
  pending_.push_back(message);
  if (!mainBrowser->SendProcessMessage(framework::PID_RENDERER, request)) {
    QLOG(ERROR) << "Synchronous message " << request->GetName() << " could not be sent";
    // pop_back removes exactly the entry pushed above, since the lock has been held since then.
    pending_.pop_back();
    message->Abandon();
    return false;
  }
  return true;
}

void ShellMessageProtocol::RemovePendingSynchronousMessage(SynchronousIPCMessage* message) {
  core::CriticalSectionHolder holder(pendingLock_);
  auto it = std::find(pending_.begin(), pending_.end(), message);
  if (it != pending_.end()) pending_.erase(it);
}

size_t ShellMessageProtocol::GetPendingSynchronousMessageCount() const {
  core::CriticalSectionHolder holder(pendingLock_);
  return pending_.size();
}

}  // namespace quorl_authoring_tool_shell::cef_objects
