/*
 * Keeps the settings values apart from the controls and moves them between the preference store
 * and the derived dialog. Opened marks the dialog as current, loads the "Settings" section and has
 * the derived class fill its controls; OnOk reads the controls back, checks the four folders and
 * saves only when none is missing. A single process-wide pointer tracks the open dialog, and
 * Closed clears it only while it still points at the dialog that closes.
 */
#include "shell/linux/settings_dialog_base.h"

#include <utility>

#include "shell/core/preference_keys.h"

namespace quorl_authoring_tool_shell {

namespace keys = preferences;

namespace {
// The dialog is modal and runs on the UI thread only.
SettingsDialogBase* g_current_dialog = nullptr;
}  // namespace

SettingsDialogBase::SettingsDialogBase(framework::RefPtr<file_io::FileIOManagerBase> fileIO,
                                       preferences::PreferenceManagerBase* preferences,
                                       automation::AutomationFolders defaultFolders)
    : file_io_(std::move(fileIO)), preferences_(preferences), default_folders_(std::move(defaultFolders)) {}

// The destructor clears the pointer too, so Current does not return a dialog after it is
// destroyed.
SettingsDialogBase::~SettingsDialogBase() { Closed(); }

SettingsDialogBase* SettingsDialogBase::Current() { return g_current_dialog; }

void SettingsDialogBase::Opened() {
  g_current_dialog = this;
  Load();
  FillControls();
}

void SettingsDialogBase::Closed() {
  // A different dialog closing leaves the current one in place.
  if (g_current_dialog == this) g_current_dialog = nullptr;
}

void SettingsDialogBase::Load() {
  // Without a store the fields keep their initial values.
  if (!preferences_) return;
  const std::string section = keys::kSettingsSection;
  // Verbose logging and the built-in tools show ticked when nothing is stored.
  preferences_->GetString(section, keys::kStartUrl, &start_url, std::string());
  preferences_->GetBool(section, keys::kVerboseLogging, &verbose_logging, true);
  preferences_->GetBool(section, keys::kUseBuiltInDevTools, &use_built_in_dev_tools, true);
  preferences_->GetInt(section, keys::kDevToolsPort, &dev_tools_port, 0);
  preferences_->GetString(section, keys::kAutomationScriptFolder, &scripts_folder, default_folders_.scripts);
  preferences_->GetString(section, keys::kAutomationInputFolder, &input_folder, default_folders_.input);
  preferences_->GetString(section, keys::kAutomationKnownGoodFolder, &known_good_folder, default_folders_.knownGood);
  preferences_->GetString(section, keys::kAutomationOutputRootFolder, &output_root_folder,
                          default_folders_.outputRoot);
  preferences_->GetInt(section, keys::kAutomationPlaybackSpeed, &playback_speed, automation::kDefaultPlaybackSpeed);
  preferences_->GetBool(section, keys::kAutomationContinueOnFailure, &continue_on_failure,
                        automation::kDefaultContinueOnFailure);
}

void SettingsDialogBase::SetScriptsFolder(const std::string& folder) {
  // The flag stays set once a different folder was taken, even when the old folder is set again
  // later.
  if (folder != scripts_folder) scripts_folder_changed_ = true;
  scripts_folder = folder;
}

std::string SettingsDialogBase::Validate() {
  const std::pair<const std::string*, const char*> folders[] = {
      {&input_folder, "The input folder does not exist.\n"},
      {&output_root_folder, "The output folder does not exist.\n"},
      {&known_good_folder, "The known good folder does not exist.\n"},
      {&scripts_folder, "The script folder does not exist.\n"},
  };
  std::string lines;
  for (const auto& [folder, line] : folders) {
    // An empty path, or no file service at all, counts as missing. Example: missing input and
    // scripts folders give two lines, the input line first.
    if (!file_io_ || folder->empty() || !file_io_->DirectoryExists(*folder)) lines += line;
  }
  return lines;
}

void SettingsDialogBase::Save() {
  if (!preferences_) return;
  const std::string section = keys::kSettingsSection;
  // Write failures are not reported; the store keeps a stored string when
  // given an empty one.
  preferences_->SetString(section, keys::kStartUrl, start_url);
  preferences_->SetBool(section, keys::kVerboseLogging, verbose_logging);
  preferences_->SetBool(section, keys::kUseBuiltInDevTools, use_built_in_dev_tools);
  preferences_->SetInt(section, keys::kDevToolsPort, dev_tools_port);
  preferences_->SetString(section, keys::kAutomationScriptFolder, scripts_folder);
  preferences_->SetString(section, keys::kAutomationInputFolder, input_folder);
  preferences_->SetString(section, keys::kAutomationOutputRootFolder, output_root_folder);
  preferences_->SetString(section, keys::kAutomationKnownGoodFolder, known_good_folder);
  preferences_->SetInt(section, keys::kAutomationPlaybackSpeed, playback_speed);
  preferences_->SetBool(section, keys::kAutomationContinueOnFailure, continue_on_failure);
}

void SettingsDialogBase::OnOk() {
  ReadControls();
  const std::string problems = Validate();
  // Any missing folder stops here: nothing is saved and the dialog stays open.
  if (!problems.empty()) {
    ShowError(problems);
    return;
  }
  Save();
  // Cleared before CloseWithOk, so Current is already null while the dialog closes.
  Closed();
  CloseWithOk();
}

}  // namespace quorl_authoring_tool_shell
