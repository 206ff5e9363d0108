// Answers /api/dialog by showing a native folder, open or save dialog on the UI
// thread and returning the chosen path or paths. For automated playback a
// next-dialog path can be set, which the request answers at once instead.
#ifndef QUORL_SHELL_CEF_OBJECTS_DIALOG_RESOURCE_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_DIALOG_RESOURCE_HANDLER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "shell/cef_objects/api_resource_handler.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"

namespace quorl_authoring_tool_shell::cef_objects {

class DialogResourceHandler : public ApiResourceHandler {
 public:
  enum Mode { kNoMode = 0, kDirectory = 1, kOpen = 2, kSaveAs = 3 };

  DialogResourceHandler(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                        core::PlatformUtilsBase* platformUtils);

  // The next dialog request answers this path without showing a dialog.
  void SetNextDialogPath(const std::string& path) { nextDialogPath_ = path; }

  bool ProcessRequest(framework::RefPtr<framework::Request> request,
                      framework::RefPtr<framework::Callback> callback) override;
  void GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                          std::string& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                    framework::RefPtr<framework::Callback> callback) override;

  Mode mode() const { return mode_; }
  const std::vector<file_io::FileType>& fileTypes() const { return fileTypes_; }

  // The file types of a {"file_types":[{"name":...,"extensions":[...]}]} text;
  // invalid entries are logged and skipped. Empty when none is valid.
  static std::vector<file_io::FileType> ParseFileTypes(const std::string& json);
  // The built-in types: open offers the common web file types, save-as the
  // initial path's extension (when it has one) and all files.
  static std::vector<file_io::FileType> DefaultFileTypes(Mode mode, const std::string& initialPath);

 protected:
  ~DialogResourceHandler() override = default;

 private:
  void RunDialog();

  Mode mode_ = kNoMode;
  std::string initialPath_;
  std::string dialogTitle_;
  bool allowMultiple_ = false;
  std::vector<file_io::FileType> fileTypes_;
  std::string nextDialogPath_;

  int status_ = 0;
  std::string mimeType_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_DIALOG_RESOURCE_HANDLER_H_
