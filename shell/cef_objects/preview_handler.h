// Answers /api/browser: "list" names the installed preview browsers, "open"
// opens a URL (usually the file URL of a saved document) in a named browser
// or with the desktop's default handler. Both run in GetResponseHeaders.
#ifndef QUORL_SHELL_CEF_OBJECTS_PREVIEW_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_PREVIEW_HANDLER_H_

#include <cstdint>
#include <string>

#include "shell/cef_objects/api_resource_handler.h"
#include "shell/cef_objects/preview_manager_base.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"

namespace quorl_authoring_tool_shell::cef_objects {

class PreviewHandler : public ApiResourceHandler {
 public:
  enum Operation { kNone = 0, kList = 1, kOpen = 2 };

  PreviewHandler(PreviewManagerBase* previewManager, framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                 core::PlatformUtilsBase* platformUtils);

  bool ProcessRequest(framework::RefPtr<framework::Request> request,
                      framework::RefPtr<framework::Callback> callback) override;
  void GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                          std::string& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                    framework::RefPtr<framework::Callback> callback) override;

 protected:
  ~PreviewHandler() override = default;

 private:
  int List();
  int Open();

  PreviewManagerBase* previewManager_;

  Operation operation_ = kNone;
  std::string url_;
  std::string browserName_;
  bool useDefaultApp_ = false;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_PREVIEW_HANDLER_H_
