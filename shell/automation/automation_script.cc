/*
 * Parses an automation script file into a list of commands and plays them on the script's own
 * thread. Parse handles variable definitions and Run subscripts at parse time. Subscripts are
 * parsed in place through a stack of open paths, so their commands join this script's list. Run
 * waits for the browsers to go idle, sends a pre-execute handshake, runs each command with a
 * pause, and sends a post-execute handshake. Each state change goes to the listener, which for the
 * last state may retire and later delete the script.
 */
#include "shell/automation/automation_script.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "shell/automation/automation_log.h"
#include "shell/automation/command_factory.h"
#include "shell/automation/script_text.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/cef_objects/synchronous_ipc_message.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

constexpr char kRunCommand[] = "Run";
constexpr char kSetNumberCommand[] = "SetNumber";
constexpr char kSetStringCommand[] = "SetString";
constexpr char kPreScriptRequest[] = "preAutomationScriptExecute";
constexpr char kPostScriptRequest[] = "postAutomationScriptExecute";
// Lines longer than this are shortened in messages and log lines.
constexpr size_t kMaxQuotedLineLength = 4096;

// The line as messages quote it: a line of megabytes is cut (at a character
// boundary) rather than copied into every message.
std::string QuotedLine(const std::string& line) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character. The cut steps back over them, so the
  // text keeps whole characters and the lead byte at the cut is dropped.
  if (line.size() <= kMaxQuotedLineLength) return line;
  size_t cut = kMaxQuotedLineLength;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "...";
}

// Maps playback speed to a pause after each command in milliseconds: 0 gives 1000, 2 gives 100,
// and any other value gives 500.
int PauseAfterCommand(int playbackSpeed) {
  switch (playbackSpeed) {
    case 0: return 1000;
    case 2: return 100;
    default: return 500;
  }
}

// The length check keeps a lone '"' from counting as quoted.
bool IsQuoted(const std::string& text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

void TrimSpaces(std::string* text) { core::Trim(text, true, true, " "); }

}  // namespace

AutomationScript::AutomationScript(ClientRef client, ScriptStateListener* listener)
    : client_(std::move(client)), listener_(listener) {}

AutomationScript::~AutomationScript() = default;

ScriptState AutomationScript::GetState() {
  core::CriticalSectionHolder hold(state_lock_);
  return state_;
}

// The listener is called after the state lock is released, so the listener can read this script's
// state without blocking.
void AutomationScript::SetState(ScriptState state, const std::string& message) {
  {
    core::CriticalSectionHolder hold(state_lock_);
    state_ = state;
  }
  if (listener_) listener_->OnScriptState(state, message, this);
}

// Only checked between commands; a command that is already running finishes first.
void AutomationScript::RequestStop() {
  core::CriticalSectionHolder hold(stop_lock_);
  stop_requested_ = true;
}

bool AutomationScript::IsStopRequested() {
  core::CriticalSectionHolder hold(stop_lock_);
  return stop_requested_;
}

