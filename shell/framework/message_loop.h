// The UI thread's message loop. By default RunMessageLoop runs the plain UI
// task loop (task.h). A program with its own event loop (the Qt main window)
// installs a driver: RunMessageLoop then runs that loop, and the driver is
// expected to run UI tasks from it (SetUiTaskWakeup / RunPendingUiTasks).
#ifndef QUORL_SHELL_FRAMEWORK_MESSAGE_LOOP_H_
#define QUORL_SHELL_FRAMEWORK_MESSAGE_LOOP_H_

namespace quorl_authoring_tool_shell::framework {

class MessageLoopDriver {
 public:
  virtual ~MessageLoopDriver() = default;
  // Runs the event loop on the calling (UI) thread until Quit.
  virtual void Run() = 0;
  // Ends Run; called on the UI thread.
  virtual void Quit() = 0;
};

// Not owned; null returns to the plain loop. Set before RunMessageLoop.
void SetMessageLoopDriver(MessageLoopDriver* driver);

// Runs the UI thread's loop until QuitMessageLoop (UI thread only).
void RunMessageLoop();
// Ends RunMessageLoop; from any thread (the quit is posted to the UI thread).
void QuitMessageLoop();

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_MESSAGE_LOOP_H_
