// The developer toolbar's automation controls on the automation manager:
// play/stop, record/stop, the scripts folder and the settings dialog (after
// OK the manager reads its settings again).
#ifndef QUORL_SHELL_LINUX_AUTOMATION_TOOLBAR_CONTROLS_H_
#define QUORL_SHELL_LINUX_AUTOMATION_TOOLBAR_CONTROLS_H_

#include <string>

#include "shell/automation/automation_manager.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/preference_manager_base.h"
#include "shell/linux/main_window.h"

namespace quorl_authoring_tool_shell {

class AutomationToolbarControls : public AutomationControls {
 public:
  // Every pointer must outlive the controls.
  AutomationToolbarControls(automation::AutomationManager* manager,
                            framework::RefPtr<file_io::FileIOManagerBase> fileIO,
                            preferences::PreferenceManagerBase* preferences,
                            automation::AutomationFolders defaultFolders);

  bool IsPlaying() override;
  void StopPlaying() override;
  bool LoadAndPlay(const std::string& scriptPath) override;
  bool IsRecording() override;
  void StartRecording() override;
  void StopRecording() override;
  std::string ScriptsFolder() override;
  bool RunSettingsDialog(QWidget* parent) override;

 private:
  automation::AutomationManager* manager_;
  framework::RefPtr<file_io::FileIOManagerBase> file_io_;
  preferences::PreferenceManagerBase* preferences_;
  automation::AutomationFolders default_folders_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_AUTOMATION_TOOLBAR_CONTROLS_H_