void AutomationScript::Wait(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Milliseconds on the steady clock, so elapsed-time differences are not affected by changes to the
// wall clock.
uint64_t AutomationScript::GetTickCount() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::unique_ptr<ScriptCommandBase> AutomationScript::CreateCommand(const std::string& name) {
  return CreateScriptCommand(name);
}

// ---- Parsing -------------------------------------------------------------------

bool AutomationScript::ReadScriptLines(const std::string& path, std::vector<std::string>* lines) {
  // A missing client, a missing or unreadable file and a zero-byte file all fail the same way.
  framework::RefPtr<file_io::FileIOManagerBase> files = client_ ? client_->GetFileIOManager() : nullptr;
  std::string bytes;
  if (!files || !files->FileExists(path) || !files->ReadFile(path, &bytes) || bytes.empty()) {
    AUTOMATION_LOG(ERROR) << "Unable to read script file: " << path;
    return false;
  }
  *lines = ScriptFileLines(bytes);
  // Content that splits into one empty line is accepted with only a warning.
  if (lines->size() == 1 && lines->front().empty()) AUTOMATION_LOG(WARNING) << "Script file " << path << " is empty";
  return true;
}

bool AutomationScript::Parse(const std::string& scriptPath, VariableStore* variables) {
  std::string path = scriptPath;
  core::ToPlatformSeparators(&path);
  // Only the top-level call sets path_; subscript parses leave it alone.
  if (path_.empty()) path_ = path;
  // The stack of open paths serves the recursion check in RunSubscript and gives each command the
  // file it came from.
  parse_stack_.push_back(path);
  AUTOMATION_LOG(INFO) << "Parsing script " << path;
  SetState(ScriptState::Parsing, std::string());

  std::vector<std::string> lines;
  if (!ReadScriptLines(path, &lines)) {
    parse_stack_.pop_back();
    SetState(ScriptState::ParseFailed, "Unable to read script file.");
    return false;
  }
  std::unique_ptr<VariableStore> ownStore;
  // Only the top-level parse creates its own store seeded with the session variables; subscripts
  // receive a store from RunSubscript.
  if (!variables) {
    ownStore = std::make_unique<VariableStore>();
    if (listener_) listener_->AddSessionVariables(ownStore.get());
    variables = ownStore.get();
  }
  // Line numbers start at 1, so 0 means no line failed.
  size_t failedLine = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!ParseLine(lines[i], static_cast<int>(i + 1), variables)) {
      failedLine = i + 1;
      break;
    }
  }
  parse_stack_.pop_back();
  if (failedLine == 0) {
    // A subscript that parses cleanly also reports Ready to the listener.
    SetState(ScriptState::Ready, std::string());
    AUTOMATION_LOG(INFO) << "Script file parsed and ready to play.";
    return true;
  }
  const std::string quoted = QuotedLine(lines[failedLine - 1]);
  // The innermost failure (a subscript's line) is the one shown.
  if (!parse_failure_reported_) {
    parse_failure_reported_ = true;
    SetState(ScriptState::ParseFailed,
             "Line " + std::to_string(failedLine) + " - \"" + quoted + "\" file=" + path);
  }
  AUTOMATION_LOG(ERROR) << "Script failed to parse at line " << failedLine << " - \"" << quoted << "\"";
  return false;
}

bool AutomationScript::ParseLine(const std::string& line, int lineNumber, VariableStore* variables) {
  std::string name;
  std::string arguments;
  switch (SplitCommandLine(line, &name, &arguments)) {
    case LineSplit::kBlank:
      return true;
    case LineSplit::kNoParentheses:
      AUTOMATION_LOG(INFO) << "Script command does not contain parenthesis around its arguments.";
      return false;
    case LineSplit::kEmptyName:
      AUTOMATION_LOG(INFO) << "Unknown command - ";
      return false;
    case LineSplit::kCommand:
      break;
  }
  // Run, SetNumber and SetString act during parsing and add no command. Without arguments they
  // fall through to the command lookup below.
  if (name == kRunCommand && !arguments.empty()) return RunSubscript(arguments, variables);
  if ((name == kSetNumberCommand || name == kSetStringCommand) && !arguments.empty())
    return DefineVariable(name, arguments, variables);

  std::unique_ptr<ScriptCommandBase> command = CreateCommand(name);
  if (!command) {
    AUTOMATION_LOG(INFO) << "Unknown command - " << QuotedLine(name);
    return false;
  }
  // The prefix is inserted before substitution, so it takes part in variable replacement too.
  if (name == kSelectToolCommand) arguments.insert(0, kSelectToolPrefix);
  // Variables are replaced at parse time, so a command holds its final parameter text.
  if (!variables->Substitute(&arguments) || !command->ParseParameters(arguments)) {
    AUTOMATION_LOG(INFO) << "Failed to parse command parameters";
    return false;
  }
  command->SetLineText(line);
  command->SetScriptPath(parse_stack_.back());
  command->SetLineNumber(lineNumber);
  commands_.push_back(std::move(command));
  return true;
}

