// The values, loading, validation and saving of the settings dialog, apart
// from the controls: the start-URL override, verbose logging, the built-in
// developer tools window, a fixed developer tools port, the playback speed,
// continue-on-failure and the four automation folders.
#ifndef QUORL_SHELL_LINUX_SETTINGS_DIALOG_BASE_H_
#define QUORL_SHELL_LINUX_SETTINGS_DIALOG_BASE_H_

#include <string>

#include "shell/automation/automation_settings.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/preference_manager_base.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell {

inline constexpr char kSettingsDialogTitle[] = "Settings";
inline constexpr char kInvalidSettingsTitle[] = "Invalid Settings";
inline constexpr char kChooseDirectoryTitle[] = "Choose Directory";

class SettingsDialogBase {
 public:
  // defaultFolders fill a folder that has no stored value: the folders the
  // automation manager uses then.
  SettingsDialogBase(framework::RefPtr<file_io::FileIOManagerBase> fileIO,
                     preferences::PreferenceManagerBase* preferences, automation::AutomationFolders defaultFolders);
  virtual ~SettingsDialogBase();
  SettingsDialogBase(const SettingsDialogBase&) = delete;
  SettingsDialogBase& operator=(const SettingsDialogBase&) = delete;

  // The dialog open now, or null.
  static SettingsDialogBase* Current();

  // Reads the fields from the "Settings" section.
  void Load();
  // One line per missing folder, in the order input, output, known good,
  // scripts; empty when all exist.
  std::string Validate();
  // Writes the fields to the "Settings" section.
  void Save();
  // OK: reads the controls; saves and closes when valid, otherwise shows
  // the collected lines and stays open.
  void OnOk();

  bool scripts_folder_changed() const { return scripts_folder_changed_; }

  // The fields.
  std::string start_url;
  bool verbose_logging = true;
  bool use_built_in_dev_tools = true;
  int dev_tools_port = 0;
  std::string scripts_folder;
  std::string input_folder;
  std::string output_root_folder;
  std::string known_good_folder;
  int playback_speed = automation::kDefaultPlaybackSpeed;
  bool continue_on_failure = automation::kDefaultContinueOnFailure;

 protected:
  // Called when the dialog opens (Load, then FillControls) and closes.
  void Opened();
  void Closed();
  // Takes a new scripts folder, noting whether it differs (exactly) from the old.
  void SetScriptsFolder(const std::string& folder);

  virtual void FillControls() = 0;
  // Reads the controls into the fields; returns continue-on-failure.
  virtual bool ReadControls() = 0;
  virtual void CloseWithOk() = 0;
  virtual void ShowError(const std::string& text) = 0;

  framework::RefPtr<file_io::FileIOManagerBase> file_io_;
  preferences::PreferenceManagerBase* preferences_;

 private:
  automation::AutomationFolders default_folders_;
  bool scripts_folder_changed_ = false;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_SETTINGS_DIALOG_BASE_H_
