// One frame of a browser's page. Frame state (identifier, name, URL, parent)
// is kept locally by the layer, so these calls never wait on the browser.
// Callable from any thread.
#ifndef QUORL_SHELL_FRAMEWORK_FRAME_H_
#define QUORL_SHELL_FRAMEWORK_FRAME_H_

#include <cstdint>
#include <string>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::framework {

class Browser;

class Frame : public virtual RefCounted {
 public:
  // False once the frame is gone from its page.
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  // The frame's name attribute ("" for the main frame and unnamed frames).
  virtual std::string GetName() = 0;
  // Unique within the run; stays the frame's through its navigations.
  virtual int64_t GetIdentifier() = 0;
  // Null for the main frame.
  virtual RefPtr<Frame> GetParent() = 0;
  // The URL of the frame's current document.
  virtual std::string GetURL() = 0;
  virtual RefPtr<Browser> GetBrowser() = 0;

  virtual void LoadURL(const std::string& url) = 0;
  // Shows html as the frame's document, with url as its address (relative
  // references resolve against it).
  virtual void LoadString(const std::string& html, const std::string& url) = 0;
  // Runs the script in the frame's current document without waiting for it;
  // scriptUrl and startLine name the script in error messages and stacks.
  virtual void ExecuteJavaScript(const std::string& code, const std::string& scriptUrl,
                                 int startLine) = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_FRAME_H_
