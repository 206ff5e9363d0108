/*
 * Drives a ResourceHandler through its header and body steps and passes the results to a
 * ResourceSink. Every handler call and state change runs in tasks posted to TID_IO. waiting_
 * records which callback or resume the driver expects. step_ is bumped for each handler call that
 * receives a callback and again in Finish, so callbacks from earlier steps are dropped. Finish is
 * the single end: it marks the driver done, drops the handler, sink and request, optionally
 * cancels the handler and reports the outcome to the sink. Each posted task holds a reference that
 * keeps the driver alive.
 */
#include "shell/framework/resource_handler_driver.h"

#include <atomic>

#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework {

const char* ResourceOutcomeName(ResourceOutcome outcome) {
  switch (outcome) {
    case ResourceOutcome::kCompleted: return "completed";
    case ResourceOutcome::kRefused: return "refused";
    case ResourceOutcome::kCancelled: return "cancelled";
    case ResourceOutcome::kAborted: return "aborted";
    case ResourceOutcome::kFailed: return "failed";
  }
  // Reached only for values outside the enum.
  return "unknown";
}

// The callback for one waiting step; only its first call counts, and only
// while the driver still waits for that step. Calls may come from any
// thread, also from inside the handler call that received the callback, so
// they are posted to the IO thread.
class ResourceHandlerDriver::StepCallback : public Callback {
 public:
  StepCallback(RefPtr<ResourceHandlerDriver> driver, uint64_t step) : driver_(std::move(driver)), step_(step) {}
  void Continue() override {
    // The exchange lets exactly one call through, even when Continue and Cancel race on different
    // threads.
    if (used_.exchange(true)) return;
    RefPtr<ResourceHandlerDriver> driver = driver_;
    uint64_t step = step_;
    PostTask(TID_IO, [driver, step] { driver->Continued(step); });
  }
  void Cancel() override {
    if (used_.exchange(true)) return;
    RefPtr<ResourceHandlerDriver> driver = driver_;
    uint64_t step = step_;
    PostTask(TID_IO, [driver, step] { driver->Cancelled(step); });
  }

 private:
  RefPtr<ResourceHandlerDriver> driver_;
  uint64_t step_;
  std::atomic<bool> used_{false};
};

ResourceHandlerDriver::ResourceHandlerDriver(RefPtr<ResourceHandler> handler, RefPtr<Request> request,
                                             RefPtr<ResourceSink> sink, size_t readSize)
    : handler_(std::move(handler)),
      request_(std::move(request)),
      sink_(std::move(sink)),
      buffer_(readSize == 0 ? kDefaultReadSize : readSize) {}

RefPtr<ResourceHandlerDriver> ResourceHandlerDriver::Start(RefPtr<ResourceHandler> handler,
                                                           RefPtr<Request> request, RefPtr<ResourceSink> sink,
                                                           size_t readSize) {
  // On null input, or when Begin cannot be posted, null is returned and the sink is never called.
  if (!handler || !request || !sink) return nullptr;
  RefPtr<ResourceHandlerDriver> driver(
      new ResourceHandlerDriver(std::move(handler), std::move(request), std::move(sink), readSize));
  if (!PostTask(TID_IO, [driver] { driver->Begin(); })) return nullptr;
  return driver;
}

void ResourceHandlerDriver::PostToIo(void (ResourceHandlerDriver::*method)()) {
  RefPtr<ResourceHandlerDriver> self(this);
  // When the post fails, Finish runs right here on the calling thread.
  if (!PostTask(TID_IO, [self, method] { (self.get()->*method)(); })) {
    // The IO thread is stopping: nothing can run the handler any more.
    Finish(ResourceOutcome::kAborted, true);
  }
}

void ResourceHandlerDriver::Abort() {
  RefPtr<ResourceHandlerDriver> self(this);
  PostTask(TID_IO, [self] {
    // Abort after the driver is done does nothing; otherwise the handler is cancelled and the sink
    // gets kAborted.
    if (self->waiting_ != Waiting::kDone) self->Finish(ResourceOutcome::kAborted, true);
  });
}

void ResourceHandlerDriver::Resume() {
  RefPtr<ResourceHandlerDriver> self(this);
  PostTask(TID_IO, [self] {
    // Acts only while the sink has paused the body; at any other time a Resume is ignored.
    if (self->waiting_ != Waiting::kResume) return;
    self->waiting_ = Waiting::kNothing;
    self->ReadBody();
  });
}