// Needs exactly two pieces split at commas outside quotes. For example, SetString(name, "a,b")
// stores a,b under name's token.
bool AutomationScript::DefineVariable(const std::string& name, const std::string& arguments,
                                      VariableStore* variables) {
  std::vector<std::string> pieces;
  core::SplitOutsideQuotes(arguments, ',', &pieces);
  if (pieces.size() != 2) return false;
  std::string variable = pieces[0];
  std::string value = pieces[1];
  TrimSpaces(&variable);
  TrimSpaces(&value);
  if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
  if (variable.empty() || value.empty()) return false;
  const std::string token = VariableStore::MakeToken(variable);
  // The number is checked with ParseNumber but stored as its original text.
  if (name == kSetNumberCommand) {
    Variable parsed;
    if (!VariableStore::ParseNumber(value, &parsed)) {
      AUTOMATION_LOG(ERROR) << "Invalid number in automation variable. " << QuotedLine(value);
      return false;
    }
    return variables->SetNumber(token, value, false);
  }
  return variables->SetString(token, value, false);
}

// For example, Run("sub.txt", x, y=2, s="t") passes the caller's x unchanged, a number y of 2 and
// a string s of t. Every other variable the subscript sees comes from the session.
bool AutomationScript::RunSubscript(const std::string& arguments, VariableStore* variables) {
  std::vector<std::string> pieces;
  core::SplitOutsideQuotes(arguments, ',', &pieces);
  VariableStore subscriptVariables;
  if (listener_) listener_->AddSessionVariables(&subscriptVariables);
  for (size_t i = 1; i < pieces.size(); ++i) {
    std::vector<std::string> parts;
    core::Split(pieces[i], '=', &parts);
    for (std::string& part : parts) TrimSpaces(&part);
    if (parts.size() == 1) {
      // A variable of the caller handed over as it is.
      if (parts[0].empty() || !subscriptVariables.CopyFrom(*variables, VariableStore::MakeToken(parts[0])))
        return false;
      continue;
    }
    // A value that contains '=' splits into more than two parts and fails here.
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return false;
    const std::string token = VariableStore::MakeToken(parts[0]);
    if (IsQuoted(parts[1])) {
      if (!subscriptVariables.SetString(token, parts[1].substr(1, parts[1].size() - 2), false)) return false;
    } else if (!subscriptVariables.SetNumber(token, parts[1], false)) {
      AUTOMATION_LOG(ERROR) << "Invalid number in automation variable. " << QuotedLine(parts[1]);
      return false;
    }
  }
  std::string script = pieces.empty() ? std::string() : pieces[0];
  // The script name may use the caller's variables; its quotes are removed after substitution.
  if (!variables->Substitute(&script)) return false;
  core::Trim(&script, true, true, "\"");
  const std::string folder = listener_ ? listener_->GetScriptsFolder() : std::string();
  std::string path = folder.empty() ? script : folder + core::kPathSeparator + script;
  core::ToPlatformSeparators(&path);
  // The stack holds the paths in platform separators, and this path is converted the same way
  // before the lookup.
  if (std::find(parse_stack_.begin(), parse_stack_.end(), path) != parse_stack_.end()) {
    AUTOMATION_LOG(ERROR) << "Script " << path << " is executedrecursively";
    return false;
  }
  if (parse_stack_.size() >= kMaxSubscriptDepth) {
    AUTOMATION_LOG(ERROR) << "Script " << path << " is nested more than " << kMaxSubscriptDepth
                          << " subscripts deep";
    return false;
  }
  if (!Parse(path, &subscriptVariables)) {
    AUTOMATION_LOG(ERROR) << "Failed to parse subscript: " << path;
    return false;
  }
  return true;
}

// ---- Playback ------------------------------------------------------------------

bool AutomationScript::Play() {
  // A script can only be played from Ready, so a failed parse or a second Play returns false.
  if (GetState() != ScriptState::Ready) return false;
  if (client_) {
    if (framework::RefPtr<framework::Browser> browser = client_->GetMainBrowser()) {
      if (framework::RefPtr<framework::BrowserHost> host = browser->GetHost()) host->SetFocus(true);
    }
  }
  return Start();
}

