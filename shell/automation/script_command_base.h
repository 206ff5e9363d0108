// One command of a script line: its argument parser builds browser actions (or
// keeps paths); Run executes them in order against the main browser.
#ifndef QUORL_SHELL_AUTOMATION_SCRIPT_COMMAND_BASE_H_
#define QUORL_SHELL_AUTOMATION_SCRIPT_COMMAND_BASE_H_

#include <memory>
#include <string>
#include <vector>

#include "shell/automation/browser_action_base.h"

namespace quorl_authoring_tool_shell::automation {

class ScriptCommandBase {
 public:
  ScriptCommandBase() = default;
  virtual ~ScriptCommandBase() = default;
  ScriptCommandBase(const ScriptCommandBase&) = delete;
  ScriptCommandBase& operator=(const ScriptCommandBase&) = delete;

  // Parses the argument text (variables already substituted); false when it
  // does not follow the command's grammar.
  virtual bool ParseParameters(const std::string& text) = 0;
  // Executes the actions in order; the first failing (or missing) action ends
  // the run with failure. A command without actions or without a client fails.
  virtual bool Run(ClientRef client);

  void AddAction(std::unique_ptr<BrowserActionBase> action) { actions_.push_back(std::move(action)); }
  const std::vector<std::unique_ptr<BrowserActionBase>>& actions() const { return actions_; }

  int GetLineNumber() const { return line_number_; }
  void SetLineNumber(int lineNumber) { line_number_ = lineNumber; }
  const std::string& GetScriptPath() const { return script_path_; }
  void SetScriptPath(const std::string& path) { script_path_ = path; }
  const std::string& GetLineText() const { return line_text_; }
  void SetLineText(const std::string& text) { line_text_ = text; }

 protected:
  std::vector<std::unique_ptr<BrowserActionBase>> actions_;

 private:
  int line_number_ = -1;
  std::string script_path_;
  std::string line_text_;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCRIPT_COMMAND_BASE_H_
