/*
 * Runs a resource handler through the framework's resource-handler driver and records, in a sink,
 * what a page would receive. Drive starts the driver, hands it to the sink, then pumps UI tasks on
 * the calling thread until the sink reports completion or the deadline passes. The sink's
 * callbacks arrive on the IO thread while the UI thread polls it, so every field sits behind one
 * mutex, and each driver Abort is made after the lock is released. An optional interruption fires
 * once, after a given number of body bytes, and either runs a callback or aborts the transfer.
 */
#include "tests/unit/api/handler_driver.h"

#include <algorithm>
#include <mutex>

namespace quorl_authoring_tool_shell::api_test {

namespace {

// Shared by the IO thread, which calls the overrides, and the UI thread, which calls SetDriver,
// completed, result and Abort; each method takes mutex_ before it touches state.
class RecordingSink : public framework::ResourceSink {
 public:
  RecordingSink(framework_double::FrameworkDouble* framework, const DriveOptions& options)
      : framework_(framework), options_(options) {}

  // Covers an interruption that OnData saw before the driver was known: the decision is made under
  // the lock, and the abort is made after it. It is skipped when the request already completed.
  void SetDriver(framework::RefPtr<framework::ResourceHandlerDriver> driver) {
    bool abortNow = false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      driver_ = driver;
      abortNow = interrupted_ && options_.abortOnInterrupt && !result_.completed;
    }
    if (abortNow) driver->Abort();
  }
  // The length is the one the handler announced, kept apart from the bytes actually received in
  // body.
  void OnResponseStarted(framework::RefPtr<framework::Response> response, int64_t length,
                         const std::string&) override {
    std::lock_guard<std::mutex> hold(mutex_);
    result_.accepted = true;
    result_.status = response->GetStatus();
    result_.mimeType = response->GetMimeType();
    response->GetHeaderMap(result_.headers);
    result_.responseLength = length;
  }
  // For example, with interruptAfterBytes 100 and reads of 64 bytes, the second read brings body
  // to 128, which is at least 100, so the interruption fires then and interrupted_ keeps it from
  // firing again.
  bool OnData(const char* data, size_t size) override {
    bool interrupt = false;
    framework::RefPtr<framework::ResourceHandlerDriver> driver;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      result_.body.append(data, size);
      result_.largestRead = std::max(result_.largestRead, size);
      if (!interrupted_ && options_.interruptAfterBytes >= 0 &&
          static_cast<int64_t>(result_.body.size()) >= options_.interruptAfterBytes) {
        interrupted_ = true;
        interrupt = true;
        driver = driver_;
      }
    }
    if (interrupt && options_.interrupt) options_.interrupt();
    if (interrupt && options_.abortOnInterrupt) {
      // Pause while the abort travels to the IO thread, so the transfer cannot
      // finish before it arrives. The driver may not be known yet (its first
      // pieces can arrive before Start returns): SetDriver aborts then.
      if (driver) driver->Abort();
      return false;
    }
    return true;
  }
  // Refused clears accepted, so a refused request reads as not taken. Dropping driver_ makes a
  // later Abort do nothing, and Notify wakes the UI pump so it checks completed again.
  void OnComplete(framework::ResourceOutcome outcome) override {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      result_.completed = true;
      result_.outcome = outcome;
      if (outcome == framework::ResourceOutcome::kRefused) result_.accepted = false;
      driver_ = nullptr;
    }
    framework_->Notify();
  }
  bool completed() {
    std::lock_guard<std::mutex> hold(mutex_);
    return result_.completed;
  }
  DrivenResponse result() {
    std::lock_guard<std::mutex> hold(mutex_);
    return result_;
  }
  // The driver is copied under the lock and aborted outside it.
  void Abort() {
    framework::RefPtr<framework::ResourceHandlerDriver> driver;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      driver = driver_;
    }
    if (driver) driver->Abort();
  }

 private:
  framework_double::FrameworkDouble* framework_;
  const DriveOptions options_;
  std::mutex mutex_;
  DrivenResponse result_;
  framework::RefPtr<framework::ResourceHandlerDriver> driver_;
  // Set once, by the first read that reaches interruptAfterBytes.
  bool interrupted_ = false;
};

}  // namespace

// With a null body the request carries no post data at all.
framework::RefPtr<framework::Request> MakeRequest(const std::string& url, const std::string& method,
                                                  const std::string* body) {
  auto request = framework::Request::Create();
  request->SetURL(url);
  request->SetMethod(method);
  if (body) {
    auto postData = framework::PostData::Create();
    auto element = framework::PostDataElement::Create();
    element->SetToBytes(body->size(), body->data());
    postData->AddElement(element);
    request->SetPostData(postData);
  }
  return request;
}

// When Start gives no driver, the default result is returned: not accepted and not completed.
DrivenResponse Drive(framework_double::FrameworkDouble& framework,
                     framework::RefPtr<framework::ResourceHandler> handler,
                     framework::RefPtr<framework::Request> request, const DriveOptions& options) {
  framework::RefPtr<RecordingSink> sink(new RecordingSink(&framework, options));
  auto driver = framework::ResourceHandlerDriver::Start(handler, request, sink, options.readSize);
  if (!driver) return DrivenResponse();
  sink->SetDriver(driver);
  // After an abort the sink still gets up to five more seconds, so its final outcome is recorded.
  // completed is then forced to false even if the request did finish.
  if (!framework.PumpUiUntil([&] { return sink->completed(); }, options.deadline)) {
    // Past the deadline: end the request and report it as not completed.
    sink->Abort();
    framework.PumpUiUntil([&] { return sink->completed(); }, std::chrono::seconds(5));
    DrivenResponse result = sink->result();
    result.completed = false;
    return result;
  }
  return sink->result();
}

}  // namespace quorl_authoring_tool_shell::api_test
