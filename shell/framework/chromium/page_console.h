// Console messages and uncaught exceptions of pages: both reach the client's
// display handler; exceptions of every frame also reach the application's
// render-process handler with their frame and stack.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_CONSOLE_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_CONSOLE_H_

#include <json/json.h>

#include <string>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class PageConsole {
 public:
  explicit PageConsole(const InstanceContext& context) : context_(context) {}

  void RegisterHandlers();

 private:
  void OnConsoleApiCalled(const std::string& session, const Json::Value& params);
  void OnExceptionThrown(const std::string& session, const Json::Value& params);

  const InstanceContext& context_;
};

// The text of a console call's arguments, space-separated.
std::string ConsoleText(const Json::Value& args);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_CONSOLE_H_
