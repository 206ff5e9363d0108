// Script contexts, stack traces and exceptions for the page bridge.
//
// How the page bridge uses them: at start the layer creates a describing
// context (a fresh global object) and calls the application's
// RenderProcessHandler::OnContextCreated with it. What the application puts
// on the global object (objects, values, functions made with V8Value) is the
// description from which the layer builds the script that defines the same
// objects in every main-frame document. When the page calls one of the
// functions, the layer enters a context for that document (V8ContextScope) on
// the renderer thread and calls the function's V8Handler; inside the call
// V8Context::GetCurrentContext() and V8StackTrace::GetCurrent() describe the
// calling document and the page's stack.
#ifndef QUORL_SHELL_FRAMEWORK_V8_CONTEXT_H_
#define QUORL_SHELL_FRAMEWORK_V8_CONTEXT_H_

#include <string>
#include <vector>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/v8_value.h"

namespace quorl_authoring_tool_shell::framework {

class V8StackFrame : public virtual RefCounted {
 public:
  static RefPtr<V8StackFrame> Create(const std::string& functionName, const std::string& scriptName,
                                     int lineNumber, int column);
  bool IsValid() const { return true; }
  std::string GetScriptName() const { return scriptName_; }
  std::string GetScriptNameOrSourceURL() const { return scriptName_; }
  std::string GetFunctionName() const { return functionName_; }
  int GetLineNumber() const { return lineNumber_; }
  int GetColumn() const { return column_; }

 private:
  V8StackFrame() = default;
  std::string functionName_;
  std::string scriptName_;
  int lineNumber_ = 0;
  int column_ = 0;
};

class V8StackTrace : public virtual RefCounted {
 public:
  static RefPtr<V8StackTrace> Create(std::vector<RefPtr<V8StackFrame>> frames);
  // The page's stack of the call being handled on this thread, at most
  // frameLimit frames; null outside a call.
  static RefPtr<V8StackTrace> GetCurrent(int frameLimit);

  bool IsValid() const { return true; }
  int GetFrameCount() const { return static_cast<int>(frames_.size()); }
  RefPtr<V8StackFrame> GetFrame(int index) const;

 private:
  V8StackTrace() = default;
  std::vector<RefPtr<V8StackFrame>> frames_;
};

class V8Exception : public virtual RefCounted {
 public:
  static RefPtr<V8Exception> Create(const std::string& message, const std::string& scriptResourceName,
                                    int lineNumber, int startColumn);
  std::string GetMessage() const { return message_; }
  std::string GetScriptResourceName() const { return scriptResourceName_; }
  int GetLineNumber() const { return lineNumber_; }
  int GetStartColumn() const { return startColumn_; }

 private:
  V8Exception() = default;
  std::string message_;
  std::string scriptResourceName_;
  int lineNumber_ = 0;
  int startColumn_ = 0;
};

class V8Context : public virtual RefCounted {
 public:
  // A context of the frame's current document with a fresh global object.
  static RefPtr<V8Context> Create(RefPtr<Browser> browser, RefPtr<Frame> frame);
  // The context entered on this thread (innermost V8ContextScope), or null.
  static RefPtr<V8Context> GetCurrentContext();
  static bool InContext() { return static_cast<bool>(GetCurrentContext()); }

  bool IsValid() const { return true; }
  RefPtr<Browser> GetBrowser() const { return browser_; }
  RefPtr<Frame> GetFrame() const { return frame_; }
  RefPtr<V8Value> GetGlobal() const { return global_; }
  bool IsSame(const RefPtr<V8Context>& that) const { return that.get() == this; }

 private:
  V8Context() = default;
  RefPtr<Browser> browser_;
  RefPtr<Frame> frame_;
  RefPtr<V8Value> global_;
};

// Enters a context on the current thread for the scope's lifetime, with the
// page's stack for V8StackTrace::GetCurrent. Scopes nest.
class V8ContextScope {
 public:
  V8ContextScope(RefPtr<V8Context> context, RefPtr<V8StackTrace> stack);
  ~V8ContextScope();
  V8ContextScope(const V8ContextScope&) = delete;
  V8ContextScope& operator=(const V8ContextScope&) = delete;

 private:
  RefPtr<V8Context> context_;
  RefPtr<V8StackTrace> stack_;
  V8Context* previousContext_;      // held by the enclosing scope
  V8StackTrace* previousStack_;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_V8_CONTEXT_H_
