// What playback and recording show on the developer toolbar: the status line,
// which controls are enabled, and the play and record buttons' images. Calls
// may come from a playback thread; they are carried out on the window's thread.
#ifndef QUORL_SHELL_LINUX_AUTOMATION_UPDATER_H_
#define QUORL_SHELL_LINUX_AUTOMATION_UPDATER_H_

#include <QPointer>

#include <string>

#include "shell/linux/developer_toolbar.h"

namespace quorl_authoring_tool_shell {

class AutomationUpdater {
 public:
  // The toolbar of the developer-mode main window; null outside developer mode
  // (every call then does nothing).
  explicit AutomationUpdater(DeveloperToolbar* toolbar) : toolbar_(toolbar) {}
  virtual ~AutomationUpdater() = default;

  virtual void SetStatusText(const std::string& text);
  // mask: kMaskScriptList, kMaskRecordButton, kMaskSettingsButton,
  // kMaskOpenLogButton, kMaskPlayButton.
  virtual void EnableButtons(bool enable, unsigned mask);
  // Back, forward, stop, reload and the address box.
  virtual void EnableNavigation(bool enable);
  virtual void ShowPlaying(bool playing);
  virtual void ShowRecording(bool recording);

 private:
  template <class Action>
  void OnToolbar(Action action);

  QPointer<DeveloperToolbar> toolbar_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_AUTOMATION_UPDATER_H_
