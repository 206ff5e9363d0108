/*
 * Runs automation playback sessions and recording for the shell, and writes a JUnit report for
 * each session. LoadScripts opens a session, parses each script and queues it with a "Not run"
 * report entry. PlayScripts starts the front script's thread. OnScriptState then turns each state
 * into a report entry, a toolbar update and, from the finished script's thread, the start of the
 * next script. Four locks guard separate state: the script queue, retired scripts, the toolbar and
 * the mode, with the settings, session and command-line flags sharing one. Entering kIdle through
 * SetMode ends the session, and after a command-line run it also closes the browser.
 */
#include "shell/automation/automation_manager.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "shell/automation/screen_capture_factory.h"
#include "shell/automation/script_list.h"
#include "shell/automation/session_time.h"
#include "shell/core/logging.h"
#include "shell/core/utils.h"
#include "shell/framework/browser.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::automation {

namespace {

// This file's own logging macro, with the same "Automation: " prefix as the shared header.
#define AUTOMATION_LOG(severity) QLOG(severity) << core::kAutomationLogPrefix

using Outcome = ScriptResult::Outcome;
using Clock = std::chrono::steady_clock;

// Pause before the first script of a session plays.
constexpr int kPlayDelayMs = 1000;
// A session folder that exists already (two sessions in one second) gets a
// number; this many are tried.
constexpr int kMaxSessionFolderSuffix = 1000;

// Used as the message of an entry that is queued but not yet played, and again when a script is
// dropped unplayed.
constexpr char kNotRunText[] = "Not run";

// strftime returns 0 when the text does not fit; the 19 characters of this format fit easily in 32
// bytes.
std::string IsoTime(const std::tm& time) {
  char text[32];
  const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &time);
  return std::string(text, length);
}

// Only '/' counts as a separator, so "lists/all.txt" gives "all.txt" and a path without '/' comes
// back whole.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The manager does not listen for web application status until Initialize runs.
AutomationManager::AutomationManager(ClientRef client, AutomationUpdateInterface* updater,
                                     AutomationFolders defaultFolders)
    : client_(std::move(client)), updater_(updater), default_folders_(std::move(defaultFolders)) {}

// Recording is stopped and the listener removed first, so no new command-line run or recording can
// begin during teardown.
AutomationManager::~AutomationManager() {
  if (IsRecording()) StopRecording();
  if (listening_ && client_) client_->RemoveWebAppStatusListener(this);
  // A script still playing stops before its next command; nothing new starts.
  {
    core::CriticalSectionHolder holdMode(mode_lock_);
    if (mode_ == Mode::kPlaying) mode_ = Mode::kStopping;
  }
  // A script ending just now may have started the next one: look again until
  // nothing runs. Each joined script has retired itself from the queue.
  for (;;) {
    std::vector<AutomationScript*> running;
    {
      core::CriticalSectionHolder hold(script_lock_);
      for (AutomationScript* script : scripts_) {
        script->RequestStop();
        if (script->state() == core::Thread::STARTED) running.push_back(script);
      }
    }
    if (running.empty()) break;
    for (AutomationScript* script : running) script->Join();
  }
  // The scripts joined above now sit in retired_ and are deleted here.
  ReapRetired();
  core::CriticalSectionHolder hold(script_lock_);
  // Only scripts that never started remain in the queue at this point, so deleting them needs no
  // join.
  for (AutomationScript* script : scripts_) delete script;
  scripts_.clear();
}

// ---- Settings ---------------------------------------------------------------

void AutomationManager::Initialize() {
  LoadSettings();
  if (client_ && !listening_) {
    client_->AddWebAppStatusListener(this);
    listening_ = true;
  }
}

// Loads from the preference and file managers, or from the default folders alone when there is no
// client.
void AutomationManager::LoadSettings() {
  AutomationSettings loaded = LoadAutomationSettings(client_ ? client_->GetPreferenceManager() : nullptr,
                                                     client_ ? client_->GetFileIOManager().get() : nullptr,
                                                     default_folders_);
  core::CriticalSectionHolder hold(settings_lock_);
  // The session's output folder is not a stored preference, so a reload during a session keeps it.
  loaded.sessionOutputFolder = settings_.sessionOutputFolder;
  settings_ = std::move(loaded);
}

