#include "shell/cef_objects/read_file_thread.h"

#include <utility>

namespace quorl_authoring_tool_shell::cef_objects {

ReadFileThread::ReadFileThread(std::function<void()> task) : core::Thread(false), task_(std::move(task)) {}

bool ReadFileThread::StartWithTask(std::function<void()> task) {
  if (!task) return false;
  auto* thread = new ReadFileThread(std::move(task));
  if (!thread->Start()) {
    delete thread;
    return false;
  }
  return true;
}

void ReadFileThread::Run() {
  // Run once and drop the task (and the references it holds) before the thread ends.
  std::function<void()> task = std::move(task_);
  task_ = nullptr;
  task();
}

}  // namespace quorl_authoring_tool_shell::cef_objects
