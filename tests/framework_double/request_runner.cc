/*
 * Drives a resource handler through the framework's driver and gathers what the page would receive
 * into a RequestResult. RunResourceHandler starts the driver with a CollectingSink, hands the sink
 * that driver, then waits on the sink's condition variable until OnComplete or the deadline; a
 * missed deadline aborts and waits up to 5 s more. The sink's mutex guards the result, the driver
 * and a pending abort, which the driver's callbacks and the waiting thread share. MakeRequest
 * builds the request a page would send.
 */
#include "tests/framework_double/request_runner.h"

#include <condition_variable>
#include <mutex>

#include "shell/framework/response.h"

namespace quorl_authoring_tool_shell::framework_double {
namespace {

using framework::ResourceHandlerDriver;
using framework::ResourceSink;
using framework::Response;

class CollectingSink : public ResourceSink {
 public:
  explicit CollectingSink(int64_t abortAfter) : abortAfter_(abortAfter) {}

  // Called only after Start returns, so data may already have crossed the abort threshold; that
  // pending abort is applied here. A request that already finished keeps no driver.
  void SetDriver(RefPtr<ResourceHandlerDriver> driver) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (result_.finished) return;
    driver_ = std::move(driver);
    if (abortPending_) driver_->Abort();
  }

  void OnResponseStarted(RefPtr<Response> response, int64_t length, const std::string& redirectUrl) override {
    std::lock_guard<std::mutex> lock(mutex_);
    result_.headers_received = true;
    result_.status = response->GetStatus();
    result_.status_text = response->GetStatusText();
    result_.mime_type = response->GetMimeType();
    response->GetHeaderMap(result_.headers);
    result_.response_length = length;
    result_.redirect_url = redirectUrl;
  }

  bool OnData(const char* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    result_.body.append(data, size);
    // Example: abortAfter 4 with reads of 3 bytes aborts after the second read, at 6 bytes, and
    // the body keeps all 6. Before SetDriver the abort is only marked.
    if (abortAfter_ >= 0 && static_cast<int64_t>(result_.body.size()) >= abortAfter_) {
      if (driver_) {
        driver_->Abort();
      } else {
        abortPending_ = true;
      }
    }
    return true;
  }

  void OnComplete(ResourceOutcome outcome) override {
    std::lock_guard<std::mutex> lock(mutex_);
    result_.finished = true;
    result_.outcome = outcome;
    // Dropping the driver here lets AbortAndWait see there is nothing left to abort.
    driver_ = nullptr;
    done_.notify_all();
  }

  RequestResult Wait(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait_for(lock, deadline, [&] { return result_.finished; });
    // Returns a copy, finished or not, so the caller reads it without the lock.
    return result_;
  }

  // After a missed deadline: aborts and waits briefly for the handler's Cancel.
  void AbortAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (result_.finished || !driver_) return;
    RefPtr<ResourceHandlerDriver> driver = driver_;
    // The lock is released around Abort so a sink callback made during it can take the mutex.
    lock.unlock();
    driver->Abort();
    lock.lock();
    done_.wait_for(lock, std::chrono::seconds(5), [&] { return result_.finished; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  RequestResult result_;
  RefPtr<ResourceHandlerDriver> driver_;
  const int64_t abortAfter_;
  bool abortPending_ = false;
};

}  // namespace

RefPtr<Request> MakeRequest(const std::string& url, const std::string& method, const std::string& postData,
                            const HeaderMap& headers) {
  RefPtr<Request> request = Request::Create();
  RefPtr<framework::PostData> body;
  // Empty post data sends no body at all rather than an empty one.
  if (!postData.empty()) {
    body = framework::PostData::Create();
    RefPtr<framework::PostDataElement> element = framework::PostDataElement::Create();
    element->SetToBytes(postData.size(), postData.data());
    body->AddElement(element);
  }
  request->Set(url, method, body, headers);
  return request;
}

RequestResult RunResourceHandler(RefPtr<ResourceHandler> handler, RefPtr<Request> request,
                                 const RequestOptions& options) {
  RefPtr<CollectingSink> sink(new CollectingSink(options.abort_after_bytes));
  RefPtr<ResourceHandlerDriver> driver =
      ResourceHandlerDriver::Start(handler, request, sink, options.read_size);
  // Without a driver, handled and finished both stay false.
  if (!driver) return RequestResult();
  sink->SetDriver(driver);
  RequestResult result = sink->Wait(options.deadline);
  if (!result.finished) {
    sink->AbortAndWait();
    // The result is the snapshot taken at the deadline; anything arriving during the abort is left
    // out.
    result.finished = false;
  }
  result.handled = true;
  return result;
}

}  // namespace quorl_authoring_tool_shell::framework_double
