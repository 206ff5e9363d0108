/*
 * Builds the reference-counted records for script contexts, stack frames, stack traces and
 * exceptions, and tracks which context and stack are entered on each thread. V8ContextScope saves
 * the thread's current pointers when built, installs its own, and puts the saved ones back when
 * destroyed, so nested scopes unwind like a stack. GetCurrentContext and V8StackTrace::GetCurrent
 * read those thread-local pointers, so they see something only while a scope is alive on the
 * calling thread.
 */
#include "shell/framework/v8_context.h"

#include <algorithm>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

// Raw pointers: the scope that installed them holds the references, so they stay valid only for
// that scope's lifetime.
thread_local V8Context* tlsContext = nullptr;
thread_local V8StackTrace* tlsStack = nullptr;

}  // namespace

RefPtr<V8StackFrame> V8StackFrame::Create(const std::string& functionName, const std::string& scriptName,
                                          int lineNumber, int column) {
  RefPtr<V8StackFrame> frame(new V8StackFrame);
  frame->functionName_ = functionName;
  frame->scriptName_ = scriptName;
  frame->lineNumber_ = lineNumber;
  frame->column_ = column;
  return frame;
}

RefPtr<V8StackTrace> V8StackTrace::Create(std::vector<RefPtr<V8StackFrame>> frames) {
  RefPtr<V8StackTrace> trace(new V8StackTrace);
  trace->frames_ = std::move(frames);
  return trace;
}

RefPtr<V8StackTrace> V8StackTrace::GetCurrent(int frameLimit) {
  if (!tlsStack || frameLimit <= 0) return nullptr;
  // Works on a copy so trimming leaves the scope's trace intact; five frames with frameLimit 3
  // return the first three.
  std::vector<RefPtr<V8StackFrame>> frames = tlsStack->frames_;
  if (frames.size() > static_cast<size_t>(frameLimit)) frames.resize(static_cast<size_t>(frameLimit));
  return Create(std::move(frames));
}

RefPtr<V8StackFrame> V8StackTrace::GetFrame(int index) const {
  // Negative or too-large indexes give null.
  if (index < 0 || static_cast<size_t>(index) >= frames_.size()) return nullptr;
  return frames_[static_cast<size_t>(index)];
}

RefPtr<V8Exception> V8Exception::Create(const std::string& message, const std::string& scriptResourceName,
                                        int lineNumber, int startColumn) {
  RefPtr<V8Exception> exception(new V8Exception);
  exception->message_ = message;
  exception->scriptResourceName_ = scriptResourceName;
  exception->lineNumber_ = lineNumber;
  exception->startColumn_ = startColumn;
  return exception;
}

RefPtr<V8Context> V8Context::Create(RefPtr<Browser> browser, RefPtr<Frame> frame) {
  RefPtr<V8Context> context(new V8Context);
  context->browser_ = std::move(browser);
  context->frame_ = std::move(frame);
  context->global_ = V8Value::CreateObject();
  return context;
}

// Null outside any scope, which makes InContext false there.
RefPtr<V8Context> V8Context::GetCurrentContext() { return RefPtr<V8Context>(tlsContext); }

V8ContextScope::V8ContextScope(RefPtr<V8Context> context, RefPtr<V8StackTrace> stack)
    : context_(std::move(context)), stack_(std::move(stack)), previousContext_(tlsContext),
      previousStack_(tlsStack) {
  tlsContext = context_.get();
  tlsStack = stack_.get();
}

V8ContextScope::~V8ContextScope() {
  tlsContext = previousContext_;
  tlsStack = previousStack_;
}

}  // namespace quorl_authoring_tool_shell::framework
