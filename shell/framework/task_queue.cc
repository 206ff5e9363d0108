/*
 * Keeps a mutex-guarded map of tasks keyed by due time plus a posting sequence number, so tasks
 * with equal due times run in posting order. Post adds a task and signals the condition variable;
 * RunDue serves one pass for an outside loop, while RunUntilQuit blocks its thread until Quit or
 * Close. wakePending_ is set by the first post and cleared by either runner, which is how Post
 * reports idleness.
 */
#include "shell/framework/task_queue.h"

#include <algorithm>

namespace quorl_authoring_tool_shell::framework {

void TaskQueue::Open() {
  // Declared before the lock so the old tasks are destroyed after the lock is released.
  std::map<Key, std::function<void()>> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(tasks_);
  open_ = true;
  quit_ = false;
  wakePending_ = false;
}

void TaskQueue::Close() {
  std::map<Key, std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    dropped.swap(tasks_);
    changed_.notify_all();
  }
  // Dropped tasks are destroyed outside the lock: their captures may post.
}

bool TaskQueue::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

bool TaskQueue::Post(std::function<void()> task, int64_t delayMs, bool* wasIdle) {
  if (wasIdle) *wasIdle = false;
  if (!task) return false;
  Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(delayMs, 0));
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return false;
  tasks_.emplace(Key(due, sequence_++), std::move(task));
  if (!wakePending_) {
    wakePending_ = true;
    if (wasIdle) *wasIdle = true;
  }
  changed_.notify_all();
  return true;
}

int64_t TaskQueue::RunDue() {
  std::unique_lock<std::mutex> lock(mutex_);
  wakePending_ = false;
  // Only what is due at entry runs now, so a task that keeps re-posting itself
  // cannot hold the caller's event loop forever.
  const Clock::time_point start = Clock::now();
  while (open_ && !tasks_.empty() && tasks_.begin()->first.first <= start) {
    // The task is taken out and run with the lock released, so it can post to this queue; its
    // captures are destroyed before relocking.
    auto node = tasks_.extract(tasks_.begin());
    lock.unlock();
    node.mapped()();
    node = {};
    lock.lock();
  }
  if (!open_ || tasks_.empty()) return -1;
  // Rounded up so the caller does not wake just before the task is due; a task posted for now
  // during this pass gives 0.
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(tasks_.begin()->first.first - Clock::now());
  return std::max<int64_t>(wait.count(), 0);
}

void TaskQueue::RunUntilQuit() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (open_ && !quit_) {
    wakePending_ = false;
    if (tasks_.empty()) {
      changed_.wait(lock);
      continue;
    }
    Clock::time_point due = tasks_.begin()->first.first;
    if (due > Clock::now()) {
      changed_.wait_until(lock, due);
      continue;
    }
    auto node = tasks_.extract(tasks_.begin());
    lock.unlock();
    node.mapped()();
    node = {};
    lock.lock();
  }
  quit_ = false;
}

void TaskQueue::Quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  quit_ = true;
  changed_.notify_all();
}

}  // namespace quorl_authoring_tool_shell::framework
