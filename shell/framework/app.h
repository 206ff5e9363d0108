// The application object given to ExecuteProcess and Initialize: adds
// switches to the browser's command line and supplies the page-bridge side
// (render-process handler).
#ifndef QUORL_SHELL_FRAMEWORK_APP_H_
#define QUORL_SHELL_FRAMEWORK_APP_H_

#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/command_line.h"
#include "shell/framework/frame.h"
#include "shell/framework/process_message.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/types.h"
#include "shell/framework/v8_context.h"

namespace quorl_authoring_tool_shell::framework {

// The page-bridge side. Every call happens on the renderer thread (TID_RENDERER).
class RenderProcessHandler : public virtual RefCounted {
 public:
  // Once, when the page-bridge side starts (during Initialize).
  virtual void OnRenderThreadCreated() {}
  virtual void OnWebKitInitialized() {}
  // A context for a frame's document: what the handler puts on
  // context->GetGlobal() becomes part of every main-frame document (see
  // v8_context.h). Called once with a describing context for the main frame.
  virtual void OnContextCreated(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                RefPtr<V8Context> context) {}
  virtual void OnContextReleased(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                 RefPtr<V8Context> context) {}
  // An exception no script of the main frame caught.
  virtual void OnUncaughtException(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                   RefPtr<V8Context> context, RefPtr<V8Exception> exception,
                                   RefPtr<V8StackTrace> stackTrace) {}
  // A message the browser side sent with SendProcessMessage(PID_RENDERER, ...).
  virtual bool OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId sourceProcess,
                                        RefPtr<ProcessMessage> message) {
    return false;
  }
};

class App : public virtual RefCounted {
 public:
  // Before the browser starts. processType is "" for the browser process.
  virtual void OnBeforeCommandLineProcessing(const std::string& processType,
                                             RefPtr<CommandLine> commandLine) {}
  virtual RefPtr<RenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_APP_H_
