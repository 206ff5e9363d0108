/*
 * Runs the framework's four named task queues: UI is served on the thread that called
 * StartTaskThreads, while FILE, IO and RENDERER each get a thread running its queue's loop. One
 * leaked TaskThreads instance holds the queues, the threads, the recorded UI thread id and the UI
 * wake-up hook. Posts go straight to the matching queue, and a post that finds the UI queue idle
 * calls the hook so the outside event loop will call RunPendingUiTasks.
 */
#include "shell/framework/task.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "shell/framework/task_queue.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

struct TaskThreads {
  std::mutex lifecycle;
  bool running = false;
  TaskQueue ui;
  TaskQueue file;
  TaskQueue io;
  TaskQueue renderer;
  std::thread fileThread;
  std::thread ioThread;
  std::thread rendererThread;
  std::atomic<std::thread::id> uiThread{};
  std::mutex wakeupLock;
  std::function<void()> wakeup;
};

TaskThreads& Threads() {
  static TaskThreads* threads = new TaskThreads;  // never destroyed: threads may post at exit
  return *threads;
}

// Set only inside threads started by StartNamed; the UI thread is recognised by the stored id
// instead, because it is not started here.
thread_local int tlsCurrentThread = -1;

TaskQueue* QueueFor(ThreadId thread) {
  switch (thread) {
    case TID_UI: return &Threads().ui;
    case TID_FILE: return &Threads().file;
    case TID_IO: return &Threads().io;
    case TID_RENDERER: return &Threads().renderer;
  }
  return nullptr;
}

void WakeUi() {
  std::function<void()> wakeup;
  {
    std::lock_guard<std::mutex> lock(Threads().wakeupLock);
    // The hook is copied under the lock and called outside it, so it may post or replace itself
    // without deadlocking on wakeupLock.
    wakeup = Threads().wakeup;
  }
  if (wakeup) wakeup();
}

std::thread StartNamed(ThreadId id, TaskQueue* queue) {
  return std::thread([id, queue] {
    tlsCurrentThread = id;
    queue->RunUntilQuit();
    tlsCurrentThread = -1;
  });
}

}  // namespace

bool PostTask(ThreadId thread, Task task) { return PostDelayedTask(thread, std::move(task), 0); }

bool PostDelayedTask(ThreadId thread, Task task, int64_t delayMs) {
  TaskQueue* queue = QueueFor(thread);
  if (!queue) return false;
  bool wasIdle = false;
  if (!queue->Post(std::move(task), delayMs, &wasIdle)) return false;
  // wasIdle is true only for the first post since the last RunDue, so a burst of UI posts triggers
  // a single wake-up.
  if (thread == TID_UI && wasIdle) WakeUi();
  return true;
}

bool CurrentlyOn(ThreadId thread) {
  if (thread == TID_UI) return Threads().uiThread.load() == std::this_thread::get_id();
  return tlsCurrentThread == thread;
}

bool StartTaskThreads() {
  TaskThreads& t = Threads();
  std::lock_guard<std::mutex> lock(t.lifecycle);
  if (t.running) return false;
  t.uiThread.store(std::this_thread::get_id());
  // Each queue is opened before its thread starts, since RunUntilQuit returns at once on a closed
  // queue; Open also drops tasks left from an earlier run.
  t.ui.Open();
  t.file.Open();
  t.io.Open();
  t.renderer.Open();
  t.fileThread = StartNamed(TID_FILE, &t.file);
  t.ioThread = StartNamed(TID_IO, &t.io);
  t.rendererThread = StartNamed(TID_RENDERER, &t.renderer);
  t.running = true;
  return true;
}

void StopTaskThreads() {
  TaskThreads& t = Threads();
  std::lock_guard<std::mutex> lock(t.lifecycle);
  if (!t.running) return;
  // Closing ends each thread's RunUntilQuit loop, which lets the joins below return.
  t.file.Close();
  t.io.Close();
  t.renderer.Close();
  for (std::thread* thread : {&t.fileThread, &t.ioThread, &t.rendererThread}) {
    if (thread->joinable()) thread->join();
  }
  t.ui.Close();
  t.uiThread.store(std::thread::id());
  t.running = false;
}

bool TaskThreadsRunning() {
  std::lock_guard<std::mutex> lock(Threads().lifecycle);
  return Threads().running;
}

void SetUiTaskWakeup(std::function<void()> wakeup) {
  bool installed = static_cast<bool>(wakeup);
  {
    std::lock_guard<std::mutex> lock(Threads().wakeupLock);
    Threads().wakeup = std::move(wakeup);
  }
  // Tasks posted before the hook existed still need their wake-up.
  if (installed) WakeUi();
}

bool RunPendingUiTasks(int64_t* nextDelayMs) {
  // Set to -1 first so a call made off the UI thread still reports no pending delay.
  if (nextDelayMs) *nextDelayMs = -1;
  if (!CurrentlyOn(TID_UI)) return false;
  int64_t next = Threads().ui.RunDue();
  if (nextDelayMs) *nextDelayMs = next;
  return true;
}

void RunUiTaskLoop() {
  if (!CurrentlyOn(TID_UI)) return;
  Threads().ui.RunUntilQuit();
}

void QuitUiTaskLoop() { Threads().ui.Quit(); }

}  // namespace quorl_authoring_tool_shell::framework
