// Answers /api/directory: whether a folder exists or is empty, its times,
// creating, deleting, copying and moving folders, listing a folder (optionally
// recursively) as JSON, and creating or removing private temporary folders.
// Handler calls arrive on the IO thread; delete, copy, move and listings run
// on the FILE thread.
#ifndef QUORL_SHELL_CEF_OBJECTS_DIRECTORY_RESOURCE_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_DIRECTORY_RESOURCE_HANDLER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "shell/cef_objects/response_buffer.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::cef_objects {

class DirectoryResourceHandler : public framework::ResourceHandler {
 public:
  enum Operation {
    kNone = 0,
    kExists = 1,
    kTimes = 2,
    kEmpty = 3,
    kCreate = 4,
    kDelete = 5,
    kCopy = 6,
    kMove = 7,
    kRead = 8,
    kCreateTemp = 9,
    kRemoveTemp = 10,
  };

  DirectoryResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                           core::PlatformUtilsBase* platformUtils);

  bool ProcessRequest(framework::RefPtr<framework::Request> request,
                      framework::RefPtr<framework::Callback> callback) override;
  void GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                          std::string& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                    framework::RefPtr<framework::Callback> callback) override;
  void Cancel() override {}

  Operation operation() const { return operation_; }

  // The listing answer of a folder: {"succeeded":true,"contents":[...]} with
  // nested "contents" when recursive, or {"succeeded":false,"contents":[]}
  // when any level fails or the whole listing takes longer than the budget.
  static std::string BuildListing(file_io::FileIOManagerBase* fileIOManager, const std::string& path,
                                  bool recursive);

 protected:
  ~DirectoryResourceHandler() override = default;
  virtual bool PostTask(framework::ThreadId thread, std::function<void()> task);
  virtual int64_t Now();

 private:
  int PerformOrValidate(int64_t* responseLength, std::string* mimeType);
  void RunOperation();

  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager_;
  core::PlatformUtilsBase* platformUtils_;

  Operation operation_ = kNone;
  std::string firstPath_;
  std::string secondPath_;
  bool overwrite_ = false;
  bool recursive_ = false;
  bool moveToTrash_ = true;

  ResponseBuffer responseBuffer_;
  bool asyncBody_ = false;
  bool started_ = false;
  framework::RefPtr<framework::Callback> keptCallback_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_DIRECTORY_RESOURCE_HANDLER_H_
