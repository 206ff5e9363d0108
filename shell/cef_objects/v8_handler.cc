/*
 * Checks and forwards calls of the page's shell methods. Execute runs its checks in order: the
 * context must belong to a browser's main frame, the name must be in the shell method table, no
 * argument may be null and the arguments must match the method's rule. It then copies the
 * arguments into a process message of the same name and sends it to the browser process. Every
 * refusal goes through Refuse, and the virtual methods wrap the framework's static calls so that
 * tests can replace them.
 */
#include "shell/cef_objects/v8_handler.h"

#include "shell/cef_objects/javascript_stack.h"
#include "shell/cef_objects/shell_method_table.h"
#include "shell/core/logging.h"
#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

// Fills |list| from the accepted |arguments| as |rule| types them: strings
// stay strings, numbers become ints truncated toward zero, and optional
// arguments that were left out are sent as empty strings.
void FillArguments(const framework::V8ArgumentRule& rule, const framework::V8ValueList& arguments,
                   framework::ListValue& list) {
  // Walks the rule's kinds, not the passed arguments, so the message has one slot for each
  // declared parameter.
  for (size_t i = 0; i < rule.kinds.size(); ++i) {
    const bool given = i < arguments.size();
    switch (rule.kinds[i]) {
      case framework::V8ArgumentKind::kString:
      case framework::V8ArgumentKind::kNonEmptyString:
        list.SetString(i, given ? arguments[i]->GetStringValue() : std::string());
        break;
      case framework::V8ArgumentKind::kInt:
      case framework::V8ArgumentKind::kNumber:
        // Number kinds that were left out are sent as 0, not as an empty string.
        list.SetInt(i, given ? arguments[i]->GetIntValue() : 0);
        break;
    }
  }
}

}  // namespace

bool QuorlShellV8Handler::Execute(const std::string& name,
                                  framework::RefPtr<framework::V8Value> object,
                                  const framework::V8ValueList& arguments,
                                  framework::RefPtr<framework::V8Value>& retval,
                                  std::string& exception) {
  QLOG_RENDERER(INFO) << "V8 Execute called with method=" << name;

  framework::RefPtr<framework::V8Context> context = GetCurrentContext();
  framework::RefPtr<framework::Browser> browser = context ? context->GetBrowser() : nullptr;
  framework::RefPtr<framework::Frame> frame = context ? context->GetFrame() : nullptr;
  // Calls from a subframe, or with no current context, get the same refusal as an unknown frame.
  if (!browser || !frame || !frame->IsMain()) {
    // The same text serves as the log line and as the exception.
    Refuse(kUnknownFrameError, kUnknownFrameError, retval, exception);
    return true;
  }

  const ShellMethodSignature* method = FindShellMethod(name);
  if (!method) {
    Refuse("V8 Handler Execute() called with unknown method \"" + name + "\"",
           kUnknownMethodException, retval, exception);
    return true;
  }

  for (const framework::RefPtr<framework::V8Value>& argument : arguments) {
    // Null values are refused before the rule is applied to the list.
    if (!argument) {
      Refuse("V8 Handler Execute() called with invalid parameters", kInvalidParametersException,
             retval, exception);
      return true;
    }
  }
  if (!framework::ArgumentsMatchRule(method->rule, arguments)) {
    Refuse("V8 Handler Execute() called with invalid parameters", kInvalidParametersException,
           retval, exception);
    return true;
  }

  framework::RefPtr<framework::ProcessMessage> message = CreateProcessMessage(name);
  // A message that cannot be created returns false to the page, with no exception and no log line.
  if (!message) {
    retval = CreateBool(false);
    return true;
  }
  FillArguments(method->rule, arguments, *message->GetArgumentList());

  // The renderer side goes away with the browser, so its log is closed before
  // the browser is asked to close.
  if (name == "closeShell") core::ShutdownRendererLogging();

  // The page gets the result of sending, not any answer from the browser side.
  retval = CreateBool(browser->SendProcessMessage(framework::PID_BROWSER, message));
  return true;
}

std::optional<framework::V8ArgumentRule> QuorlShellV8Handler::GetArgumentRule(
    const std::string& name) {
  // Uses the same table as Execute, so the rule the page applies and the one Execute checks agree.
  const ShellMethodSignature* method = FindShellMethod(name);
  if (!method) return std::nullopt;
  return method->rule;
}

framework::RefPtr<framework::ProcessMessage> QuorlShellV8Handler::CreateProcessMessage(
    const std::string& name) {
  return framework::ProcessMessage::Create(name);
}

framework::RefPtr<framework::V8Context> QuorlShellV8Handler::GetCurrentContext() {
  return framework::V8Context::GetCurrentContext();
}

framework::RefPtr<framework::V8Value> QuorlShellV8Handler::CreateBool(bool value) {
  return framework::V8Value::CreateBool(value);
}

void QuorlShellV8Handler::LogStackTrace() { LogCurrentJavaScriptStack(); }

void QuorlShellV8Handler::Refuse(const std::string& logText, const std::string& exceptionText,
                                 framework::RefPtr<framework::V8Value>& retval,
                                 std::string& exception) {
  // Order: log line, exception text, page stack, then false as the return value.
  QLOG_RENDERER(ERROR) << logText;
  exception = exceptionText;
  LogStackTrace();
  retval = CreateBool(false);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
