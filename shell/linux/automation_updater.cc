/*
 * Sends each toolbar update as a lambda through OnToolbar, to run on the toolbar's thread, and
 * holds the toolbar through a QPointer so nothing runs once it is gone.
 */
#include "shell/linux/automation_updater.h"

#include <QMetaObject>
#include <QString>

namespace quorl_authoring_tool_shell {

template <class Action>
void AutomationUpdater::OnToolbar(Action action) {
  // The captured guard is checked again when the lambda runs, because the toolbar may be destroyed
  // between queuing and running.
  QPointer<DeveloperToolbar> toolbar = toolbar_;
  if (!toolbar) return;
  // Direct on the toolbar's thread, queued from any other.
  QMetaObject::invokeMethod(
      toolbar.data(), [toolbar, action] {
        if (toolbar) action(toolbar.data());
      },
      Qt::AutoConnection);
}

void AutomationUpdater::SetStatusText(const std::string& text) {
  // Converted before queuing, so the lambda owns its text.
  const QString status = QString::fromStdString(text);
  OnToolbar([status](DeveloperToolbar* toolbar) { toolbar->SetStatusText(status); });
}

void AutomationUpdater::EnableButtons(bool enable, unsigned mask) {
  OnToolbar([enable, mask](DeveloperToolbar* toolbar) { toolbar->EnableButtons(enable, mask); });
}

void AutomationUpdater::EnableNavigation(bool enable) {
  OnToolbar([enable](DeveloperToolbar* toolbar) { toolbar->EnableNavigation(enable); });
}

void AutomationUpdater::ShowPlaying(bool playing) {
  OnToolbar([playing](DeveloperToolbar* toolbar) { toolbar->ShowPlaying(playing); });
}

void AutomationUpdater::ShowRecording(bool recording) {
  OnToolbar([recording](DeveloperToolbar* toolbar) { toolbar->ShowRecording(recording); });
}

}  // namespace quorl_authoring_tool_shell
