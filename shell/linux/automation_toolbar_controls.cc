/*
 * Connects the toolbar's automation controls to the automation manager: each query or action
 * forwards to one manager call. The settings dialog is built on demand from the file I/O,
 * preferences and default folders kept since construction.
 */
#include "shell/linux/automation_toolbar_controls.h"

#include <utility>

#include "shell/linux/settings_dialog.h"

namespace quorl_authoring_tool_shell {

AutomationToolbarControls::AutomationToolbarControls(automation::AutomationManager* manager,
                                                     framework::RefPtr<file_io::FileIOManagerBase> fileIO,
                                                     preferences::PreferenceManagerBase* preferences,
                                                     automation::AutomationFolders defaultFolders)
    : manager_(manager),
      file_io_(std::move(fileIO)),
      preferences_(preferences),
      default_folders_(std::move(defaultFolders)) {}

bool AutomationToolbarControls::IsPlaying() { return manager_->IsPlaying(); }

void AutomationToolbarControls::StopPlaying() { manager_->Stop(); }

bool AutomationToolbarControls::LoadAndPlay(const std::string& scriptPath) {
  // Playback starts only if loading succeeds; a failed load returns false without calling
  // PlayScripts.
  return manager_->LoadScripts(scriptPath) && manager_->PlayScripts();
}

bool AutomationToolbarControls::IsRecording() { return manager_->IsRecording(); }

void AutomationToolbarControls::StartRecording() { manager_->StartRecording(); }

void AutomationToolbarControls::StopRecording() { manager_->StopRecording(); }

std::string AutomationToolbarControls::ScriptsFolder() { return manager_->GetScriptsFolder(); }

bool AutomationToolbarControls::RunSettingsDialog(QWidget* parent) {
  SettingsDialog dialog(parent, file_io_, preferences_, default_folders_);
  if (!dialog.Show()) return false;
  // The manager rereads its settings only after the dialog is accepted; the result then reports
  // whether the scripts folder changed.
  manager_->LoadSettings();
  return dialog.scripts_folder_changed();
}

}  // namespace quorl_authoring_tool_shell
