// A request from the browser side to the web application that a thread waits
// on until the page answers or the time-out passes.
//
// The requester builds the request, wraps it here (a new message id), hands it
// to the client's SendSynchronousMessage, calls Wait, removes it from the
// client's pending list and reads the response. The UI thread delivers the
// answer with SetResponse.
#ifndef QUORL_SHELL_CEF_OBJECTS_SYNCHRONOUS_IPC_MESSAGE_H_
#define QUORL_SHELL_CEF_OBJECTS_SYNCHRONOUS_IPC_MESSAGE_H_

#include "shell/core/synchronization.h"
#include "shell/framework/process_message.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::cef_objects {

class SynchronousIPCMessage {
 public:
  static constexpr int kDefaultTimeoutMs = 10000;

  // Takes the next process-wide message id (the first is 1).
  explicit SynchronousIPCMessage(framework::RefPtr<framework::ProcessMessage> request);
  SynchronousIPCMessage(const SynchronousIPCMessage&) = delete;
  SynchronousIPCMessage& operator=(const SynchronousIPCMessage&) = delete;

  // Keeps a copy of a valid |response|; in all cases marks the request
  // answered and wakes every waiter.
  void SetResponse(const framework::RefPtr<framework::ProcessMessage>& response);

  // Blocks until answered or until the time-out has passed since the call;
  // sets the timed-out flag in the second case.
  void Wait();

  // Ends the request without an answer (sets the timed-out flag and wakes the
  // waiters), for a request that could not be sent.
  void Abandon();

  framework::RefPtr<framework::ProcessMessage> GetRequest() const { return request_; }
  // The answer, or null when none arrived.
  framework::RefPtr<framework::ProcessMessage> GetResponse() const;
  int GetMessageId() const { return messageId_; }
  bool IsReceived() const;
  bool IsTimedOut() const;

  int GetTimeout() const;
  // Values below 1 are ignored.
  void SetTimeout(int milliseconds);

 private:
  const framework::RefPtr<framework::ProcessMessage> request_;
  mutable core::CriticalSection lock_;
  core::ConditionVariable condition_;
  framework::RefPtr<framework::ProcessMessage> response_;
  bool received_ = false;
  bool timedOut_ = false;
  int timeoutMs_ = kDefaultTimeoutMs;
  const int messageId_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_SYNCHRONOUS_IPC_MESSAGE_H_