void ResourceHandlerDriver::Begin() {
  // If the driver was already finished when Begin runs, the handler is never called.
  if (waiting_ == Waiting::kDone) return;
  waiting_ = Waiting::kHeaders;
  uint64_t step = ++step_;
  RefPtr<Callback> callback(new StepCallback(RefPtr<ResourceHandlerDriver>(this), step));
  if (!handler_->ProcessRequest(request_, callback)) {
    if (waiting_ != Waiting::kDone) Finish(ResourceOutcome::kRefused, false);
  }
}

void ResourceHandlerDriver::Continued(uint64_t step) {
  // A callback from an earlier step, or one arriving after Finish bumped step_, is dropped. A
  // Continue while nothing is awaited does nothing.
  if (step != step_) return;
  if (waiting_ == Waiting::kHeaders) {
    waiting_ = Waiting::kNothing;
    ReadHeaders();
  } else if (waiting_ == Waiting::kData) {
    waiting_ = Waiting::kNothing;
    ReadBody();
  }
}

void ResourceHandlerDriver::Cancelled(uint64_t step) {
  if (step != step_ || waiting_ == Waiting::kDone) return;
  Finish(ResourceOutcome::kCancelled, true);
}

void ResourceHandlerDriver::ReadHeaders() {
  RefPtr<Response> response = Response::Create();
  int64_t length = -1;
  std::string redirectUrl;
  handler_->GetResponseHeaders(response, length, redirectUrl);
  if (waiting_ == Waiting::kDone) return;
  // A status left at 0 becomes 200, and lengths below -1 clamp to -1 (unknown), so the sink sees
  // -1, 0 or a positive length.
  if (response->GetStatus() == 0) response->SetStatus(200);
  if (length < -1) length = -1;
  sink_->OnResponseStarted(response, length, redirectUrl);
  if (waiting_ == Waiting::kDone) return;
  ReadBody();
}

void ResourceHandlerDriver::ReadBody() {
  // A few reads per task, then the rest in a new task, so other requests on
  // the IO thread are not starved by one long body.
  for (int round = 0; round < 16; ++round) {
    if (waiting_ == Waiting::kDone) return;
    // Each read gets a new step and callback, so a late Continue from an earlier read cannot
    // restart reading.
    uint64_t step = ++step_;
    RefPtr<Callback> callback(new StepCallback(RefPtr<ResourceHandlerDriver>(this), step));
    int bytesRead = 0;
    int capacity = static_cast<int>(buffer_.size());
    // Set before the call, so a Continue posted during the call finds the driver waiting for data
    // when its task runs.
    waiting_ = Waiting::kData;
    bool more = handler_->ReadResponse(buffer_.data(), capacity, bytesRead, callback);
    if (waiting_ == Waiting::kDone) return;
    // A false return ends the body; any bytesRead reported with it is not passed to the sink.
    if (!more) {
      Finish(ResourceOutcome::kCompleted, false);
      return;
    }
    // A count outside 0..capacity fails the request and cancels the handler.
    if (bytesRead < 0 || bytesRead > capacity) {
      Finish(ResourceOutcome::kFailed, true);
      return;
    }
    // waiting_ stays kData until the callback's Continue runs ReadBody again.
    if (bytesRead == 0) return;  // waiting for the callback
    waiting_ = Waiting::kNothing;
    if (!sink_->OnData(buffer_.data(), static_cast<size_t>(bytesRead))) {
      // When OnData returns false, the driver waits in kResume and asks the handler for nothing
      // more until Resume is called.
      if (waiting_ != Waiting::kDone) waiting_ = Waiting::kResume;
      return;
    }
  }
  // With a 4096-byte buffer and a handler that always fills it, one task reads at most 16 × 4096 =
  // 65536 bytes before rescheduling.
  PostToIo(&ResourceHandlerDriver::ReadBody);
}

void ResourceHandlerDriver::Finish(ResourceOutcome outcome, bool cancelHandler) {
  waiting_ = Waiting::kDone;
  // Makes every callback still outstanding stale.
  ++step_;
  // The handler and sink are moved out first, so a second Finish finds them null: Cancel and
  // OnComplete each happen at most once, and the references are released when Finish returns.
  RefPtr<ResourceHandler> handler = std::move(handler_);
  RefPtr<ResourceSink> sink = std::move(sink_);
  request_ = nullptr;
  if (cancelHandler && handler) handler->Cancel();
  if (sink) sink->OnComplete(outcome);
}

}  // namespace quorl_authoring_tool_shell::framework
