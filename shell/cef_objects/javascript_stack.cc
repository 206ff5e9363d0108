/*
 * Turns a framework V8 stack trace into core::JavaScriptStackFrame records and hands the current
 * thread's stack to core::LogJavaScriptStack; both paths share the cap at
 * core::kMaxJavaScriptStackFrames.
 */
#include "shell/cef_objects/javascript_stack.h"

namespace quorl_authoring_tool_shell::cef_objects {

std::vector<core::JavaScriptStackFrame> ToJavaScriptStackFrames(
    const framework::RefPtr<framework::V8StackTrace>& trace) {
  std::vector<core::JavaScriptStackFrame> frames;
  if (!trace || !trace->IsValid()) return frames;
  // The smaller count wins, so with a limit of 10 a trace of 40 frames gives only its first 10
  // records.
  const int count = std::min<int>(trace->GetFrameCount(),
                                  static_cast<int>(core::kMaxJavaScriptStackFrames));
  for (int i = 0; i < count; ++i) {
    core::JavaScriptStackFrame frame;
    framework::RefPtr<framework::V8StackFrame> source = trace->GetFrame(i);
    // A missing or invalid frame still yields a record, marked invalid, so later frames keep their
    // positions.
    if (!source || !source->IsValid()) {
      frame.valid = false;
    } else {
      frame.function = source->GetFunctionName();
      frame.script = source->GetScriptNameOrSourceURL();
      frame.line = source->GetLineNumber();
      frame.column = source->GetColumn();
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

void LogCurrentJavaScriptStack() {
  core::LogJavaScriptStack(ToJavaScriptStackFrames(
      framework::V8StackTrace::GetCurrent(static_cast<int>(core::kMaxJavaScriptStackFrames))));
}

}  // namespace quorl_authoring_tool_shell::cef_objects
