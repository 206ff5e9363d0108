// The life of an automation script, and the object that hears about it (the
// automation manager) and supplies what a script needs from its session.
#ifndef QUORL_SHELL_AUTOMATION_SCRIPT_STATE_H_
#define QUORL_SHELL_AUTOMATION_SCRIPT_STATE_H_

#include <string>

namespace quorl_authoring_tool_shell::automation {

class AutomationScript;
class VariableStore;

// The values are shared with the toolbar (they select its buttons' states).
enum class ScriptState : int {
  Idle = 0,            // no script state (never reported by scripts)
  Created = 1,         // object constructed
  Parsing = 2,         // Parse started
  ParseFailed = 3,     // file unreadable or a line failed to parse
  Ready = 4,           // parsed, ready to play
  Playing = 5,         // pre-playback handshake done, commands running
  PlayingCommand = 6,  // a command is about to run (the message names it)
  Stopped = 7,         // stop was requested
  Succeeded = 8,       // all commands ran
  Failed = 9,          // a command failed or a handshake got no answer
};

// Told of every state change of the scripts it is given to, and asked for the
// session's settings. OnScriptState is called on the thread that changes the
// state: the parsing thread, or the script's own playback thread.
class ScriptStateListener {
 public:
  virtual ~ScriptStateListener() = default;

  // `message` is empty when the state carries no text.
  virtual void OnScriptState(ScriptState state, const std::string& message, AutomationScript* script) = 0;

  // Where subscripts are found ("Run" lines); empty: names stand as written.
  virtual std::string GetScriptsFolder() { return std::string(); }
  // 0 slow, 1 normal, 2 fast: the pause after each command.
  virtual int GetPlaybackSpeed() { return 1; }
  // Adds the session's read-only variables to a fresh store.
  virtual void AddSessionVariables(VariableStore* /*store*/) {}
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_SCRIPT_STATE_H_
