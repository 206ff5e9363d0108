// Answers /api/directory: whether a folder exists or is empty, its times,
// creating, deleting, copying and moving folders, listing a folder (optionally
// recursively) as JSON, and creating or removing private temporary folders.
// Handler calls arrive on the IO thread; delete, copy, move and listings run
// on the FILE thread.
#ifndef QUORL_SHELL_CEF_OBJECTS_DIRECTORY_RESOURCE_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_DIRECTORY_RESOURCE_HANDLER_H_

#include <cstdint>
#include <string>

#include "shell/cef_objects/api_resource_handler.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"

namespace quorl_authoring_tool_shell::cef_objects {

class DirectoryResourceHandler : public ApiResourceHandler {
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

  Operation operation() const { return operation_; }

  // The listing answer of a folder: {"succeeded":true,"contents":[...]} with
  // nested "contents" when recursive, or {"succeeded":false,"contents":[]}
  // when any level fails or the whole listing takes longer than the budget.
  static std::string BuildListing(file_io::FileIOManagerBase* fileIOManager, const std::string& path,
                                  bool recursive);

 protected:
  ~DirectoryResourceHandler() override = default;

 private:
  // Copying, moving and deleting folders may take minutes.
  bool IsLongWork() const override { return operation_ == kCopy || operation_ == kMove || operation_ == kDelete; }
  int PerformOrValidate(int64_t* responseLength, std::string* mimeType);
  void RunOperation();

  Operation operation_ = kNone;
  std::string firstPath_;
  std::string secondPath_;
  bool overwrite_ = false;
  bool recursive_ = false;
  bool moveToTrash_ = true;
  bool asyncBody_ = false;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_DIRECTORY_RESOURCE_HANDLER_H_
