// The page bridge: window objects the application describes become a script
// that runs at the start of every main-frame document, and calls of their
// functions come back through a protocol binding the page cannot reach.
//
// The script takes the binding function and deletes it from the window before
// any page script runs (in every frame), and defines the objects only in the
// top frame. Each function stub checks its arguments against the table the
// application's handler owns (exported into the script as data) and throws the
// handler's exception synchronously when they are refused; the call (with the
// page's stack for a refused one) is sent through the binding either way, so
// the handler still sees it, re-checks it and logs it.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_BRIDGE_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_BRIDGE_H_

#include <map>
#include <memory>
#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/v8_context.h"
#include "shell/framework/v8_value.h"

namespace quorl_authoring_tool_shell::framework::chromium {

struct BridgeFunction {
  RefPtr<V8Handler> handler;
  std::string name;           // the name the handler was created with
  RefPtr<V8Value> receiver;   // the object the function is a property of
};

class BridgeScript {
 public:
  // Builds the script from the describing context's global object.
  // |suppress_context_menu| adds a listener that keeps the page's context menu shut.
  static std::shared_ptr<const BridgeScript> Build(const RefPtr<V8Value>& global,
                                                   bool suppress_context_menu);

  const std::string& source() const { return source_; }
  const std::string& binding_name() const { return binding_name_; }
  // By the property path ("quorlShell.webAppHasLoaded"); null when unknown.
  const BridgeFunction* Find(const std::string& path) const;

 private:
  std::string source_;
  std::string binding_name_;
  std::map<std::string, BridgeFunction> functions_;
  friend class BridgeScriptBuilder;
};

// One call of a bridge function as the binding delivers it.
struct BridgeCall {
  std::string path;
  V8ValueList arguments;
  bool refused_in_page = false;
  RefPtr<V8StackTrace> stack;  // the page's stack for refused calls
};

// False for a payload that is not a call the script makes.
bool ParseBridgeCall(const std::string& payload, BridgeCall* call);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PAGE_BRIDGE_H_
