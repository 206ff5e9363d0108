// Page stack traces in the form the renderer log writes them.
#ifndef QUORL_SHELL_CEF_OBJECTS_JAVASCRIPT_STACK_H_
#define QUORL_SHELL_CEF_OBJECTS_JAVASCRIPT_STACK_H_

#include <vector>

#include "shell/core/utils.h"
#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/v8_context.h"

namespace quorl_authoring_tool_shell::cef_objects {

// The frames of |trace|, at most core::kMaxJavaScriptStackFrames; none for a
// null or invalid trace.
std::vector<core::JavaScriptStackFrame> ToJavaScriptStackFrames(
    const framework::RefPtr<framework::V8StackTrace>& trace);

// Logs the page's current stack (the call being handled on this thread) to the
// renderer log; nothing outside a call.
void LogCurrentJavaScriptStack();

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_JAVASCRIPT_STACK_H_
