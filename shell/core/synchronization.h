// Locks and condition variables of the shell's own threads.
//
// A CriticalSection may be entered again by the thread that holds it (each Enter
// needs its Leave). A ConditionVariable wait releases one level of the section and
// takes it again before returning; callers re-check their condition after a wait.
#ifndef QUORL_SHELL_CORE_SYNCHRONIZATION_H_
#define QUORL_SHELL_CORE_SYNCHRONIZATION_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorl_authoring_tool_shell::core {

class ConditionVariable;

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

  // Lets std::unique_lock / std::scoped_lock work on a section.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  friend class ConditionVariable;
  std::recursive_mutex mutex_;
};

// Enters the section for the lifetime of the holder.
class CriticalSectionHolder {
 public:
  explicit CriticalSectionHolder(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionHolder() { section_.Leave(); }
  CriticalSectionHolder(const CriticalSectionHolder&) = delete;
  CriticalSectionHolder& operator=(const CriticalSectionHolder&) = delete;

 private:
  CriticalSection& section_;
};

class ConditionVariable {
 public:
  ConditionVariable() = default;
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  void WakeOne() { condition_.notify_one(); }
  void WakeAll() { condition_.notify_all(); }

  // Waits until woken. The caller holds `section`.
  void Wait(CriticalSection& section) { condition_.wait(section.mutex_); }

  // Waits until woken or until `milliseconds` have passed. The caller holds
  // `section`. Returns true when woken, false on time-out.
  bool TimedWait(CriticalSection& section, unsigned milliseconds) {
    return condition_.wait_for(section.mutex_, std::chrono::milliseconds(milliseconds)) ==
           std::cv_status::no_timeout;
  }

  // Waits until `done()` is true. The caller holds `section`.
  template <typename Predicate>
  void Wait(CriticalSection& section, Predicate done) {
    condition_.wait(section.mutex_, done);
  }

  // Waits until `done()` is true or the time is up; returns `done()`.
  template <typename Predicate>
  bool TimedWait(CriticalSection& section, unsigned milliseconds, Predicate done) {
    return condition_.wait_for(section.mutex_, std::chrono::milliseconds(milliseconds), done);
  }

 private:
  std::condition_variable_any condition_;
};

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_SYNCHRONIZATION_H_