void AutomationManager::SaveSettings() {
  if (!client_) return;
  SaveAutomationSettings(client_->GetPreferenceManager(), GetSettings());
}

AutomationSettings AutomationManager::GetSettings() {
  core::CriticalSectionHolder hold(settings_lock_);
  return settings_;
}

std::string AutomationManager::GetScriptsFolder() {
  core::CriticalSectionHolder hold(settings_lock_);
  return settings_.folders.scripts;
}

int AutomationManager::GetPlaybackSpeed() {
  core::CriticalSectionHolder hold(settings_lock_);
  return settings_.playbackSpeed;
}

// Empty values are skipped, so with no active session the start date and time tokens are not
// defined at all.
void AutomationManager::AddSessionVariables(VariableStore* store) {
  if (!store) return;
  core::CriticalSectionHolder hold(settings_lock_);
  const std::pair<const char*, std::string> variables[] = {
      {"input_folder", settings_.folders.input},
      {"known_good_folder", settings_.folders.knownGood},
      {"output_root_folder", settings_.folders.outputRoot},
      {"output_folder", settings_.sessionOutputFolder},
      {"session_start_date", session_.active ? FormatSessionTime(session_.start, true, false) : std::string()},
      {"session_start_time", session_.active ? FormatSessionTime(session_.start, false, true) : std::string()},
  };
  for (const auto& [name, value] : variables) {
    if (!value.empty()) store->SetString(VariableStore::MakeToken(name), value, true);
  }
}

// ---- Sessions -----------------------------------------------------------------

bool AutomationManager::InitSession() {
  // The lock is held through the folder checks and creation, so two callers cannot both claim the
  // same folder.
  core::CriticalSectionHolder hold(settings_lock_);
  if (session_.active) {
    AUTOMATION_LOG(ERROR)
        << "AutomationManager attempted to initialize a playback session when one was already initialized";
    return false;
  }
  if (settings_.folders.outputRoot.empty() || !client_) return false;
  const std::tm start = LocalTime();
  const std::string base = SessionOutputFolder(settings_.folders.outputRoot, start);
  file_io::FileIOManagerBase* fileIO = client_->GetFileIOManager().get();
  std::string folder = base;
  // If the base folder exists, base_2, base_3 and so on up to base_1000 are tried; when base_1000
  // exists as well, the check below fails the session.
  for (int suffix = 2; fileIO->FileExists(folder) && suffix <= kMaxSessionFolderSuffix; ++suffix) {
    folder = base + "_" + std::to_string(suffix);
  }
  if (fileIO->FileExists(folder) || !EnsureAutomationFolder(fileIO, folder)) return false;
  settings_.sessionOutputFolder = folder;
  // A fresh Session resets the screenshot counter to 1 and clears the report and the maps.
  session_ = Session();
  session_.active = true;
  session_.start = start;
  session_.report.timestamp = IsoTime(start);
  return true;
}

void AutomationManager::EndSession() {
  core::CriticalSectionHolder hold(settings_lock_);
  session_ = Session();
  settings_.sessionOutputFolder.clear();
}

// Strips the scripts folder plus "/" as a prefix: with folder "/s", "/s/a/b.txt" becomes
// "a/b.txt", and any other path stays unchanged.
std::string AutomationManager::ReportName(const std::string& path) {
  const std::string folder = GetScriptsFolder() + "/";
  return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
}

// Only scripts with an index entry are recorded. Because the entry is erased here, a second result
// for the same script is ignored.
void AutomationManager::RecordResult(const AutomationScript* script, Outcome outcome, const std::string& message,
                                     const std::string& screenshot) {
  {
    core::CriticalSectionHolder hold(settings_lock_);
    if (!session_.active) return;
    auto found = session_.resultIndex.find(script);
    if (found == session_.resultIndex.end()) return;
    ScriptResult& result = session_.report.results[found->second];
    result.outcome = outcome;
    result.message = message;
    result.screenshot = screenshot;
    auto began = session_.started.find(script);
    if (began != session_.started.end()) {
      // A script that never reached Playing keeps whatever duration its entry already had.
      result.seconds = std::chrono::duration<double>(Clock::now() - began->second).count();
    }
    // The entry is final; the script may go away.
    session_.resultIndex.erase(found);
    session_.started.erase(script);
  }
  WriteReport();
}

