#include "shell/framework/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/framework/message_loop.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(10);

// Collects events from any thread; a test waits for a count with a deadline.
class Events {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return events_.size() >= count; });
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

std::string Where() {
  std::string where;
  if (CurrentlyOn(TID_UI)) where += "ui";
  if (CurrentlyOn(TID_FILE)) where += "file";
  if (CurrentlyOn(TID_IO)) where += "io";
  if (CurrentlyOn(TID_RENDERER)) where += "renderer";
  return where.empty() ? "other" : where;
}

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartTaskThreads()); }
  void TearDown() override {
    SetUiTaskWakeup(nullptr);
    StopTaskThreads();
  }
  // Runs UI tasks until the predicate holds or the deadline passes.
  bool PumpUiUntil(const std::function<bool()>& done) {
    auto end = steady_clock::now() + kDeadline;
    while (!done()) {
      if (steady_clock::now() > end) return false;
      int64_t next = 0;
      RunPendingUiTasks(&next);
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(TaskTest, TasksRunOnTheirNamedThreadInPostingOrder) {
  Events events;
  EXPECT_EQ(Where(), "ui");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PostTask(TID_FILE, [&, i] { events.Add("file" + std::to_string(i) + ":" + Where()); }));
  }
  ASSERT_TRUE(PostTask(TID_IO, [&] {
    events.Add("io:" + Where());
    // A task posted from another thread reaches the UI thread.
    PostTask(TID_UI, [&] { events.Add("ui:" + Where()); });
  }));
  ASSERT_TRUE(PostTask(TID_RENDERER, [&] { events.Add("renderer:" + Where()); }));
  ASSERT_TRUE(PumpUiUntil([&] { return events.Get().size() >= 6; }));
  std::vector<std::string> got = events.Get();
  std::vector<std::string> fileEvents;
  for (const auto& e : got) {
    if (e.rfind("file", 0) == 0) fileEvents.push_back(e);
  }
  EXPECT_EQ(fileEvents, (std::vector<std::string>{"file0:file", "file1:file", "file2:file"}));
  EXPECT_NE(std::find(got.begin(), got.end(), "io:io"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "ui:ui"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "renderer:renderer"), got.end());
}

TEST_F(TaskTest, DelayedTaskWaitsItsDelayAndLaterPostsOvertakeIt) {
  Events events;
  steady_clock::time_point posted = steady_clock::now();
  steady_clock::time_point ran;
  ASSERT_TRUE(PostDelayedTask(TID_IO, [&] { ran = steady_clock::now(); events.Add("delayed"); }, 50));
  ASSERT_TRUE(PostDelayedTask(TID_IO, [&] { events.Add("never"); }, 600000));
  ASSERT_TRUE(PostTask(TID_IO, [&] { events.Add("now"); }));
  ASSERT_TRUE(events.WaitFor(2));
  std::vector<std::string> got = events.Get();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"delayed", "now"}));
  EXPECT_GE(ran - posted, milliseconds(50));
  // The far task is still queued; stopping drops it without running it.
  StopTaskThreads();
  EXPECT_EQ(events.Get().size(), 2u);
}

TEST_F(TaskTest, PostsFailWhenThreadsAreNotRunning) {
  EXPECT_FALSE(StartTaskThreads());
  StopTaskThreads();
  EXPECT_FALSE(TaskThreadsRunning());
  for (ThreadId id : {TID_UI, TID_FILE, TID_IO, TID_RENDERER}) {
    EXPECT_FALSE(PostTask(id, [] {})) << id;
    EXPECT_FALSE(CurrentlyOn(id)) << id;
  }
  EXPECT_FALSE(PostTask(static_cast<ThreadId>(3), [] {}));
  ASSERT_TRUE(StartTaskThreads());
  EXPECT_FALSE(PostTask(TID_FILE, nullptr));
}

