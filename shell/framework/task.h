// Tasks on the framework's named threads.
//
// UI is the process's main thread; its tasks run from the main event loop,
// either the plain loop below (tests, tools) or an outside event loop (the Qt
// main window) that is woken through SetUiTaskWakeup and calls
// RunPendingUiTasks. FILE, IO and RENDERER are real threads with their own queues,
// started by StartTaskThreads (Initialize does it) and stopped by
// StopTaskThreads (Shutdown does it). Posting works from any thread; a post to
// a thread that is not running fails and drops the task.
#ifndef QUORL_SHELL_FRAMEWORK_TASK_H_
#define QUORL_SHELL_FRAMEWORK_TASK_H_

#include <cstdint>
#include <functional>

namespace quorl_authoring_tool_shell::framework {

// TID_RENDERER runs the page-bridge side: the application's render-process
// callbacks and V8 handlers, and messages sent to the renderer.
enum ThreadId { TID_UI = 0, TID_FILE = 2, TID_IO = 6, TID_RENDERER = 7 };

using Task = std::function<void()>;

// Queues the task on the thread; false (task dropped) when the thread is not running.
bool PostTask(ThreadId thread, Task task);
// Queues the task to run after delayMs milliseconds (negative counts as 0).
// Tasks with the same due time run in posting order.
bool PostDelayedTask(ThreadId thread, Task task, int64_t delayMs);
// True when the caller runs on that thread.
bool CurrentlyOn(ThreadId thread);

// Makes the calling thread the UI thread and starts the other named threads.
// False when they are running already.
bool StartTaskThreads();
// Stops and joins the other named threads (their queued tasks are dropped),
// drops queued UI tasks and unbinds the UI thread. Call on the UI thread.
void StopTaskThreads();
bool TaskThreadsRunning();

// Called from any thread whenever the UI queue may need servicing (a task was
// posted while no wake-up was outstanding). The outside event loop must then
// call RunPendingUiTasks on the UI thread. Pass an empty function to remove it.
void SetUiTaskWakeup(std::function<void()> wakeup);
// Runs the UI tasks that are due (on the UI thread only; false otherwise) and
// tells how many milliseconds remain until the next delayed one (-1: none).
bool RunPendingUiTasks(int64_t* nextDelayMs);

// The plain UI loop: runs UI tasks on the calling (UI) thread until
// QuitUiTaskLoop is called (from any thread, or from a task).
void RunUiTaskLoop();
void QuitUiTaskLoop();

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_TASK_H_