// The report is copied under the lock and rendered and saved outside it. It is rewritten after
// every result, so the file always shows the progress so far.
void AutomationManager::WriteReport() {
  std::string folder;
  SessionReport report;
  {
    core::CriticalSectionHolder hold(settings_lock_);
    if (!session_.active || !client_) return;
    folder = settings_.sessionOutputFolder;
    report = session_.report;
  }
  const std::string xml = RenderJUnitReport(report);
  const std::string path = folder + "/" + kJUnitReportName;
  if (xml.empty() || !client_->GetFileIOManager()->SaveFile(path, xml)) {
    AUTOMATION_LOG(ERROR) << "Unable to write the session report " << path;
  }
}

// ---- Loading and playing -------------------------------------------------------

bool AutomationManager::FailLoad(const std::string& text, bool warning, const std::string& reportName) {
  if (!reportName.empty()) {
    // The report names what could not be loaded.
    core::CriticalSectionHolder hold(settings_lock_);
    if (session_.active) session_.report.results.push_back({reportName, Outcome::kParseFailed, text, "", 0.0});
  }
  // Empty text is used when the script has already reported its own failure through a ParseFailed
  // state.
  if (!text.empty()) {
    ShowStatus(text);
    if (warning) {
      AUTOMATION_LOG(WARNING) << text;
    } else {
      AUTOMATION_LOG(ERROR) << text;
    }
  }
  // Scripts queued earlier in the same load are dropped here as "Not run".
  DeleteUnstartedScripts();
  WriteReport();
  // A session that has nothing playing ends here.
  bool idle;
  {
    core::CriticalSectionHolder hold(mode_lock_);
    idle = mode_ == Mode::kIdle;
  }
  if (idle) EndSession();
  return false;
}

// A load during an active session adds to that session's queue and report instead of opening a new
// one.
bool AutomationManager::LoadScripts(const std::string& path) {
  if (!client_) return false;
  // Runs on the UI thread, where joining finished playback threads cannot block one of them.
  ReapRetired();
  bool active;
  {
    core::CriticalSectionHolder hold(settings_lock_);
    active = session_.active;
  }
  if (!active && !InitSession()) {
    AUTOMATION_LOG(ERROR) << "AutomationManager was unable to initialize the playback session.";
    return false;
  }
  {
    core::CriticalSectionHolder hold(settings_lock_);
    // Only the first load of a session names the suite.
    if (session_.report.suiteName.empty()) session_.report.suiteName = FileName(path);
  }
  file_io::FileIOManagerBase* fileIO = client_->GetFileIOManager().get();
  std::vector<std::string> paths;
  std::string scriptPath = path;
  core::ToPlatformSeparators(&scriptPath);
  if (IsScriptListPath(scriptPath)) {
    std::string text;
    if (!fileIO->ReadFile(scriptPath, &text) || text.empty()) {
      return FailLoad("Failed to read script list", false, ReportName(scriptPath));
    }
    if (ParseScriptList(text, GetScriptsFolder(), &paths) == ScriptListResult::kUnterminatedComment) {
      return FailLoad("Script list has unterminated multi-line comment", false, ReportName(scriptPath));
    }
  } else {
    paths.push_back(scriptPath);
  }
  if (paths.empty()) return FailLoad("No script files were specified", true, ReportName(scriptPath));

  core::CriticalSectionHolder hold(script_lock_);
  // Every file is checked before any script is created, so a missing file in a list creates none
  // of them.
  for (const std::string& scriptFile : paths) {
    if (!fileIO->FileExists(scriptFile)) {
      return FailLoad("Script file does not exist: " + scriptFile, false, ReportName(scriptFile));
    }
  }
  for (const std::string& scriptFile : paths) {
    AutomationScript* script = CreateScript();
    if (!script) return FailLoad(std::string(), false);
    {
      core::CriticalSectionHolder holdSession(settings_lock_);
      // The entry exists before Parse, so a ParseFailed state raised inside Parse records against
      // it.
      session_.resultIndex[script] = session_.report.results.size();
      ScriptResult result;
      result.name = ReportName(scriptFile);
      result.message = kNotRunText;
      session_.report.results.push_back(std::move(result));
    }
    if (!script->Parse(scriptFile, nullptr)) {
      {
        core::CriticalSectionHolder holdSession(settings_lock_);
        // Erased before the delete, so no entry keyed by the freed address is left to match a
        // later script allocated at the same address.
        session_.resultIndex.erase(script);
      }
      delete script;
      return FailLoad(std::string(), false);
    }
    scripts_.push_back(script);
  }
  return true;
}

