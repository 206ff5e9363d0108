// What the handlers of the local API (/api/file, /api/directory, /api/dialog,
// /api/browser) share as resource handlers: the services they work with, the
// method table lookup, a request refused with a message, and an answer that a
// worker produces later (the first ReadResponse starts it, the worker stores
// the answer and continues the request).
#ifndef QUORL_SHELL_CEF_OBJECTS_API_RESOURCE_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_API_RESOURCE_HANDLER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/response_buffer.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::cef_objects {

class ApiResourceHandler : public framework::ResourceHandler {
 public:
  void Cancel() override {}

 protected:
  ApiResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                     core::PlatformUtilsBase* platformUtils);
  ~ApiResourceHandler() override;

  // Runs a worker on the framework thread; work meant for the FILE thread
  // that IsLongWork names runs on a thread of its own instead (up to
  // kMaxLongWorkThreads at once), so short requests never queue behind it.
  virtual bool PostTask(framework::ThreadId thread, std::function<void()> task);
  virtual bool IsLongWork() const { return false; }
  static constexpr int kMaxLongWorkThreads = 4;
  // Seconds since 1970 for "Date" and "Expires".
  virtual int64_t Now();

  // The row of the table whose name the "method" parameter gives (compared
  // case-insensitively, first match); null when none.
  template <typename Row, size_t N>
  static const Row* FindMethod(const QueryParameters& parameters, const Row (&rows)[N]) {
    const std::string method = GetParameter(parameters, "method");
    for (const Row& row : rows) {
      if (IsMethod(method, row.name)) return &row;
    }
    return nullptr;
  }

  // Reads and decodes the path parameters name (into *path); a path that
  // cannot be one refuses the request (see Refuse).
  void ReadPathParameter(const QueryParameters& parameters, const char* name, std::string* path);

  // Refuses the request with 400 and the message as its text body.
  void Refuse(const std::string& message);
  bool refused() const { return !refusal_.empty(); }
  // Answers a refused request: status, MIME type, body; the response length.
  int64_t AnswerRefusal(int* status, std::string* mimeType);

  // ReadResponse of an answer made by work: the first call keeps the
  // callback and posts the work to the thread; the work's answer is stored
  // by FinishWork; later calls read the answer.
  bool ReadWorkAnswer(void* dataOut, int bytesToRead, int& bytesRead, framework::RefPtr<framework::Callback> callback,
                      framework::ThreadId thread, std::function<void()> work);
  // Keeps the callback that the work continues.
  void KeepCallback(framework::RefPtr<framework::Callback> callback) { keptCallback_ = std::move(callback); }
  // Stores the answer and continues the kept callback.
  void FinishWork(std::string answer);

  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager_;
  core::PlatformUtilsBase* platformUtils_;
  ResponseBuffer responseBuffer_;

 private:
  std::string refusal_;
  bool started_ = false;
  framework::RefPtr<framework::Callback> keptCallback_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_API_RESOURCE_HANDLER_H_