// Waits only when the send succeeded. The pending message is removed in every case, and only a
// received response counts as success.
bool AutomationScript::SendHandshake(const char* name) {
  if (!client_) return false;
  framework::RefPtr<framework::ProcessMessage> request = client_->CreateProcessMessage(name);
  if (!request) return false;
  cef_objects::SynchronousIPCMessage message(request);
  if (client_->SendSynchronousMessage(&message)) message.Wait();
  client_->RemovePendingSynchronousMessage(&message);
  return message.GetResponse() != nullptr;
}

std::string AutomationScript::DisplayName(const ScriptCommandBase& command) {
  std::string name = command.GetScriptPath();
  const std::string folder = listener_ ? listener_->GetScriptsFolder() : std::string();
  if (!folder.empty()) core::ReplaceAll(&name, folder, "");
  if (!name.empty() && name.front() == core::kPathSeparator) name.erase(0, 1);
  return name + " - line " + std::to_string(command.GetLineNumber());
}

void AutomationScript::Run() {
  AUTOMATION_LOG(INFO) << "Script waiting for browsers to become idle";
  const uint64_t waitStart = GetTickCount();
  // An idle timeout of 0 or less skips the wait altogether. Otherwise the client is polled until
  // it is idle or the timeout has passed, and playback goes on either way.
  while (idle_timeout_ms_ > 0) {
    if (client_ && client_->IsIdle()) break;
    if (GetTickCount() - waitStart > static_cast<uint64_t>(idle_timeout_ms_)) {
      AUTOMATION_LOG(WARNING) << "Script timed out waiting for browsers to become idle. Proceeding with playback.";
      break;
    }
    Wait(idle_poll_ms_);
  }

  AUTOMATION_LOG(INFO) << "Running script";
  // If this handshake fails, the script fails before Playing and no post-execute handshake is
  // sent.
  if (!SendHandshake(kPreScriptRequest)) {
    AUTOMATION_LOG(ERROR) << "Pre-Script Execute response not received from the web app.";
    SetState(ScriptState::Failed, "Pre-Execute response not received from web app.");
    return;
  }
  SetState(ScriptState::Playing, std::string());
  const int pause = PauseAfterCommand(listener_ ? listener_->GetPlaybackSpeed() : 1);

  bool succeeded = true;
  bool stopped = false;
  std::string failure;
  for (const std::unique_ptr<ScriptCommandBase>& command : commands_) {
    // A stop requested after the last command has started is not seen here, and the script can
    // still end as Succeeded.
    if (IsStopRequested()) {
      stopped = true;
      succeeded = false;
      break;
    }
    SetState(ScriptState::PlayingCommand, DisplayName(*command));
    if (command->Run(client_)) {
      Wait(pause);
      continue;
    }
    succeeded = false;
    const std::string quoted = QuotedLine(command->GetLineText());
    failure += "Line " + std::to_string(command->GetLineNumber()) + " - \"" + quoted +
               "\" file=" + command->GetScriptPath();
    AUTOMATION_LOG(ERROR) << "Script " << path_ << " failed to execute at line " << command->GetLineNumber()
                          << " - " << quoted;
    break;
  }

  // Sent after the loop even when a command failed or a stop ended it.
  if (!SendHandshake(kPostScriptRequest)) {
    failure += "Post-Execute response not received from web app.";
    AUTOMATION_LOG(ERROR) << "Post-Script Execute response not received from the web app.";
    succeeded = false;
  }
  // The log line first: once the final state is reported the owner may join
  // and delete this script.
  if (succeeded) {
    AUTOMATION_LOG(INFO) << "Script " << path_ << " succeeded";
    SetState(ScriptState::Succeeded, std::string());
  } else if (stopped) {
    AUTOMATION_LOG(INFO) << "Script " << path_ << " stopped";
    SetState(ScriptState::Stopped, std::string());
  } else {
    AUTOMATION_LOG(INFO) << "Script " << path_ << " failed";
    SetState(ScriptState::Failed, failure);
  }
}

}  // namespace quorl_authoring_tool_shell::automation