TEST_F(TaskTest, OutsideLoopIsWokenAndRunsUiTasks) {
  std::mutex mutex;
  std::condition_variable woken;
  int wakeups = 0;
  SetUiTaskWakeup([&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++wakeups;
    woken.notify_all();
  });
  Events events;
  ASSERT_TRUE(PostTask(TID_FILE, [&] {
    PostTask(TID_UI, [&] { events.Add("a:" + Where()); });
    PostTask(TID_UI, [&] { events.Add("b:" + Where()); });
  }));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(woken.wait_for(lock, kDeadline, [&] { return wakeups >= 1; }));
  }
  // Both tasks are serviced by one run (the second post needs no new wake-up,
  // unless the first had been serviced already).
  ASSERT_TRUE(PumpUiUntil([&] { return events.Get().size() >= 2; }));
  EXPECT_EQ(events.Get(), (std::vector<std::string>{"a:ui", "b:ui"}));

  ASSERT_TRUE(PostDelayedTask(TID_UI, [] {}, 600000));
  int64_t next = -1;
  ASSERT_TRUE(RunPendingUiTasks(&next));
  EXPECT_GT(next, 0);
  EXPECT_LE(next, 600000);

  bool offThread = true;
  ASSERT_TRUE(PostTask(TID_IO, [&] {
    int64_t ignored;
    offThread = RunPendingUiTasks(&ignored);
    events.Add("checked");
  }));
  ASSERT_TRUE(events.WaitFor(3));
  EXPECT_FALSE(offThread);
}

TEST_F(TaskTest, PlainLoopRunsUntilQuit) {
  Events events;
  // Deadline: quits the loop anyway if the real quit never comes.
  ASSERT_TRUE(PostDelayedTask(TID_UI, [&] { events.Add("deadline"); QuitUiTaskLoop(); }, 10000));
  ASSERT_TRUE(PostTask(TID_FILE, [&] {
    PostDelayedTask(TID_UI, [&] { events.Add("quit:" + Where()); QuitUiTaskLoop(); }, 5);
  }));
  RunUiTaskLoop();
  EXPECT_EQ(events.Get(), (std::vector<std::string>{"quit:ui"}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework

namespace quorl_authoring_tool_shell::framework {
namespace {

// An outside event loop as the Qt layer provides it: woken through the UI
// wake-up, it runs UI tasks until told to quit.
class FakeEventLoop : public MessageLoopDriver {
 public:
  void Run() override {
    auto end = steady_clock::now() + kDeadline;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_ && steady_clock::now() < end) {
      lock.unlock();
      int64_t next = 0;
      RunPendingUiTasks(&next);
      lock.lock();
      if (quit_) break;
      auto wait = next >= 0 ? milliseconds(next) : milliseconds(kDeadline);
      woken_.wait_for(lock, std::min<steady_clock::duration>(wait, end - steady_clock::now()),
                      [&] { return wake_ || quit_; });
      wake_ = false;
    }
    ran = true;
  }
  void Quit() override {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    quitOnUi = CurrentlyOn(TID_UI);
    woken_.notify_all();
  }
  void Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
    woken_.notify_all();
  }
  bool ran = false;
  bool quitOnUi = false;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_ = false;
  bool quit_ = false;
};

TEST_F(TaskTest, MessageLoopRunsTheInstalledDriverAndQuitsItOnTheUiThread) {
  FakeEventLoop loop;
  SetMessageLoopDriver(&loop);
  SetUiTaskWakeup([&] { loop.Wake(); });
  Events events;
  // The delayed UI task asks another thread to quit the loop.
  ASSERT_TRUE(PostDelayedTask(TID_UI, [&] {
    events.Add("delayed:" + Where());
    PostTask(TID_IO, [] { QuitMessageLoop(); });
  }, 5));
  RunMessageLoop();
  SetMessageLoopDriver(nullptr);
  EXPECT_TRUE(loop.ran);
  EXPECT_TRUE(loop.quitOnUi);
  EXPECT_EQ(events.Get(), (std::vector<std::string>{"delayed:ui"}));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
