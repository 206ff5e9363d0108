/*
 * Builds, once, the table of every window.quorlShell method with the argument rule it accepts, and
 * looks methods up by name. Each rule gives a minimum count and the kind of each position;
 * positions past the minimum are optional, as with the transaction ids, and a call that does not
 * match raises kInvalidParametersException.
 */
#include "shell/cef_objects/shell_method_table.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

using K = framework::V8ArgumentKind;

// Every rule carries the same exception text, so the page sees one message for any bad call.
framework::V8ArgumentRule Rule(size_t minCount, std::vector<K> kinds) {
  framework::V8ArgumentRule rule;
  rule.min_count = minCount;
  rule.kinds = std::move(kinds);
  rule.exception = kInvalidParametersException;
  return rule;
}

std::vector<ShellMethodSignature> BuildTable() {
  // frame name, local path, optional transaction id
  const auto frameRequest = Rule(2, {K::kString, K::kString, K::kString});
  // frame name, optional transaction id
  const auto frameState = Rule(1, {K::kString, K::kString});
  // control or automation id, left, top, width, height, message id
  const auto lookupAnswer =
      Rule(6, {K::kString, K::kNumber, K::kNumber, K::kNumber, K::kNumber, K::kNumber});
  // A minimum of zero with no kinds: the methods that take no arguments.
  const auto none = Rule(0, {});
  return {
      {"setupRequestHandling", frameRequest},
      {"modifyRequestHandling", frameRequest},
      {"startRequestHandling", frameState},
      {"stopRequestHandling", frameState},
      {"removeRequestHandling", frameState},
      {"closeShell", none},
      {"acknowledgeCloseRequest", none},
      {"webAppHasLoaded", none},
      {"setShellCloseTimeout", Rule(1, {K::kInt})},
      {"requestDevToolsUrl", none},
      {"controlLookupCompleted", lookupAnswer},
      {"automationIdLookupCompleted", lookupAnswer},
      {"preAutomationScriptExecuteCompleted", Rule(1, {K::kNumber})},
      {"postAutomationScriptExecuteCompleted", Rule(1, {K::kNumber})},
      {"getWebAppPreference", Rule(1, {K::kNonEmptyString})},
      {"setWebAppPreference", Rule(2, {K::kNonEmptyString, K::kString})},
  };
}

}  // namespace

// The function-local static is built on the first call, which C++ makes thread-safe, and the
// returned reference stays valid for the rest of the program.
const std::vector<ShellMethodSignature>& ShellMethods() {
  static const std::vector<ShellMethodSignature> table = BuildTable();
  return table;
}

// Linear search in table order over the sixteen entries; the match is exact and case-sensitive, so
// "CloseShell" yields null.
const ShellMethodSignature* FindShellMethod(std::string_view name) {
  for (const ShellMethodSignature& method : ShellMethods()) {
    if (name == method.name) return &method;
  }
  return nullptr;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
