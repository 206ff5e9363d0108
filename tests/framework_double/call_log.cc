/*
 * Keeps the recorded calls in arrival order under one mutex, along with a condition variable that
 * Record signals so WaitFor can block until enough calls of a name have arrived. Record copies the
 * hook while it holds the lock and runs the copy after releasing it, so the hook can read the log
 * or call Record without deadlocking.
 */
#include "tests/framework_double/call_log.h"

namespace quorl_authoring_tool_shell::framework_double {

void CallLog::Record(RecordedCall call) {
  std::function<void(const RecordedCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    hook = hook_;
    changed_.notify_all();
  }
  if (hook) hook(call);
}

std::vector<RecordedCall> CallLog::Calls(const std::string& what) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty name matches every call, here and in WaitFor.
  if (what.empty()) return calls_;
  std::vector<RecordedCall> matching;
  for (const RecordedCall& call : calls_) {
    if (call.what == what) matching.push_back(call);
  }
  return matching;
}

size_t CallLog::Count(const std::string& what) const { return Calls(what).size(); }

bool CallLog::WaitFor(const std::string& what, size_t count, std::chrono::milliseconds deadline) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate counts over the whole log on each wake, so calls recorded before the wait began
  // count too.
  return changed_.wait_for(lock, deadline, [&] {
    size_t n = 0;
    for (const RecordedCall& call : calls_) {
      if (what.empty() || call.what == what) ++n;
    }
    return n >= count;
  });
}

void CallLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

void CallLog::SetHook(std::function<void(const RecordedCall&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

}  // namespace quorl_authoring_tool_shell::framework_double
