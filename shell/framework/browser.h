// A browser: one page (with its frames) in a window or off screen.
// Callable from any thread; calls that act on the page return at once.
#ifndef QUORL_SHELL_FRAMEWORK_BROWSER_H_
#define QUORL_SHELL_FRAMEWORK_BROWSER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/framework/frame.h"
#include "shell/framework/process_message.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

class BrowserHost;

class Browser : public virtual RefCounted {
 public:
  virtual RefPtr<BrowserHost> GetHost() = 0;
  // Unique within the run, starting at 1.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(RefPtr<Browser> that) = 0;
  // Opened by a page (window.open, target=_blank) or the developer tools.
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;
  virtual bool IsLoading() = 0;

  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;

  virtual RefPtr<Frame> GetMainFrame() = 0;
  virtual RefPtr<Frame> GetFocusedFrame() = 0;
  // Null when no frame of the page has that identifier or name.
  virtual RefPtr<Frame> GetFrame(int64_t identifier) = 0;
  virtual RefPtr<Frame> GetFrame(const std::string& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual std::vector<int64_t> GetFrameIdentifiers() = 0;
  virtual std::vector<std::string> GetFrameNames() = 0;

  // To PID_RENDERER: reaches the application's RenderProcessHandler (renderer
  // thread). To PID_BROWSER (sent from the page bridge): reaches the client's
  // OnProcessMessageReceived on the UI thread. False for an invalid message
  // or a closed browser.
  virtual bool SendProcessMessage(ProcessId targetProcess, RefPtr<ProcessMessage> message) = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_BROWSER_H_
