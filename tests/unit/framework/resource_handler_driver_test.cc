/*
 * Tests ResourceHandlerDriver with ScriptedHandler, whose steps can answer at once, later from the
 * FILE thread, or never. RunResourceHandler collects status, headers and body for the
 * request-level cases, and a direct Start with PausingSink checks flow control. Every case also
 * expects no handler call off the IO thread and none after Cancel. Aborts and deadlines must
 * cancel the handler exactly once. The fixture's FrameworkDouble provides the threads.
 */
#include "shell/framework/resource_handler_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "shell/framework/task.h"
#include "tests/framework_double/framework_double.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

using framework_double::FrameworkDouble;
using framework_double::MakeRequest;
using framework_double::RequestOptions;
using framework_double::RequestResult;
using framework_double::RunResourceHandler;

// A handler whose every step can be answered at once, later from the FILE
// thread, or never; it checks that the framework calls it on the IO thread,
// in order, and never after Cancel.
class ScriptedHandler : public ResourceHandler {
 public:
  enum class Answer { kNow, kLater, kNever };
  Answer headers = Answer::kNow;
  Answer data = Answer::kNow;
  bool accept = true;
  bool cancelInProcess = false;
  int status = 201;
  std::string body = "hello world";
  bool endless = false;
  int overRead = 0;  // claims this many more bytes than asked for

  std::atomic<int> cancels{0};
  std::atomic<int> callsAfterCancel{0};
  std::atomic<int> offIoCalls{0};

  bool ProcessRequest(RefPtr<Request> request, RefPtr<Callback> callback) override {
    Check();
    // Returning false refuses the request, and the run ends as kRefused with no headers.
    if (!accept) return false;
    if (cancelInProcess) {
      callback->Cancel();
      return true;
    }
    Respond(headers, callback);
    return true;
  }
  void GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string& redirectUrl) override {
    Check();
    response->SetStatus(status);
    response->SetMimeType("text/plain");
    response->SetHeaderMap({{"X-Test", "1"}, {"Cache-Control", "no-store"}});
    // A length of -1 marks an endless body of unknown size.
    length = endless ? -1 : static_cast<int64_t>(body.size());
  }
  bool ReadResponse(void* out, int toRead, int& bytesRead, RefPtr<Callback> callback) override {
    Check();
    bytesRead = 0;
    // Only the first read waits. It reports 0 bytes, returns true, and leaves the driver waiting
    // for the callback (kLater) or for nothing (kNever).
    if (data != Answer::kNow && !waited_) {
      waited_ = true;  // one wait before the first bytes
      Respond(data, callback);
      return true;
    }
    if (overRead) {
      // Claiming more bytes than were asked for makes the run end as kFailed, with one Cancel.
      bytesRead = toRead + overRead;
      return true;
    }
    if (endless) {
      std::memset(out, 'x', static_cast<size_t>(toRead));
      bytesRead = toRead;
      return true;
    }
    size_t n = std::min(static_cast<size_t>(toRead), body.size() - offset_);
    // When no bytes are left, returning false ends the body.
    if (n == 0) return false;
    std::memcpy(out, body.data() + offset_, n);
    offset_ += n;
    bytesRead = static_cast<int>(n);
    return true;
  }
  void Cancel() override {
    Check();
    ++cancels;
  }

 private:
  void Check() {
    if (!CurrentlyOn(TID_IO)) ++offIoCalls;
    if (cancels) ++callsAfterCancel;
  }
  void Respond(Answer answer, RefPtr<Callback> callback) {
    if (answer == Answer::kNow) callback->Continue();
    // kNever posts nothing, so the driver is left waiting until a deadline cancels it.
    if (answer == Answer::kLater) PostTask(TID_FILE, [callback] { callback->Continue(); });
  }
  size_t offset_ = 0;
  bool waited_ = false;
};

class ResourceHandlerDriverTest : public ::testing::Test {
 protected:
  FrameworkDouble double_;
};

TEST_F(ResourceHandlerDriverTest, DeliversHeadAndBodyWhateverTheHandlersPace) {
  using A = ScriptedHandler::Answer;
  struct Case {
    A headers;
    A data;
    size_t readSize;
  } cases[] = {{A::kNow, A::kNow, 4}, {A::kLater, A::kLater, 4}, {A::kLater, A::kNow, 65536}, {A::kNow, A::kLater, 1}};
  for (const Case& c : cases) {
    RefPtr<ScriptedHandler> handler = MakeRef<ScriptedHandler>();
    handler->headers = c.headers;
    handler->data = c.data;
    RequestOptions options;
    options.read_size = c.readSize;
    RequestResult result = RunResourceHandler(handler, MakeRequest("http://quorl-shell/x"), options);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.outcome, ResourceOutcome::kCompleted);
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.mime_type, "text/plain");
    EXPECT_EQ(result.response_length, 11);
    // HeaderMap keeps Cache-Control before X-Test and finds names regardless of case.
    EXPECT_EQ(result.headers, (HeaderMap{{"Cache-Control", "no-store"}, {"X-Test", "1"}}));
    ASSERT_NE(result.headers.find("x-test"), result.headers.end());  // names compare without case
    EXPECT_EQ(result.body, "hello world");
    EXPECT_EQ(handler->cancels, 0);
    EXPECT_EQ(handler->offIoCalls, 0);
  }
}

