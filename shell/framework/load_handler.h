// Progress of page loads. Called on the UI thread.
#ifndef QUORL_SHELL_FRAMEWORK_LOAD_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_LOAD_HANDLER_H_

#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

class LoadHandler : public virtual RefCounted {
 public:
  virtual void OnLoadingStateChange(RefPtr<Browser> browser, bool isLoading, bool canGoBack,
                                    bool canGoForward) {}
  // A frame's new document started loading (after the navigation was allowed).
  virtual void OnLoadStart(RefPtr<Browser> browser, RefPtr<Frame> frame) {}
  // The frame's document finished loading; httpStatusCode of its main
  // resource (200 for documents that had none, such as loaded strings).
  virtual void OnLoadEnd(RefPtr<Browser> browser, RefPtr<Frame> frame, int httpStatusCode) {}
  // The frame's navigation failed (errorCode is a network error code).
  virtual void OnLoadError(RefPtr<Browser> browser, RefPtr<Frame> frame, ErrorCode errorCode,
                           const std::string& errorText, const std::string& failedUrl) {}
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_LOAD_HANDLER_H_
