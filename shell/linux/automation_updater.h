// The main window's side of AutomationUpdateInterface: what playback and
// recording show on the developer toolbar (the status line, which controls are
// enabled, the play and record buttons' images). Calls may come from a
// playback thread; they are carried out on the window's thread.
#ifndef QUORL_SHELL_LINUX_AUTOMATION_UPDATER_H_
#define QUORL_SHELL_LINUX_AUTOMATION_UPDATER_H_

#include <QPointer>

#include <string>

#include "shell/automation/automation_update_interface.h"
#include "shell/linux/developer_toolbar.h"

namespace quorl_authoring_tool_shell {

class AutomationUpdater : public automation::AutomationUpdateInterface {
 public:
  // The toolbar of the developer-mode main window; null outside developer mode
  // (every call then does nothing).
  explicit AutomationUpdater(DeveloperToolbar* toolbar) : toolbar_(toolbar) {}
  ~AutomationUpdater() override = default;

  void SetStatusText(const std::string& text) override;
  // mask: kMaskScriptList, kMaskRecordButton, kMaskSettingsButton,
  // kMaskOpenLogButton, kMaskPlayButton.
  void EnableButtons(bool enable, unsigned mask) override;
  // Back, forward, stop, reload and the address box.
  void EnableNavigation(bool enable) override;
  void ShowPlaying(bool playing) override;
  void ShowRecording(bool recording) override;

 private:
  template <class Action>
  void OnToolbar(Action action);

  QPointer<DeveloperToolbar> toolbar_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_AUTOMATION_UPDATER_H_
