#include "shell/core/thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "shell/core/synchronization.h"
#include "tests/support/log_capture.h"

namespace quorl_authoring_tool_shell::core {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test_support::LogCapture;

constexpr auto kDeadline = std::chrono::seconds(30);

class CountingThread : public Thread {
 public:
  explicit CountingThread(bool joinable = true) : Thread(joinable) {}
  std::atomic<int> runs{0};

 protected:
  void Run() override { ++runs; }
};

TEST(ThreadTest, StartRunsOnceAndJoins) {
  LogCapture log;
  ASSERT_TRUE(log.started());
  CountingThread thread;
  EXPECT_EQ(thread.state(), Thread::NOT_STARTED);
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(thread.state(), Thread::JOINED);
  EXPECT_FALSE(thread.Join());
  EXPECT_FALSE(thread.Start());
  EXPECT_EQ(thread.runs, 1);
  EXPECT_THAT(log.Messages(),
              ElementsAre("Thread Start() called for thread that is not in a NOT_STARTED state.",
                          "Thread Join() call made to thread that was not started.",
                          "Thread Start() called for thread that is not in a NOT_STARTED state."));
}

TEST(ThreadTest, JoinOfNeverStartedThread) {
  LogCapture log;
  {
    CountingThread thread;
    EXPECT_FALSE(thread.Join());
    EXPECT_EQ(thread.state(), Thread::NOT_STARTED);
  }  // destroying a thread that never started is no misuse
  EXPECT_THAT(log.Messages(), ElementsAre("Thread Join() call made to thread that was not started."));
}

// Reports its own destruction, so that a test can see a self-deleting thread go.
class SelfDeletingThread : public Thread {
 public:
  SelfDeletingThread(std::promise<void>* deleted) : Thread(false), deleted_(deleted) {}
  ~SelfDeletingThread() override { deleted_->set_value(); }

  std::promise<void> may_finish;

 protected:
  void Run() override { may_finish.get_future().wait(); }

 private:
  std::promise<void>* deleted_;
};

TEST(ThreadTest, NonJoinableThreadDeletesItself) {
  LogCapture log;
  std::promise<void> deleted;
  auto* thread = new SelfDeletingThread(&deleted);
  EXPECT_FALSE(thread->joinable());
  ASSERT_TRUE(thread->Start());
  // Still running (it waits for may_finish), so the object is alive here.
  EXPECT_FALSE(thread->Join());
  thread->may_finish.set_value();
  ASSERT_EQ(deleted.get_future().wait_for(kDeadline), std::future_status::ready);
  EXPECT_THAT(log.Messages(), ElementsAre("Thread Join() call made to thread that is not joinable."));
}

// Signals when the thread has finished with the object (its completion hook ends).
class FinishingThread : public Thread {
 public:
  std::promise<void> finished;

 protected:
  void Run() override {}
  void OnRunComplete() override { finished.set_value(); }
};

TEST(ThreadTest, DestroyingAStartedJoinableThreadWithoutJoinIsReported) {
  LogCapture log;
  std::future<void> finished;
  {
    FinishingThread thread;
    finished = thread.finished.get_future();
    ASSERT_TRUE(thread.Start());
    ASSERT_EQ(finished.wait_for(kDeadline), std::future_status::ready);
  }
  EXPECT_THAT(log.Messages(), ElementsAre("Joinable thread destroyed without a call to join()."));
}

class PollingThread : public StoppableThread {
 public:
  std::atomic<int> rounds{0};
  std::promise<void> first_round;

 protected:
  void Run() override {
    while (!IsStopRequested()) {
      if (rounds++ == 0) first_round.set_value();
      WaitForStopRequest(60000);
    }
  }
};

TEST(ThreadTest, StopAndJoinEndsTheLoop) {
  LogCapture log;
  PollingThread thread;
  std::future<void> started = thread.first_round.get_future();
  EXPECT_FALSE(thread.IsStopRequested());
  ASSERT_TRUE(thread.Start());
  ASSERT_EQ(started.wait_for(kDeadline), std::future_status::ready);
  // The loop waits a minute between rounds; the stop request wakes it at once
  // (the test's time limit catches a stop that is not seen).
  EXPECT_TRUE(thread.StopAndJoin());
  EXPECT_TRUE(thread.IsStopRequested());
  EXPECT_GE(thread.rounds, 1);
  EXPECT_THAT(log.Messages(), IsEmpty());
}

TEST(SynchronizationTest, TimedWaitReportsTimeOutAndWakeUp) {
  CriticalSection section;
  ConditionVariable condition;
  CriticalSectionHolder hold(section);
  EXPECT_FALSE(condition.TimedWait(section, 1)) << "nobody wakes it";

  // The waker needs the section, which the wait releases: the wake-up cannot be
  // lost before the wait starts.
  bool ready = false;
  std::thread waker([&] {
    CriticalSectionHolder wakerHold(section);
    ready = true;
    condition.WakeOne();
  });
  EXPECT_TRUE(condition.TimedWait(section, 60000, [&] { return ready; }));
  waker.join();
}

TEST(SynchronizationTest, SectionCanBeEnteredAgainByItsOwner) {
  CriticalSection section;
  section.Enter();
  {
    CriticalSectionHolder again(section);
    EXPECT_TRUE(std::async(std::launch::async, [&] { return section.TryEnter(); }).get() == false);
  }
  section.Leave();
  std::async(std::launch::async, [&] {
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
  }).get();
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::core
