// One automation script: parsed once (variables, subscripts, the command list),
// then played on a thread of its own, bracketed by the web application's
// "preAutomationScriptExecute" / "postAutomationScriptExecute" answers. Every
// state change is reported to the listener.
//
// The thread is joinable: whoever owns the script joins it (after the final
// state has been reported) before deleting it.
#ifndef QUORL_SHELL_AUTOMATION_AUTOMATION_SCRIPT_H_
#define QUORL_SHELL_AUTOMATION_AUTOMATION_SCRIPT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/automation/browser_action_base.h"
#include "shell/automation/script_command_base.h"
#include "shell/automation/script_state.h"
#include "shell/automation/variable_store.h"
#include "shell/core/synchronization.h"
#include "shell/core/thread.h"

namespace quorl_authoring_tool_shell::automation {

class AutomationScript : public core::Thread {
 public:
  static constexpr int kBrowserIdleTimeoutMs = 60000;
  static constexpr int kBrowserIdlePollMs = 5000;
  // Subscripts nested deeper than this are refused (each level is a file).
  static constexpr size_t kMaxSubscriptDepth = 64;

  // `listener` (may be null) hears every state change and supplies the
  // session's folder, speed and variables; it must outlive the script.
  AutomationScript(ClientRef client, ScriptStateListener* listener);
  ~AutomationScript() override;

  // Reads and parses the script file, appending its commands (and those of its
  // subscripts) to the command list. `variables` null: a fresh store with the
  // session variables is used for this file and its subscripts.
  virtual bool Parse(const std::string& path, VariableStore* variables);
  // Only in state Ready: focuses the main browser and starts playback.
  virtual bool Play();
  // Playback stops before the next command.
  void RequestStop();
  bool IsStopRequested();

  ScriptState GetState();
  // The top-level script file.
  const std::string& GetPath() const { return path_; }
  const std::vector<std::unique_ptr<ScriptCommandBase>>& commands() const { return commands_; }

 protected:
  // The playback.
  void Run() override;
  // Sleeps of the playback thread (idle polls and the pause after commands).
  virtual void Wait(int milliseconds);
  // The command of a factory keyword, or null for an unknown one.
  virtual std::unique_ptr<ScriptCommandBase> CreateCommand(const std::string& name);
  // Milliseconds of a monotonic clock.
  virtual uint64_t GetTickCount();
  void SetState(ScriptState state, const std::string& message);

  // Playback's idle wait, adjustable by tests.
  int idle_timeout_ms_ = kBrowserIdleTimeoutMs;
  int idle_poll_ms_ = kBrowserIdlePollMs;

 private:
  bool ReadScriptLines(const std::string& path, std::vector<std::string>* lines);
  bool ParseLine(const std::string& line, int lineNumber, VariableStore* variables);
  bool DefineVariable(const std::string& name, const std::string& arguments, VariableStore* variables);
  bool RunSubscript(const std::string& arguments, VariableStore* variables);
  bool SendHandshake(const char* name);
  std::string DisplayName(const ScriptCommandBase& command);

  ClientRef client_;
  ScriptStateListener* listener_;
  core::CriticalSection state_lock_;
  ScriptState state_ = ScriptState::Created;
  core::CriticalSection stop_lock_;
  bool stop_requested_ = false;
  std::string path_;
  std::vector<std::unique_ptr<ScriptCommandBase>> commands_;
  std::vector<std::string> parse_stack_;
  bool parse_failure_reported_ = false;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_AUTOMATION_SCRIPT_H_
