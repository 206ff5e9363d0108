#include "shell/core/thread.h"

#include <system_error>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::core {

Thread::Thread() = default;

Thread::Thread(bool joinable) : joinable_(joinable) {}

Thread::~Thread() {
  if (joinable_ && state_ == STARTED) {
    QLOG(ERROR) << "Joinable thread destroyed without a call to join().";
  }
  // Like closing the thread's handle: the thread is not waited for.
  if (thread_.joinable()) thread_.detach();
}

bool Thread::Start() {
  if (state_ != NOT_STARTED) {
    QLOG(ERROR) << "Thread Start() called for thread that is not in a NOT_STARTED state.";
    return false;
  }
  state_ = STARTED;
  const bool joinable = joinable_;
  try {
    std::thread thread(&Thread::Entry, this, joinable);
    if (joinable) {
      thread_ = std::move(thread);
    } else {
      // The thread owns the object from here on and may already have deleted it.
      thread.detach();
    }
  } catch (const std::system_error&) {
    QLOG(ERROR) << "Call to CreateThread() failed.";
    return false;
  }
  return true;
}

bool Thread::Join() {
  if (state_ != STARTED) {
    QLOG(ERROR) << "Thread Join() call made to thread that was not started.";
    return false;
  }
  if (!joinable_) {
    QLOG(ERROR) << "Thread Join() call made to thread that is not joinable.";
    return false;
  }
  state_ = JOINED;
  try {
    thread_.join();
  } catch (const std::system_error&) {
    // Joining from the thread itself, or a thread that never came up.
    QLOG(ERROR) << "Call to WaitForSingleObject() failed in Thread::Join().";
    return false;
  }
  return true;
}

void Thread::Entry(Thread* thread, bool joinable) {
  thread->Run();
  thread->OnRunComplete();
  // `joinable` was read before Run(): a joinable object may be gone by now.
  if (!joinable) delete thread;
}

bool StoppableThread::StopAndJoin() {
  {
    CriticalSectionHolder hold(lock_);
    stop_requested_ = true;
    stop_condition_.WakeAll();
  }
  return Join();
}

bool StoppableThread::IsStopRequested() {
  CriticalSectionHolder hold(lock_);
  return stop_requested_;
}

bool StoppableThread::WaitForStopRequest(unsigned milliseconds) {
  CriticalSectionHolder hold(lock_);
  return stop_condition_.TimedWait(lock_, milliseconds, [this] { return stop_requested_; });
}

}  // namespace quorl_authoring_tool_shell::core
