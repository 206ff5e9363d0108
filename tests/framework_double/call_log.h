// The calls the shell made on the test double, in order, with waits.
#ifndef QUORL_TESTS_FRAMEWORK_DOUBLE_CALL_LOG_H_
#define QUORL_TESTS_FRAMEWORK_DOUBLE_CALL_LOG_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/framework_double/recorded_call.h"

namespace quorl_authoring_tool_shell::framework_double {

class CallLog {
 public:
  void Record(RecordedCall call);
  // All calls, or those named `what`.
  std::vector<RecordedCall> Calls(const std::string& what = std::string()) const;
  size_t Count(const std::string& what = std::string()) const;
  // Waits until at least `count` calls named `what` were made; false at the deadline.
  bool WaitFor(const std::string& what, size_t count,
               std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  void Clear();
  // Called after each recorded call, on the calling thread, outside the log's
  // lock (a test can answer a sent message from here).
  void SetHook(std::function<void(const RecordedCall&)> hook);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedCall> calls_;
  std::function<void(const RecordedCall&)> hook_;
};

}  // namespace quorl_authoring_tool_shell::framework_double

#endif  // QUORL_TESTS_FRAMEWORK_DOUBLE_CALL_LOG_H_
