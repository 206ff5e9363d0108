// The shell's object for a browser: hands the framework its handlers and
// receives process messages from the page bridge.
#ifndef QUORL_SHELL_FRAMEWORK_CLIENT_H_
#define QUORL_SHELL_FRAMEWORK_CLIENT_H_

#include "shell/framework/browser.h"
#include "shell/framework/context_menu_handler.h"
#include "shell/framework/display_handler.h"
#include "shell/framework/drag_handler.h"
#include "shell/framework/life_span_handler.h"
#include "shell/framework/load_handler.h"
#include "shell/framework/process_message.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/render_handler.h"
#include "shell/framework/request_handler.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

// Each getter may return null (the framework's default behaviour then applies).
class Client : public virtual RefCounted {
 public:
  virtual RefPtr<ContextMenuHandler> GetContextMenuHandler() { return nullptr; }
  virtual RefPtr<DisplayHandler> GetDisplayHandler() { return nullptr; }
  virtual RefPtr<DragHandler> GetDragHandler() { return nullptr; }
  virtual RefPtr<LifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
  virtual RefPtr<LoadHandler> GetLoadHandler() { return nullptr; }
  virtual RefPtr<RenderHandler> GetRenderHandler() { return nullptr; }
  virtual RefPtr<RequestHandler> GetRequestHandler() { return nullptr; }

  // UI thread: a message sent by the page bridge (sourceProcess PID_RENDERER).
  // Return true when handled.
  virtual bool OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId sourceProcess,
                                        RefPtr<ProcessMessage> message) {
    return false;
  }
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_CLIENT_H_