// Needs an idle manager and a non-empty queue.
bool AutomationManager::PlayScripts() {
  bool idle;
  {
    core::CriticalSectionHolder hold(mode_lock_);
    idle = mode_ == Mode::kIdle;
  }
  bool queued;
  {
    core::CriticalSectionHolder hold(script_lock_);
    queued = !scripts_.empty();
  }
  if (!idle || !queued) {
    AUTOMATION_LOG(ERROR) << "AutomationManager was unable to play scripts.";
    return false;
  }
  // The one-second pause runs without any lock held. The queue is checked again after it, because
  // it may have emptied meanwhile.
  Wait(kPlayDelayMs);
  core::CriticalSectionHolder hold(script_lock_);
  if (scripts_.empty()) return false;
  // Playing before the thread starts: a script that ends at once finds the
  // session playing and goes on with the next.
  {
    core::CriticalSectionHolder holdMode(mode_lock_);
    mode_ = Mode::kPlaying;
  }
  // If the front script cannot start, the mode returns to idle and that script stays queued.
  if (scripts_.front()->Play()) return true;
  AUTOMATION_LOG(ERROR) << "AutomationManager unable to play script.";
  {
    core::CriticalSectionHolder holdMode(mode_lock_);
    mode_ = Mode::kIdle;
  }
  return false;
}

// Called on a finished script's thread after that script has been retired, so the front of the
// queue is the next script to play.
void AutomationManager::PlayNext() {
  while (true) {
    Mode mode = GetMode();
    if (mode == Mode::kStopping) {
      // A stop asked for while the last command ran: nothing more plays.
      DeleteUnstartedScripts();
      SetMode(Mode::kIdle);
      return;
    }
    if (mode != Mode::kPlaying) return;
    AutomationScript* next = nullptr;
    {
      core::CriticalSectionHolder hold(script_lock_);
      if (!scripts_.empty()) {
        next = scripts_.front();
        // Play returns true once its thread has started; that thread reports back through
        // OnScriptState later.
        if (next->Play()) return;
        scripts_.pop_front();
      }
    }
    // An empty queue ends playback; SetMode(kIdle) also ends the session.
    if (!next) {
      SetMode(Mode::kIdle);
      return;
    }
    // It could not start (not parsed): it counts as failed, the rest goes on.
    AUTOMATION_LOG(ERROR) << "AutomationManager unable to play script.";
    {
      core::CriticalSectionHolder hold(settings_lock_);
      if (command_line_mode_) command_line_failed_ = true;
    }
    RecordResult(next, Outcome::kFailed, StatusText(ScriptState::Failed), std::string());
    delete next;
  }
}

// Only the playing front script is told to stop. It sees the request before its next command and
// reports Stopped.
void AutomationManager::Stop() {
  core::CriticalSectionHolder hold(script_lock_);
  if (GetMode() != Mode::kPlaying || scripts_.empty()) return;
  scripts_.front()->RequestStop();
  SetMode(Mode::kStopping);
}