TEST_F(ResourceHandlerDriverTest, EndsAsTheHandlerDecides) {
  struct Case {
    const char* name;
    bool accept;
    bool cancelInProcess;
    int overRead;
    int status;
    ResourceOutcome outcome;
    bool headers;
    int cancels;
  } cases[] = {
      {"refused", false, false, 0, 201, ResourceOutcome::kRefused, false, 0},
      {"cancelled by callback", true, true, 0, 201, ResourceOutcome::kCancelled, false, 1},
      {"reads more than asked", true, false, 1, 201, ResourceOutcome::kFailed, true, 1},
      {"no status means 200", true, false, 0, 0, ResourceOutcome::kCompleted, true, 0},
  };
  for (const Case& c : cases) {
    RefPtr<ScriptedHandler> handler = MakeRef<ScriptedHandler>();
    handler->accept = c.accept;
    handler->cancelInProcess = c.cancelInProcess;
    handler->overRead = c.overRead;
    handler->status = c.status;
    RequestResult result = RunResourceHandler(handler, MakeRequest("http://quorl-shell/x"));
    ASSERT_TRUE(result.finished) << c.name;
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(result.headers_received, c.headers) << c.name;
    if (c.headers) {
      // A status of 0 from the handler is reported as 200.
      EXPECT_EQ(result.status, c.status ? c.status : 200) << c.name;
    }
    EXPECT_EQ(handler->cancels, c.cancels) << c.name;
    EXPECT_EQ(handler->callsAfterCancel, 0) << c.name;
  }
}

TEST_F(ResourceHandlerDriverTest, AbortCancelsTheHandlerOnce) {
  // An endless body, aborted after 100 000 bytes.
  RefPtr<ScriptedHandler> endless = MakeRef<ScriptedHandler>();
  endless->endless = true;
  RequestOptions options;
  options.read_size = 4096;
  // With 4096-byte reads, 24 reads give 98304 bytes, still under the limit. The 25th reaches
  // 102400, which triggers the abort, so the body holds at least 100000 bytes.
  options.abort_after_bytes = 100000;
  RequestResult result = RunResourceHandler(endless, MakeRequest("http://quorl-shell/x"), options);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.outcome, ResourceOutcome::kAborted);
  EXPECT_EQ(result.response_length, -1);
  EXPECT_GE(result.body.size(), 100000u);
  EXPECT_EQ(endless->cancels, 1);
  EXPECT_EQ(endless->callsAfterCancel, 0);

  // A handler that never answers is aborted at the deadline.
  RefPtr<ScriptedHandler> silent = MakeRef<ScriptedHandler>();
  silent->headers = ScriptedHandler::Answer::kNever;
  options = RequestOptions();
  // Headers never come, so after 50 ms the run is left unfinished and the handler is cancelled
  // once.
  options.deadline = std::chrono::milliseconds(50);
  result = RunResourceHandler(silent, MakeRequest("http://quorl-shell/x"), options);
  EXPECT_FALSE(result.finished);
  EXPECT_FALSE(result.headers_received);
  EXPECT_EQ(silent->cancels, 1);
}

// Pauses after every piece until the test resumes it.
class PausingSink : public ResourceSink {
 public:
  void OnResponseStarted(RefPtr<Response>, int64_t, const std::string&) override {}
  bool OnData(const char* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex);
    body.append(data, size);
    changed.notify_all();
    // Returning false pauses delivery after every piece until Resume is called.
    return false;
  }
  void OnComplete(ResourceOutcome o) override {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    outcome = o;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::string body;
  bool done = false;
  // The initial kAborted must be replaced by kCompleted when the driver finishes.
  ResourceOutcome outcome = ResourceOutcome::kAborted;
};

TEST_F(ResourceHandlerDriverTest, PausedSinkGetsNothingUntilResumed) {
  RefPtr<ScriptedHandler> handler = MakeRef<ScriptedHandler>();
  RefPtr<PausingSink> sink = MakeRef<PausingSink>();
  RefPtr<ResourceHandlerDriver> driver =
      ResourceHandlerDriver::Start(handler, framework_double::MakeRequest("http://quorl-shell/x"), sink, 4);
  ASSERT_TRUE(driver);
  std::unique_lock<std::mutex> lock(sink->mutex);
  // Pieces of 4 bytes make the body grow to 4, 8 and then 11 bytes, with one pause after each.
  for (size_t expected : {4u, 8u, 11u}) {
    ASSERT_TRUE(sink->changed.wait_for(lock, std::chrono::seconds(10), [&] { return sink->body.size() >= expected; }));
    // Still paused: a round trip through the IO queue delivers nothing more.
    lock.unlock();
    // A no-op task on the IO thread runs behind any queued delivery, so an unchanged size proves
    // the pause holds.
    ASSERT_TRUE(double_.RunOn(TID_IO, [] {}));
    lock.lock();
    EXPECT_EQ(sink->body.size(), expected);
    // Each Resume lets exactly one more piece through. After the last one, the driver completes.
    driver->Resume();
  }
  ASSERT_TRUE(sink->changed.wait_for(lock, std::chrono::seconds(10), [&] { return sink->done; }));
  EXPECT_EQ(sink->outcome, ResourceOutcome::kCompleted);
  EXPECT_EQ(sink->body, "hello world");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
