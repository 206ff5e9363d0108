// A thread of its own for one long file transfer, so that streaming a large
// file never occupies the shared FILE thread. It runs its task once and then
// deletes itself.
#ifndef QUORL_SHELL_CEF_OBJECTS_READ_FILE_THREAD_H_
#define QUORL_SHELL_CEF_OBJECTS_READ_FILE_THREAD_H_

#include <functional>

#include "shell/core/thread.h"

namespace quorl_authoring_tool_shell::cef_objects {

class ReadFileThread : public core::Thread {
 public:
  // Starts a thread that runs the task; false (task dropped) when it cannot start.
  static bool StartWithTask(std::function<void()> task);

 protected:
  void Run() override;

 private:
  explicit ReadFileThread(std::function<void()> task);
  std::function<void()> task_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_READ_FILE_THREAD_H_
