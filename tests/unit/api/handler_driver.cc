#include "tests/unit/api/handler_driver.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::api_test {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex gMutex;
std::condition_variable gChanged;

void Notify() {
  std::lock_guard<std::mutex> hold(gMutex);
  gChanged.notify_all();
}

// Waits until done() holds, running UI tasks meanwhile; false at the deadline.
bool WaitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  while (true) {
    int64_t nextDelay = -1;
    framework::RunPendingUiTasks(&nextDelay);
    std::unique_lock<std::mutex> hold(gMutex);
    if (done()) return true;
    auto now = Clock::now();
    if (now >= deadline) return false;
    auto wait = deadline - now;
    if (nextDelay >= 0) wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(nextDelay));
    gChanged.wait_for(hold, wait);
  }
}

class TestCallback : public framework::Callback {
 public:
  void Continue() override {
    std::lock_guard<std::mutex> hold(gMutex);
    ++continued_;
    gChanged.notify_all();
  }
  void Cancel() override {
    std::lock_guard<std::mutex> hold(gMutex);
    ++cancelled_;
    gChanged.notify_all();
  }
  // Read under gMutex.
  int continued_ = 0;
  int cancelled_ = 0;
};

}  // namespace

void EnsureTaskThreads() {
  static bool started = [] {
    framework::StartTaskThreads();
    framework::SetUiTaskWakeup([] { Notify(); });
    return true;
  }();
  (void)started;
}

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

bool RunOnIoThread(const std::function<void()>& fn, std::chrono::milliseconds deadline) {
  EnsureTaskThreads();
  auto done = std::make_shared<bool>(false);
  bool posted = framework::PostTask(framework::TID_IO, [fn, done] {
    fn();
    std::lock_guard<std::mutex> hold(gMutex);
    *done = true;
    gChanged.notify_all();
  });
  if (!posted) return false;
  return WaitUntil([done] { return *done; }, Clock::now() + deadline);
}

DrivenResponse Drive(framework::RefPtr<framework::ResourceHandler> handler,
                     framework::RefPtr<framework::Request> request, const DriveOptions& options) {
  EnsureTaskThreads();
  DrivenResponse result;
  const auto deadline = Clock::now() + options.deadline;
  auto remaining = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  };

  framework::RefPtr<TestCallback> headersCallback(new TestCallback());
  if (!RunOnIoThread([&] { result.accepted = handler->ProcessRequest(request, headersCallback); }, remaining())) {
    return result;
  }
  if (!result.accepted) {
    result.completed = true;
    return result;
  }
  if (!WaitUntil([&] { return headersCallback->continued_ > 0; }, deadline)) return result;

  auto response = framework::Response::Create();
  std::string redirect;
  if (!RunOnIoThread([&] { handler->GetResponseHeaders(response, result.responseLength, redirect); },
                     remaining())) {
    return result;
  }
  result.status = response->GetStatus();
  result.mimeType = response->GetMimeType();
  response->GetHeaderMap(result.headers);

  std::vector<char> buffer(options.readSize);
  bool interrupted = false;
  while (result.responseLength != 0 &&
         (result.responseLength < 0 || static_cast<int64_t>(result.body.size()) < result.responseLength)) {
    if (!interrupted && options.interrupt && options.interruptAfterBytes >= 0 &&
        static_cast<int64_t>(result.body.size()) >= options.interruptAfterBytes) {
      interrupted = true;
      if (!RunOnIoThread([&] { options.interrupt(handler); }, remaining())) return result;
    }
    framework::RefPtr<TestCallback> readCallback(new TestCallback());
    bool more = false;
    int bytesRead = 0;
    if (!RunOnIoThread([&] { more = handler->ReadResponse(buffer.data(), options.readSize, bytesRead, readCallback); },
                       remaining())) {
      return result;
    }
    if (!more) break;
    if (bytesRead > 0) {
      result.body.append(buffer.data(), bytesRead);
      ++result.reads;
      result.largestRead = std::max(result.largestRead, bytesRead);
      continue;
    }
    if (!WaitUntil([&] { return readCallback->continued_ > 0 || readCallback->cancelled_ > 0; }, deadline)) {
      return result;
    }
  }
  result.completed = true;
  return result;
}

}  // namespace quorl_authoring_tool_shell::api_test
