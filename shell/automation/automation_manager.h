// The owner of automation in developer mode and its face to the program: keeps
// the automation settings and folders, runs playback sessions (load a script
// or a list of scripts, parse them, play them one after the other, save a
// screenshot when one fails, write the session's JUnit report), drives the
// toolbar through AutomationUpdateInterface and plays a script named on the
// command line once the web application has loaded.
//
// LoadScripts, PlayScripts, Stop and the recording calls come from the UI
// thread; OnScriptState comes from the thread that changes a script's state
// (the UI thread while parsing, a script's playback thread at its end, which
// then starts the next script). Finished scripts are joined and deleted on
// the UI thread, by the next load or the destructor.
#ifndef QUORL_SHELL_AUTOMATION_AUTOMATION_MANAGER_H_
#define QUORL_SHELL_AUTOMATION_AUTOMATION_MANAGER_H_

#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/automation/automation_script.h"
#include "shell/automation/automation_settings.h"
#include "shell/automation/automation_update_interface.h"
#include "shell/automation/junit_report.h"
#include "shell/automation/script_recorder.h"
#include "shell/automation/script_state.h"
#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/core/synchronization.h"

namespace quorl_authoring_tool_shell::automation {

inline constexpr char kFailureScreenshotPrefix[] = "failure_screenshot_";

class AutomationManager : public cef_objects::WebAppStatusListener, public ScriptStateListener {
 public:
  enum class Mode { kIdle = 1, kPlaying = 2, kStopping = 3, kRecording = 4 };

  // updater (may be null) must outlive the manager; defaultFolders are the
  // folders used where no preference is stored.
  AutomationManager(ClientRef client, AutomationUpdateInterface* updater, AutomationFolders defaultFolders);
  ~AutomationManager() override;
  AutomationManager(const AutomationManager&) = delete;
  AutomationManager& operator=(const AutomationManager&) = delete;

  // Reads the settings and listens for the web application's loaded state.
  void Initialize();
  void LoadSettings();
  void SaveSettings();
  AutomationSettings GetSettings();

  bool InitSession();
  // Loads a script, or every script of a list, into the queue.
  bool LoadScripts(const std::string& path);
  bool PlayScripts();
  void Stop();
  bool StartRecording();
  void StopRecording();
  bool IsPlaying();
  bool IsRecording();
  Mode GetMode();
  // The paths of the queued scripts, the playing one first.
  std::vector<std::string> QueuedScripts();

  // A script to play once the web application has loaded: a name below the
  // scripts folder, or an absolute path.
  void SetCommandLineScript(const std::string& name);
  bool IsCommandLineMode();
  // True when a command-line run played and every script of it succeeded.
  bool GetCommandLineResult();

  // ---- ScriptStateListener ----
  void OnScriptState(ScriptState state, const std::string& message, AutomationScript* script) override;
  std::string GetScriptsFolder() override;
  int GetPlaybackSpeed() override;
  void AddSessionVariables(VariableStore* store) override;

  // ---- WebAppStatusListener ----
  void WebAppStatusChanged(bool loaded) override;

  // The status text of a state ("" for those without one).
  static std::string StatusText(ScriptState state);

 protected:
  virtual void SetMode(Mode mode);
  // Sleeps of the UI thread before playing.
  virtual void Wait(int milliseconds);
  // Saves the main window as a PNG file; false when it could not.
  virtual bool SaveScreenshot(const std::string& path);
  virtual AutomationScript* CreateScript();
  // Closes the main browser (from any thread) so that the program ends.
  virtual void CloseMainBrowser();
  virtual std::tm LocalTime();
  virtual std::unique_ptr<ScriptRecorder> CreateScriptRecorder();

 private:
  struct Session {
    bool active = false;
    std::tm start{};
    int screenshotCounter = 1;
    SessionReport report;
    // Each script's result entry and when it started playing.
    std::map<const AutomationScript*, size_t> resultIndex;
    std::map<const AutomationScript*, std::chrono::steady_clock::time_point> started;
  };

  void ShowStatus(const std::string& text);
  void UpdateForScriptState(ScriptState state);
  void UpdateForRecording(bool recording);
  // Fails a load: shows and logs the text (a WARNING or an ERROR), adds it to
  // the report as an error of reportName (when given), drops the unstarted
  // scripts and ends the session.
  bool FailLoad(const std::string& text, bool warning, const std::string& reportName = std::string());
  void EndSession();
  // Records a script's outcome in the report and writes the report.
  void RecordResult(const AutomationScript* script, ScriptResult::Outcome outcome, const std::string& message,
                    const std::string& screenshot);
  void WriteReport();
  std::string SaveFailureScreenshot();
  // Starts the first queued script while playing; idle when none is left.
  void PlayNext();
  // Deletes the queued scripts that never started (marked "Not run").
  void DeleteUnstartedScripts();
  // Moves a finished script out of the queue to be joined later.
  void Retire(AutomationScript* script);
  // Joins and deletes the retired scripts; on the UI thread only, so that no
  // playback thread ever waits for another.
  void ReapRetired();
  std::string ReportName(const std::string& path);

  ClientRef client_;
  // The queue: the first script is the one playing.
  core::CriticalSection script_lock_;
  std::deque<AutomationScript*> scripts_;
  // Finished scripts whose threads may still be running their last lines.
  core::CriticalSection retired_lock_;
  std::vector<AutomationScript*> retired_;
  core::CriticalSection interface_lock_;
  AutomationUpdateInterface* updater_;
  core::CriticalSection mode_lock_;
  Mode mode_ = Mode::kIdle;
  // Settings, the session and the command-line run.
  core::CriticalSection settings_lock_;
  AutomationFolders default_folders_;
  AutomationSettings settings_;
  Session session_;
  std::string command_line_path_;
  bool command_line_mode_ = false;
  bool command_line_played_ = false;
  bool command_line_failed_ = false;
  bool command_line_run_started_ = false;
  bool listening_ = false;
  // Made on the first recording; used on the UI thread only.
  std::unique_ptr<ScriptRecorder> recorder_;
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_AUTOMATION_MANAGER_H_
