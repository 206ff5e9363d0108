// The settings dialog on Qt: a modal dialog with the controls, texts and
// order of the design, over the values and rules of SettingsDialogBase.
#ifndef QUORL_SHELL_LINUX_SETTINGS_DIALOG_H_
#define QUORL_SHELL_LINUX_SETTINGS_DIALOG_H_

#include <QDialog>

#include <map>
#include <string>

#include "shell/linux/settings_dialog_base.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace quorl_authoring_tool_shell {

// Control ids.
enum SettingsControlId {
  kSettingsOk = 1,
  kSettingsCancel = 2,
  kStartUrlEdit = 1000,
  kBuiltInDevToolsCheck = 1001,
  kSlowRadio = 1002,
  kNormalRadio = 1003,
  kFastRadio = 1004,
  kContinueOnFailureCheck = 1005,
  kInputFolderEdit = 1006,
  kOutputFolderEdit = 1007,
  kKnownGoodFolderEdit = 1008,
  kScriptsFolderEdit = 1009,
  kInputFolderButton = 1010,
  kOutputFolderButton = 1011,
  kKnownGoodFolderButton = 1012,
  kScriptsFolderButton = 1013,
  kVerboseLoggingCheck = 1014,
  kFixedPortCheck = 1015,
  kPortEdit = 1016,
};

class SettingsDialog : public QDialog, public SettingsDialogBase {
  Q_OBJECT

 public:
  SettingsDialog(QWidget* parent, framework::RefPtr<file_io::FileIOManagerBase> fileIO,
                 preferences::PreferenceManagerBase* preferences, automation::AutomationFolders defaultFolders);

  // Runs the dialog modally; true when it ended with OK.
  bool Show();
  // Loads the values and fills the controls without running the dialog
  // (Show does this first).
  void Prepare();

  // The control with that id (tests).
  QWidget* Control(int id) const;

 protected:
  void FillControls() override;
  bool ReadControls() override;
  void CloseWithOk() override;
  // A message box titled "Invalid Settings" with an OK button.
  void ShowError(const std::string& text) override;
  void done(int result) override;

 private:
  void ChooseFolder(int editId);

  std::map<int, QWidget*> controls_;
  QLineEdit* url_ = nullptr;
  QCheckBox* verbose_ = nullptr;
  QCheckBox* built_in_ = nullptr;
  QCheckBox* fixed_port_ = nullptr;
  QLineEdit* port_ = nullptr;
  QRadioButton* speeds_[3] = {};
  QCheckBox* continue_ = nullptr;
  QLineEdit* input_ = nullptr;
  QLineEdit* output_ = nullptr;
  QLineEdit* known_good_ = nullptr;
  QLineEdit* scripts_ = nullptr;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_SETTINGS_DIALOG_H_
