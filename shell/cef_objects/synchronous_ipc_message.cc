/*
 * Implements a request that a thread waits on: one lock guards the answer, both flags and the
 * time-out, and a condition variable wakes the waiter when SetResponse or Abandon sets a flag.
 * Message ids come from one process-wide counter.
 */
#include "shell/cef_objects/synchronous_ipc_message.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// The lock keeps ids unique when requests are built on several threads; ids start at 1 and only
// increase.
int NextMessageId() {
  static core::CriticalSection counterLock;
  static int lastId = 0;
  core::CriticalSectionHolder holder(counterLock);
  return ++lastId;
}

}  // namespace

SynchronousIPCMessage::SynchronousIPCMessage(framework::RefPtr<framework::ProcessMessage> request)
    : request_(std::move(request)), messageId_(NextMessageId()) {}

void SynchronousIPCMessage::SetResponse(
    const framework::RefPtr<framework::ProcessMessage>& response) {
  core::CriticalSectionHolder holder(lock_);
  // A copy is kept rather than the delivered message; a null or invalid answer still ends the
  // wait, and GetResponse then returns null.
  if (response && response->IsValid()) response_ = response->Copy();
  received_ = true;
  condition_.WakeAll();
}

void SynchronousIPCMessage::Wait() {
  core::CriticalSectionHolder holder(lock_);
  // The predicate sends a wake-up before either flag is set back to waiting, and lets a request
  // already answered or abandoned return at once.
  const bool done = condition_.TimedWait(lock_, static_cast<unsigned>(timeoutMs_),
                                         [this] { return received_ || timedOut_; });
  // Timed out only when the time ran out with neither flag set.
  if (!done) timedOut_ = true;
}

void SynchronousIPCMessage::Abandon() {
  core::CriticalSectionHolder holder(lock_);
  timedOut_ = true;
  condition_.WakeAll();
}

framework::RefPtr<framework::ProcessMessage> SynchronousIPCMessage::GetResponse() const {
  core::CriticalSectionHolder holder(lock_);
  return response_;
}

bool SynchronousIPCMessage::IsReceived() const {
  core::CriticalSectionHolder holder(lock_);
  return received_;
}

bool SynchronousIPCMessage::IsTimedOut() const {
  core::CriticalSectionHolder holder(lock_);
  return timedOut_;
}

int SynchronousIPCMessage::GetTimeout() const {
  core::CriticalSectionHolder holder(lock_);
  return timeoutMs_;
}

void SynchronousIPCMessage::SetTimeout(int milliseconds) {
  // Checked before taking the lock, since it reads only the argument.
  if (milliseconds < 1) return;
  core::CriticalSectionHolder holder(lock_);
  timeoutMs_ = milliseconds;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
