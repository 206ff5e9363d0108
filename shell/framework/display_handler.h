// What a browser shows: address, title, status and console output.
// Called on the UI thread.
#ifndef QUORL_SHELL_FRAMEWORK_DISPLAY_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_DISPLAY_HANDLER_H_

#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

class DisplayHandler : public virtual RefCounted {
 public:
  virtual void OnAddressChange(RefPtr<Browser> browser, RefPtr<Frame> frame, const std::string& url) {}
  virtual void OnTitleChange(RefPtr<Browser> browser, const std::string& title) {}
  virtual bool OnTooltip(RefPtr<Browser> browser, std::string& text) { return false; }
  virtual void OnStatusMessage(RefPtr<Browser> browser, const std::string& value) {}
  // A console message of the page; return true to keep it out of the
  // framework's own log.
  virtual bool OnConsoleMessage(RefPtr<Browser> browser, const std::string& message,
                                const std::string& source, int line) {
    return false;
  }
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_DISPLAY_HANDLER_H_
