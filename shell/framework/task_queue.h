// A queue of immediate and delayed tasks served by one thread.
#ifndef QUORL_SHELL_FRAMEWORK_TASK_QUEUE_H_
#define QUORL_SHELL_FRAMEWORK_TASK_QUEUE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace quorl_authoring_tool_shell::framework {

class TaskQueue {
 public:
  using Clock = std::chrono::steady_clock;

  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Accepts tasks until Close. Opening a closed queue clears it.
  void Open();
  // Refuses further tasks, drops the queued ones and ends a running loop.
  void Close();
  bool IsOpen() const;

  // Queues a task; false when closed. Sets *wasIdle when no wake-up was
  // outstanding (the first post since the last RunDue).
  bool Post(std::function<void()> task, int64_t delayMs, bool* wasIdle = nullptr);

  // Runs the tasks due now, in order; tasks posted meanwhile for now run too.
  // Returns ms until the next delayed task, or -1 when none is queued.
  int64_t RunDue();

  // Runs tasks as they fall due until Quit or Close.
  void RunUntilQuit();
  void Quit();

 private:
  using Key = std::pair<Clock::time_point, uint64_t>;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, std::function<void()>> tasks_;
  uint64_t sequence_ = 0;
  bool open_ = false;
  bool quit_ = false;
  bool wakePending_ = false;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_TASK_QUEUE_H_
