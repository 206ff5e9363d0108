// The shell's worker threads.
//
// A Thread runs Run() on a new thread after Start(). A joinable thread (the
// default) belongs to its creator, who calls Join() before destroying it. A
// non-joinable thread owns itself once started: it deletes itself when Run()
// returns, so its creator must not touch it after a successful Start().
// Misuse (starting twice, joining a thread that was not started or is not
// joinable, destroying a started joinable thread without joining it) is logged as
// one ERROR line and reported by a false result.
#ifndef QUORL_SHELL_CORE_THREAD_H_
#define QUORL_SHELL_CORE_THREAD_H_

#include <thread>

#include "shell/core/synchronization.h"

namespace quorl_authoring_tool_shell::core {

class Thread {
 public:
  enum State { NOT_STARTED = 0, STARTED = 1, JOINED = 2 };

  Thread();
  explicit Thread(bool joinable);
  virtual ~Thread();

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Start();
  bool Join();

  bool joinable() const { return joinable_; }
  State state() const { return state_; }

 protected:
  // The thread body.
  virtual void Run() = 0;
  // Called on the thread after Run() returns.
  virtual void OnRunComplete() {}

 private:
  static void Entry(Thread* thread, bool joinable);

  State state_ = NOT_STARTED;
  bool joinable_ = true;
  std::thread thread_;
};

// A thread whose Run() loops until a stop is requested.
class StoppableThread : public Thread {
 public:
  StoppableThread() = default;
  explicit StoppableThread(bool joinable) : Thread(joinable) {}

  // Requests the stop, wakes WaitForStopRequest, then joins.
  bool StopAndJoin();
  bool IsStopRequested();

 protected:
  // For Run(): waits up to `milliseconds` for a stop request; returns whether one
  // was made. Lets a loop sleep between rounds and still stop at once.
  bool WaitForStopRequest(unsigned milliseconds);

 private:
  CriticalSection lock_;
  ConditionVariable stop_condition_;
  bool stop_requested_ = false;
};

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_THREAD_H_