// Unstarted scripts are collected under the lock but recorded and deleted outside it, because
// RecordResult takes settings_lock_ and writes the report file.
void AutomationManager::DeleteUnstartedScripts() {
  std::vector<AutomationScript*> unstarted;
  {
    core::CriticalSectionHolder hold(script_lock_);
    for (auto it = scripts_.begin(); it != scripts_.end();) {
      if ((*it)->state() == core::Thread::NOT_STARTED) {
        unstarted.push_back(*it);
        it = scripts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (AutomationScript* script : unstarted) {
    RecordResult(script, Outcome::kNotRun, kNotRunText, std::string());
    delete script;
  }
}

// Does nothing for a script that is not in the queue.
void AutomationManager::Retire(AutomationScript* script) {
  {
    core::CriticalSectionHolder hold(script_lock_);
    auto found = std::find(scripts_.begin(), scripts_.end(), script);
    if (found == scripts_.end()) return;
    scripts_.erase(found);
  }
  // script_lock_ is released before retired_lock_ is taken, so the two locks are never held
  // together here.
  core::CriticalSectionHolder hold(retired_lock_);
  retired_.push_back(script);
}

// The swap keeps retired_lock_ held only briefly; scripts retired during the joins wait for the
// next call.
void AutomationManager::ReapRetired() {
  std::vector<AutomationScript*> finished;
  {
    core::CriticalSectionHolder hold(retired_lock_);
    finished.swap(retired_);
  }
  // Their final state is reported; what is left of their threads needs none
  // of the locks held here (none), so the joins end.
  for (AutomationScript* script : finished) {
    if (script->state() == core::Thread::STARTED) script->Join();
    delete script;
  }
}

// ---- State changes ---------------------------------------------------------------

std::string AutomationManager::StatusText(ScriptState state) {
  switch (state) {
    case ScriptState::Parsing:
      return "Parsing script";
    case ScriptState::ParseFailed:
      return "Failed to parse script";
    case ScriptState::Ready:
      return "Script(s) parsed and ready to play";
    case ScriptState::Playing:
    case ScriptState::PlayingCommand:
      return "Playing script";
    case ScriptState::Stopped:
      return "Script stopped";
    case ScriptState::Succeeded:
      return "Script completed successfully";
    case ScriptState::Failed:
      return "Script failed";
    default:
      return std::string();
  }
}

// Called on the thread that changed the script's state. The settings are read once, so one call
// acts on one consistent view of them.
void AutomationManager::OnScriptState(ScriptState state, const std::string& message, AutomationScript* script) {
  std::string status = StatusText(state);
  if (!message.empty()) status += ": " + message;
  bool continueOnFailure;
  bool commandLine;
  {
    core::CriticalSectionHolder hold(settings_lock_);
    continueOnFailure = settings_.continueOnFailure;
    commandLine = command_line_mode_;
  }

  // What the state means for the session.
  bool playNext = false;
  bool endPlayback = false;
  switch (state) {
    case ScriptState::ParseFailed:
      RecordResult(script, Outcome::kParseFailed, status, std::string());
      break;
    case ScriptState::Playing: {
      core::CriticalSectionHolder hold(settings_lock_);
      if (commandLine) command_line_played_ = true;
      // The start time is kept so RecordResult can compute the script's duration.
      session_.started[script] = Clock::now();
      break;
    }
    case ScriptState::Stopped:
      Retire(script);
      RecordResult(script, Outcome::kStopped, status, std::string());
      endPlayback = true;
      break;
    case ScriptState::Succeeded:
      Retire(script);
      RecordResult(script, Outcome::kPassed, status, std::string());
      playNext = true;
      break;
    case ScriptState::Failed: {
      // The screenshot is taken before the result is recorded, so its path goes into the same
      // report entry.
      const std::string screenshot = SaveFailureScreenshot();
      Retire(script);
      RecordResult(script, Outcome::kFailed, status, screenshot);
      // With continueOnFailure the next script plays; otherwise the unstarted ones are dropped and
      // the mode goes idle.
      playNext = continueOnFailure;
      endPlayback = !continueOnFailure;
      break;
    }
    default:
      break;
  }
  // A parse failure does not land here. A command-line load that fails leaves command_line_played_
  // false, so GetCommandLineResult still returns false.
  if (commandLine && (state == ScriptState::Failed || state == ScriptState::Stopped)) {
    core::CriticalSectionHolder hold(settings_lock_);
    command_line_failed_ = true;
  }

  // The toolbar shows the end of this script before the next one starts.
  if (!StatusText(state).empty()) ShowStatus(status);
  UpdateForScriptState(state);

  if (endPlayback) {
    DeleteUnstartedScripts();
    SetMode(Mode::kIdle);
  } else if (playNext) {
    PlayNext();
  }
}

std::string AutomationManager::SaveFailureScreenshot() {
  std::string path;
  {
    core::CriticalSectionHolder hold(settings_lock_);
    // The counter advances under the lock, so the files are failure_screenshot_1.png,
    // failure_screenshot_2.png and so on within each session.
    if (!session_.active) return std::string();
    path = settings_.sessionOutputFolder + "/" + kFailureScreenshotPrefix +
           std::to_string(session_.screenshotCounter++) + ".png";
  }
  core::ToPlatformSeparators(&path);
  AUTOMATION_LOG(INFO) << "Saving screenshot " << path;
  // A failed screenshot does not change the script's outcome.
  return SaveScreenshot(path) ? path : std::string();
}

// AddRef and Release bracket the capture object's use, and Shutdown runs even when Initialize
// fails.
bool AutomationManager::SaveScreenshot(const std::string& path) {
  framework::RefPtr<framework::Browser> browser = client_ ? client_->GetMainBrowser() : nullptr;
  framework::RefPtr<framework::BrowserHost> host = browser ? browser->GetHost() : nullptr;
  if (!host) return false;
  core::ScreenCaptureBase* capture = CreateScreenCapture();
  if (!capture) return false;
  capture->AddRef();
  bool saved = false;
  if (capture->Initialize()) saved = capture->TakeScreenshot(host->GetWindowHandle(), path);
  capture->Shutdown();
  capture->Release();
  return saved;
}

// ---- Mode ---------------------------------------------------------------------------

AutomationManager::Mode AutomationManager::GetMode() {
  core::CriticalSectionHolder hold(mode_lock_);
  return mode_;
}

std::vector<std::string> AutomationManager::QueuedScripts() {
  core::CriticalSectionHolder hold(script_lock_);
  std::vector<std::string> paths;
  for (AutomationScript* script : scripts_) paths.push_back(script->GetPath());
  return paths;
}

bool AutomationManager::IsPlaying() {
  // Stopping counts: the script is still running until its stop is seen.
  const Mode mode = GetMode();
  return mode == Mode::kPlaying || mode == Mode::kStopping;
}

bool AutomationManager::IsRecording() { return GetMode() == Mode::kRecording; }

// Any switch to idle, including the end of recording, ends the session. After a command-line run
// has started it also closes the browser so the program can exit.
void AutomationManager::SetMode(Mode mode) {
  {
    core::CriticalSectionHolder hold(mode_lock_);
    mode_ = mode;
  }
  if (mode != Mode::kIdle) return;
  EndSession();
  bool close;
  {
    core::CriticalSectionHolder hold(settings_lock_);
    close = command_line_run_started_;
  }
  if (close) CloseMainBrowser();
}

// ---- Recording ---------------------------------------------------------------------

bool AutomationManager::StartRecording() {
  // Nothing else may drive the page meanwhile.
  if (GetMode() != Mode::kIdle) return false;
  // The recorder is created on the first recording and reused afterwards.
  if (!recorder_) recorder_ = CreateScriptRecorder();
  if (!recorder_ || !recorder_->Start()) {
    AUTOMATION_LOG(ERROR) << "Unable to start recording";
    ShowStatus("Unable to start recording");
    return false;
  }
  // What the user types goes to the page.
  framework::RefPtr<framework::Browser> browser = client_ ? client_->GetMainBrowser() : nullptr;
  // If there is no browser or host, recording still starts; only the focus is skipped.
  if (framework::RefPtr<framework::BrowserHost> host = browser ? browser->GetHost() : nullptr) host->SetFocus(true);
  UpdateForRecording(true);
  SetMode(Mode::kRecording);
  AUTOMATION_LOG(INFO) << "Script recording started";
  return true;
}

void AutomationManager::StopRecording() {
  if (GetMode() != Mode::kRecording) return;
  if (recorder_) recorder_->Stop();
  UpdateForRecording(false);
  SetMode(Mode::kIdle);
  AUTOMATION_LOG(INFO) << "Script recording stopped";
}

// ---- Command line -------------------------------------------------------------------

void AutomationManager::SetCommandLineScript(const std::string& name) {
  if (name.empty()) {
    AUTOMATION_LOG(ERROR) << "Empty or NULL script passed on the command line";
    return;
  }
  core::CriticalSectionHolder hold(settings_lock_);
  // The name is resolved against the scripts folder as it is set at this moment.
  command_line_path_ = ScriptPathForName(settings_.folders.scripts, name);
  command_line_mode_ = true;
}

bool AutomationManager::IsCommandLineMode() {
  core::CriticalSectionHolder hold(settings_lock_);
  return command_line_mode_;
}

bool AutomationManager::GetCommandLineResult() {
  core::CriticalSectionHolder hold(settings_lock_);
  // A run in which no script reached Playing gives false, just as a failed or stopped run does.
  return command_line_played_ && !command_line_failed_;
}

void AutomationManager::WebAppStatusChanged(bool loaded) {
  std::string path;
  {
    core::CriticalSectionHolder hold(settings_lock_);
    if (!loaded || !command_line_mode_ || command_line_path_.empty()) return;
    // Once: a reload of the web application does not play it again.
    path = std::move(command_line_path_);
    // Clearing after the move leaves the string empty for certain, which the check above relies on
    // to skip later loads.
    command_line_path_.clear();
  }
  bool queued = false;
  if (LoadScripts(path)) {
    core::CriticalSectionHolder hold(script_lock_);
    queued = !scripts_.empty();
  }
  if (queued) {
    {
      core::CriticalSectionHolder hold(settings_lock_);
      command_line_run_started_ = true;
    }
    // When playback starts, the browser is closed later, once the mode returns to idle; every
    // other path closes it here so the run cannot hang.
    if (PlayScripts()) return;
  } else {
    AUTOMATION_LOG(ERROR) << "Failed to add script from the command line. File=" << path;
  }
  CloseMainBrowser();
}

// ---- Seams ----------------------------------------------------------------------------

void AutomationManager::Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

AutomationScript* AutomationManager::CreateScript() { return new AutomationScript(client_, this); }

void AutomationManager::CloseMainBrowser() {
  if (!client_) return;
  // Off the UI thread the close is posted as a task, which holds its own copy of the client
  // reference.
  if (client_->CurrentlyOn(framework::TID_UI)) {
    client_->CloseMainBrowser();
    return;
  }
  ClientRef client = client_;
  client_->PostTask([client] { client->CloseMainBrowser(); });
}

std::unique_ptr<ScriptRecorder> AutomationManager::CreateScriptRecorder() {
  return std::make_unique<ScriptRecorder>(client_);
}

std::tm AutomationManager::LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct, so calls from different threads do not share any result
  // buffer.
  localtime_r(&now, &local);
  return local;
}

// ---- Toolbar ---------------------------------------------------------------------------

void AutomationManager::ShowStatus(const std::string& text) {
  // The toolbar is called from the UI thread and from playback threads, and this lock keeps those
  // calls from running at once.
  core::CriticalSectionHolder hold(interface_lock_);
  if (updater_) updater_->ShowStatus(text);
}

void AutomationManager::UpdateForScriptState(ScriptState state) {
  core::CriticalSectionHolder hold(interface_lock_);
  if (updater_) updater_->UpdateForScriptState(state);
}

void AutomationManager::UpdateForRecording(bool recording) {
  core::CriticalSectionHolder hold(interface_lock_);
  if (updater_) updater_->UpdateForRecording(recording);
}

}  // namespace quorl_authoring_tool_shell::automation
