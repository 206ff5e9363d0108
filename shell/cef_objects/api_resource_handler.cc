/*
 * Base for the API handlers. It holds the services, the first refusal message and the state of one
 * deferred answer. The first ReadWorkAnswer call keeps the callback and posts the work. The work
 * ends in FinishWork, which fills responseBuffer_ and continues the callback, and later calls read
 * the buffer.
 */
#include "shell/cef_objects/api_resource_handler.h"

#include <atomic>
#include <memory>
#include <utility>

#include "shell/cef_objects/read_file_thread.h"

namespace quorl_authoring_tool_shell::cef_objects {

ApiResourceHandler::ApiResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                                       core::PlatformUtilsBase* platformUtils)
    : fileIOManager_(std::move(fileIOManager)), platformUtils_(platformUtils) {}

ApiResourceHandler::~ApiResourceHandler() = default;

namespace {
// Counts long-work threads across every handler in the process.
std::atomic<int> gLongWorkThreads{0};
}  // namespace

bool ApiResourceHandler::PostTask(framework::ThreadId thread, std::function<void()> task) {
  if (thread == framework::TID_FILE && IsLongWork()) {
    // fetch_add returns the count before this request, so a slot is reserved before the thread
    // starts; with 4 running it returns 4 and falls through to the release below.
    if (gLongWorkThreads.fetch_add(1) < kMaxLongWorkThreads) {
      // The lambda shares ownership of the task, so if StartWithTask fails, the task can still be
      // moved back out and queued.
      auto shared = std::make_shared<std::function<void()>>(std::move(task));
      if (ReadFileThread::StartWithTask([shared] {
            (*shared)();
            gLongWorkThreads.fetch_sub(1);
          }))
        return true;
      task = std::move(*shared);
    }
    gLongWorkThreads.fetch_sub(1);  // all taken, or no thread: the FILE thread's queue
  }
  return framework::PostTask(thread, std::move(task));
}

int64_t ApiResourceHandler::Now() { return NowSeconds(); }

void ApiResourceHandler::ReadPathParameter(const QueryParameters& parameters, const char* name, std::string* path) {
  *path = GetParameter(parameters, name);
  std::string error;
  if (!DecodePathParameter(platformUtils_, name, path, &error)) Refuse(error);
}

void ApiResourceHandler::Refuse(const std::string& message) {
  if (refusal_.empty()) refusal_ = message;
}

int64_t ApiResourceHandler::AnswerRefusal(int* status, std::string* mimeType) {
  *status = kStatusBadRequest;
  *mimeType = kTextMimeType;
  responseBuffer_.SetText(refusal_);
  return responseBuffer_.Length();
}

bool ApiResourceHandler::ReadWorkAnswer(void* dataOut, int bytesToRead, int& bytesRead,
                                        framework::RefPtr<framework::Callback> callback, framework::ThreadId thread,
                                        std::function<void()> work) {
  bytesRead = 0;
  if (bytesToRead <= 0 || !dataOut) return false;
  // After the first call, reads come from the buffer; the first call returns true with nothing
  // read.
  if (started_) return responseBuffer_.Read(dataOut, bytesToRead, &bytesRead);
  started_ = true;
  keptCallback_ = std::move(callback);
  if (!PostTask(thread, std::move(work))) {
    keptCallback_ = nullptr;
    return false;
  }
  return true;
}

void ApiResourceHandler::FinishWork(std::string answer) {
  responseBuffer_.SetText(std::move(answer));
  // The member is emptied before Continue runs, so the handler no longer holds the callback it
  // continues.
  framework::RefPtr<framework::Callback> callback = std::move(keptCallback_);
  keptCallback_ = nullptr;
  if (callback) callback->Continue();
}

}  // namespace quorl_authoring_tool_shell::cef_objects
