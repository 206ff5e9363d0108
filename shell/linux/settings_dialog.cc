/*
 * Builds the Qt settings dialog and maps its controls to and from the fields of
 * SettingsDialogBase. The constructor creates each control, records it in controls_ under its
 * SettingsControlId and uses that id as the object name, so Control and tests can find it. Show
 * calls Prepare, which loads the stored values and fills the controls, then runs the dialog
 * modally. OK goes through OnOk, which reads, validates and saves before accepting, and done
 * reports every closing to the base so Current stops returning this dialog.
 */
#include "shell/linux/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace quorl_authoring_tool_shell {

namespace {

// Longest text an edit takes (a path buffer).
constexpr int kMaxEditCharacters = 4095;
constexpr int kMaxPort = 65535;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, framework::RefPtr<file_io::FileIOManagerBase> fileIO,
                               preferences::PreferenceManagerBase* preferences,
                               automation::AutomationFolders defaultFolders)
    : QDialog(parent), SettingsDialogBase(std::move(fileIO), preferences, std::move(defaultFolders)) {
  setWindowTitle(QString::fromLatin1(kSettingsDialogTitle));
  setModal(true);
  // A generic lambda: it returns the widget with its own type, so callers keep a QLineEdit* or
  // QCheckBox* without a cast. A repeated id would replace the earlier entry in controls_.
  auto add = [this](int id, auto* widget) {
    controls_[id] = widget;
    widget->setObjectName(QString::number(id));
    return widget;
  };
  // Every text edit except the port edit is made here and capped at kMaxEditCharacters.
  auto edit = [&](int id) {
    QLineEdit* line = add(id, new QLineEdit(this));
    line->setMaxLength(kMaxEditCharacters);
    return line;
  };

  // General.
  auto* general = new QGroupBox(QStringLiteral("General (Requires shell restart)"), this);
  auto* generalGrid = new QGridLayout(general);
  generalGrid->addWidget(
      new QLabel(QStringLiteral("Changes to these values take effect after the shell is restarted."), general), 0, 0,
      1, 4);
  generalGrid->addWidget(new QLabel(QStringLiteral("Override URL:"), general), 1, 0);
  url_ = edit(kStartUrlEdit);
  generalGrid->addWidget(url_, 1, 1, 1, 3);
  verbose_ = add(kVerboseLoggingCheck, new QCheckBox(QStringLiteral("Enable Verbose Logging"), this));
  built_in_ = add(kBuiltInDevToolsCheck, new QCheckBox(QStringLiteral("Use Built-in Dev Tools Window"), this));
  generalGrid->addWidget(verbose_, 2, 0, 1, 2);
  generalGrid->addWidget(built_in_, 2, 2, 1, 2);
  fixed_port_ = add(kFixedPortCheck, new QCheckBox(QStringLiteral("Use Fixed Dev Tools Port:"), this));
  port_ = add(kPortEdit, new QLineEdit(this));
  // The validator accepts only 1-65535 as final input but still lets partial text stand, so
  // ReadControls checks the number again.
  port_->setValidator(new QIntValidator(1, kMaxPort, port_));
  port_->setMaxLength(5);
  generalGrid->addWidget(fixed_port_, 3, 0, 1, 2);
  generalGrid->addWidget(port_, 3, 2);

  // Automation.
  auto* automationBox = new QGroupBox(QStringLiteral("Automation"), this);
  auto* grid = new QGridLayout(automationBox);
  grid->addWidget(
      new QLabel(QStringLiteral("Changes to these values take effect  when the next script is run."), automationBox),
      0, 0, 1, 3);
  auto* speedRow = new QHBoxLayout();
  speedRow->addWidget(new QLabel(QStringLiteral("Playback Speed:"), automationBox));
  auto* speedGroup = new QButtonGroup(this);
  const char* speedNames[] = {"Slow", "Normal", "Fast"};
  for (int speed = 0; speed < 3; ++speed) {
    // Group ids 0-2 are the playback speeds, and the control ids run on from kSlowRadio, giving
    // 1002, 1003 and 1004 as in the enum. The group is exclusive, so at most one button is ticked.
    speeds_[speed] = add(kSlowRadio + speed, new QRadioButton(QString::fromLatin1(speedNames[speed]), this));
    speedGroup->addButton(speeds_[speed], speed);
    speedRow->addWidget(speeds_[speed]);
  }
  speedRow->addStretch();
  grid->addLayout(speedRow, 1, 0, 1, 3);
  continue_ = add(kContinueOnFailureCheck, new QCheckBox(QStringLiteral("Continue on Failure"), this));
  grid->addWidget(continue_, 2, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Folders for Automation Files"), automationBox), 3, 0, 1, 3);
  struct FolderRow {
    const char* label;
    int editId;
    int buttonId;
    QLineEdit** edit;
  };
  // Each row names the member that receives its edit, so one loop builds the four folder rows from
  // grid row 4 on, below the texts above them.
  const FolderRow rows[] = {
      {"Input:", kInputFolderEdit, kInputFolderButton, &input_},
      {"Output:", kOutputFolderEdit, kOutputFolderButton, &output_},
      {"Known Good:", kKnownGoodFolderEdit, kKnownGoodFolderButton, &known_good_},
      {"Scripts:", kScriptsFolderEdit, kScriptsFolderButton, &scripts_},
  };
  int row = 4;
  for (const FolderRow& folder : rows) {
    auto* label = new QLabel(QString::fromLatin1(folder.label), automationBox);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    *folder.edit = edit(folder.editId);
    QPushButton* choose = add(folder.buttonId, new QPushButton(QStringLiteral("..."), this));
    // Without this, a focused push button in the dialog would become the default and Enter would
    // open the folder chooser instead of pressing OK.
    choose->setAutoDefault(false);
    // Just wide enough for the three dots plus 16 pixels of padding.
    choose->setFixedWidth(choose->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    const int editId = folder.editId;
    // editId is copied because folder is a loop variable that does not outlive the loop.
    connect(choose, &QPushButton::clicked, this, [this, editId] { ChooseFolder(editId); });
    grid->addWidget(label, row, 0);
    grid->addWidget(*folder.edit, row, 1);
    grid->addWidget(choose, row, 2);
    ++row;
  }
  grid->setColumnStretch(1, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = add(kSettingsOk, buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole));
  QPushButton* cancel =
      add(kSettingsCancel, buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole));
  ok->setDefault(true);
  // OK calls OnOk instead of accept, so invalid settings leave the dialog open.
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Keeps the port edit enabled only while its check box is ticked.
  connect(fixed_port_, &QCheckBox::toggled, port_, &QWidget::setEnabled);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(general);
  layout->addWidget(automationBox);
  layout->addWidget(buttons);
  setMinimumWidth(640);
}

// Null for an id that no control was registered under.
QWidget* SettingsDialog::Control(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void SettingsDialog::Prepare() { Opened(); }

bool SettingsDialog::Show() {
  // Values are reloaded on every Show, so text typed before a Cancel does not reappear.
  Prepare();
  return exec() == QDialog::Accepted;
}

void SettingsDialog::FillControls() {
  url_->setText(Q(start_url));
  verbose_->setChecked(verbose_logging);
  built_in_->setChecked(use_built_in_dev_tools);
  const bool fixedPort = dev_tools_port > 0;
  fixed_port_->setChecked(fixedPort);
  // Set directly because setChecked emits toggled only when the state changes, so an unchanged box
  // would leave the edit's enabled state as it was.
  port_->setEnabled(fixedPort);
  // A port of 0 or less means no fixed port and leaves the edit empty.
  port_->setText(fixedPort ? QString::number(dev_tools_port) : QString());
  // A stored speed outside 0-2 selects no button; reading then gives "Fast".
  for (int speed = 0; speed < 3; ++speed) speeds_[speed]->setChecked(speed == playback_speed);
  continue_->setChecked(continue_on_failure);
  scripts_->setText(Q(scripts_folder));
  input_->setText(Q(input_folder));
  output_->setText(Q(output_root_folder));
  known_good_->setText(Q(known_good_folder));
}

bool SettingsDialog::ReadControls() {
  start_url = S(url_);
  verbose_logging = verbose_->isChecked();
  use_built_in_dev_tools = built_in_->isChecked();
  if (fixed_port_->isChecked()) {
    // Only a port number replaces the stored one; anything else keeps it.
    bool number = false;
    const uint port = port_->text().toUInt(&number);
    if (number && port > 0 && port <= static_cast<uint>(kMaxPort)) dev_tools_port = static_cast<int>(port);
  } else {
    dev_tools_port = 0;
  }
  // Goes through SetScriptsFolder so that a changed folder is recorded.
  SetScriptsFolder(S(scripts_));
  input_folder = S(input_);
  output_root_folder = S(output_);
  known_good_folder = S(known_good_);
  // With no button ticked the chain falls through to 2.
  playback_speed = speeds_[0]->isChecked() ? 0 : speeds_[1]->isChecked() ? 1 : 2;
  continue_on_failure = continue_->isChecked();
  // Returned as ReadControls' contract asks; OnOk ignores the value.
  return continue_on_failure;
}

void SettingsDialog::CloseWithOk() { accept(); }

void SettingsDialog::done(int result) {
  // accept, reject and closing the window all end here, so the current dialog is cleared however
  // this one closes.
  Closed();
  QDialog::done(result);
}

void SettingsDialog::ShowError(const std::string& text) {
  // A local box run modally over the dialog; it returns once OK is pressed or the box is closed.
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kInvalidSettingsTitle), Q(text), QMessageBox::Ok, this);
  box.exec();
}

void SettingsDialog::ChooseFolder(int editId) {
  // qobject_cast yields null when the id does not name a QLineEdit.
  auto* edit = qobject_cast<QLineEdit*>(Control(editId));
  if (!edit || !file_io_) return;
  std::string chosen;
  // The edit's current text is the starting folder; the text changes only when a folder was
  // chosen.
  if (file_io_->ChooseFolder(S(edit), kChooseDirectoryTitle, &chosen)) edit->setText(Q(chosen));
}

}  // namespace quorl_authoring_tool_shell
