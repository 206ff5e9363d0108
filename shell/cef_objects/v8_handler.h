// The handler behind every method of window.quorlShell: checks where a call
// comes from and what it passes, turns it into a process message to the
// browser side and returns true, or refuses it with a script exception.
// Answers never come back as return values; they arrive later as DOM events.
#ifndef QUORL_SHELL_CEF_OBJECTS_V8_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_V8_HANDLER_H_

#include <optional>
#include <string>

#include "shell/framework/process_message.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/v8_context.h"
#include "shell/framework/v8_value.h"

namespace quorl_authoring_tool_shell::cef_objects {

inline constexpr char kUnknownFrameError[] =
    "V8 Handler Execute method called from an unknown frame";
inline constexpr char kUnknownMethodException[] =
    "V8 Handler Execute method called with unknown method";

class QuorlShellV8Handler : public framework::V8Handler {
 public:
  // Always true (the call is handled); |retval| is true when the message was
  // sent, false with |exception| set when the call was refused.
  bool Execute(const std::string& name, framework::RefPtr<framework::V8Value> object,
               const framework::V8ValueList& arguments,
               framework::RefPtr<framework::V8Value>& retval, std::string& exception) override;

  // The argument rule of one of the sixteen methods, so that the page refuses
  // bad calls synchronously.
  std::optional<framework::V8ArgumentRule> GetArgumentRule(const std::string& name) override;

  // Platform seams that tests replace.
  virtual framework::RefPtr<framework::ProcessMessage> CreateProcessMessage(const std::string& name);
  virtual framework::RefPtr<framework::V8Context> GetCurrentContext();
  virtual framework::RefPtr<framework::V8Value> CreateBool(bool value);
  // Logs the page's current stack, at most 20 frames, to the renderer log.
  virtual void LogStackTrace();

 private:
  void Refuse(const std::string& logText, const std::string& exceptionText,
              framework::RefPtr<framework::V8Value>& retval, std::string& exception);
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_V8_HANDLER_H_
