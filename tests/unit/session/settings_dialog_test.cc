// The settings dialog on Qt's off-screen platform, with real preferences and
// real folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/core/preference_keys.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/preference_manager.h"
#include "shell/linux/settings_dialog.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

namespace keys = preferences;
using test_support::ScopedTempDir;

}  // namespace

// One QApplication serves the whole process and is made on the first call. The offscreen platform
// is set before the QApplication is built. argc and argv are static because QApplication keeps
// referring to them for as long as it lives.
QApplication* Application() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "session_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return application;
}

namespace {

// The dialog with its error box recorded instead of shown.
class RecordingSettingsDialog : public SettingsDialog {
 public:
  using SettingsDialog::SettingsDialog;
  // Each ShowError call appends here, so a check can count the error boxes and read their texts.
  std::vector<std::string> errors;

 protected:
  void ShowError(const std::string& text) override { errors.push_back(text); }
};

class SettingsDialogTest : public ::testing::Test {
 protected:
  // Application() runs before any widget is made, because Qt widgets need a QApplication. The four
  // folders that StoreExistingFolders names are created here.
  SettingsDialogTest() : preferences_(temp_.Child("preferences.json")), file_io_(new FileIOManager()) {
    Application();
    for (const char* name : {"in", "out", "kg", "scripts"}) file_io_->CreateDirectory(temp_.Child(name));
  }

  void StoreFolders(const std::string& input, const std::string& output, const std::string& knownGood,
                    const std::string& scripts) {
    preferences_.SetString("Settings", keys::kAutomationInputFolder, input);
    preferences_.SetString("Settings", keys::kAutomationOutputRootFolder, output);
    preferences_.SetString("Settings", keys::kAutomationKnownGoodFolder, knownGood);
    preferences_.SetString("Settings", keys::kAutomationScriptFolder, scripts);
  }
  void StoreExistingFolders() {
    StoreFolders(temp_.Child("in"), temp_.Child("out"), temp_.Child("kg"), temp_.Child("scripts"));
  }

  template <class T>
  T* Get(RecordingSettingsDialog& dialog, int id) {
    // qobject_cast gives null when the control is not a T.
    return qobject_cast<T*>(dialog.Control(id));
  }
  int StoredInt(const char* key) {
    int value = -1;
    // Gives -1 when the key was never stored, which is how CancelSavesNothing tells that nothing
    // was saved.
    return preferences_.GetInt("Settings", key, &value, -1) ? value : -1;
  }

  ScopedTempDir temp_;
  preferences::PreferenceManager preferences_;
  framework::RefPtr<FileIOManager> file_io_;
  // Default-constructed, so its folders are empty unless a test fills them.
  automation::AutomationFolders defaults_;
};

TEST_F(SettingsDialogTest, AllFourMissingFoldersAreListedInOrderAndNothingIsSaved) {
  StoreFolders(temp_.Child("no-in"), temp_.Child("no-out"), temp_.Child("no-kg"), temp_.Child("no-scripts"));
  RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
  // Prepare makes this dialog the current one, and closing it with OK or Cancel clears that again.
  dialog.Prepare();
  EXPECT_EQ(SettingsDialogBase::Current(), &dialog);
  Get<QCheckBox>(dialog, kVerboseLoggingCheck)->setChecked(false);
  Get<QPushButton>(dialog, kSettingsOk)->click();
  // All four folders are missing. OK shows one error listing them in a fixed order (input, output,
  // known good, script), each line ending in a newline, and the dialog is rejected.
  ASSERT_EQ(dialog.errors.size(), 1u);
  EXPECT_EQ(dialog.errors[0],
            "The input folder does not exist.\nThe output folder does not exist.\n"
            "The known good folder does not exist.\nThe script folder does not exist.\n");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // GetBool returns false, so the verbose setting was never stored, although its box was changed.
  bool verbose = true;
  EXPECT_FALSE(preferences_.GetBool("Settings", keys::kVerboseLogging, &verbose, true));

  // Mending one folder leaves the other three lines, still in order.
  Get<QLineEdit>(dialog, kOutputFolderEdit)->setText(QString::fromStdString(temp_.Child("out")));
  Get<QPushButton>(dialog, kSettingsOk)->click();
  ASSERT_EQ(dialog.errors.size(), 2u);
  EXPECT_EQ(dialog.errors[1],
            "The input folder does not exist.\nThe known good folder does not exist.\n"
            "The script folder does not exist.\n");
}

TEST_F(SettingsDialogTest, LoadsWithTheDialogsDefaultsAndSavesOnOk) {
  StoreExistingFolders();
  RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
  dialog.Prepare();
  // Nothing stored: both boxes ticked, normal speed, continue on failure.
  EXPECT_TRUE(Get<QCheckBox>(dialog, kVerboseLoggingCheck)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(dialog, kBuiltInDevToolsCheck)->isChecked());
  EXPECT_FALSE(Get<QCheckBox>(dialog, kFixedPortCheck)->isChecked());
  EXPECT_FALSE(Get<QLineEdit>(dialog, kPortEdit)->isEnabled());
  EXPECT_TRUE(Get<QRadioButton>(dialog, kNormalRadio)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(dialog, kContinueOnFailureCheck)->isChecked());
  EXPECT_EQ(Get<QLineEdit>(dialog, kScriptsFolderEdit)->text().toStdString(), temp_.Child("scripts"));
  EXPECT_EQ(Get<QLineEdit>(dialog, kKnownGoodFolderEdit)->text().toStdString(), temp_.Child("kg"));

  // After OK the settings are stored: the new start address, both ticked boxes as 1, the unticked
  // fixed port as 0, continue on failure as 0, and normal speed as 1.
  Get<QLineEdit>(dialog, kStartUrlEdit)->setText(QStringLiteral("https://app.invalid/"));
  Get<QCheckBox>(dialog, kContinueOnFailureCheck)->setChecked(false);
  Get<QPushButton>(dialog, kSettingsOk)->click();
  EXPECT_TRUE(dialog.errors.empty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(SettingsDialogBase::Current(), nullptr);
  // The scripts folder text was left as stored, so it counts as unchanged.
  EXPECT_FALSE(dialog.scripts_folder_changed());
  std::string url;
  EXPECT_TRUE(preferences_.GetString("Settings", keys::kStartUrl, &url, ""));
  EXPECT_EQ(url, "https://app.invalid/");
  EXPECT_EQ(StoredInt(keys::kVerboseLogging), 1);
  EXPECT_EQ(StoredInt(keys::kUseBuiltInDevTools), 1);
  EXPECT_EQ(StoredInt(keys::kDevToolsPort), 0);
  EXPECT_EQ(StoredInt(keys::kAutomationContinueOnFailure), 0);
  EXPECT_EQ(StoredInt(keys::kAutomationPlaybackSpeed), 1);
}

TEST_F(SettingsDialogTest, AbsentFoldersShowTheFoldersAutomationUses) {
  // With no folders stored, the edits show the defaults the dialog was given.
  defaults_ = automation::DefaultAutomationFolders(temp_.path());
  RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
  dialog.Prepare();
  EXPECT_EQ(Get<QLineEdit>(dialog, kScriptsFolderEdit)->text().toStdString(), defaults_.scripts);
  EXPECT_EQ(Get<QLineEdit>(dialog, kInputFolderEdit)->text().toStdString(), defaults_.input);
  EXPECT_EQ(Get<QLineEdit>(dialog, kOutputFolderEdit)->text().toStdString(), defaults_.outputRoot);
  EXPECT_EQ(Get<QLineEdit>(dialog, kKnownGoodFolderEdit)->text().toStdString(), defaults_.knownGood);
}

TEST_F(SettingsDialogTest, SpeedsAreStoredAsZeroOneTwo) {
  StoreExistingFolders();
  // Slow, fast and normal store 0, 2 and 1. Normal comes last, so the loop also shows that a later
  // choice replaces the stored 2.
  for (const auto& [radio, stored] : {std::pair{kSlowRadio, 0}, std::pair{kFastRadio, 2}, std::pair{kNormalRadio, 1}}) {
    RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
    dialog.Prepare();
    Get<QRadioButton>(dialog, radio)->setChecked(true);
    Get<QPushButton>(dialog, kSettingsOk)->click();
    EXPECT_EQ(StoredInt(keys::kAutomationPlaybackSpeed), stored) << radio;
    // The next opening selects what was stored.
    RecordingSettingsDialog reopened(nullptr, file_io_, &preferences_, defaults_);
    reopened.Prepare();
    EXPECT_TRUE(Get<QRadioButton>(reopened, radio)->isChecked()) << radio;
  }
}

TEST_F(SettingsDialogTest, FixedPortBox) {
  StoreExistingFolders();
  struct Case {
    const char* name;
    int stored;        // before the dialog
    bool tick;         // the box ticked on OK
    const char* text;  // the port box's text on OK
    int expected;
  };
  // 0, an empty box and 70000 are refused, so the stored 9444 stays. Unticking stores 0 whatever
  // the port box holds.
  const Case cases[] = {
      {"ticked with a port", 0, true, "9333", 9333},
      {"ticked with an empty box keeps the stored port", 9444, true, "", 9444},
      {"ticked with zero keeps the stored port", 9444, true, "0", 9444},
      {"ticked with more than a port keeps the stored port", 9444, true, "70000", 9444},
      {"unticked clears the port", 9444, false, "9555", 0},
  };
  for (const Case& c : cases) {
    preferences_.SetInt("Settings", keys::kDevToolsPort, c.stored);
    RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
    dialog.Prepare();
    auto* box = Get<QCheckBox>(dialog, kFixedPortCheck);
    auto* port = Get<QLineEdit>(dialog, kPortEdit);
    // A stored port above 0 opens the dialog ticked with that port shown. A stored 0 opens it
    // unticked and empty.
    EXPECT_EQ(box->isChecked(), c.stored > 0) << c.name;
    EXPECT_EQ(port->text(), c.stored > 0 ? QString::number(c.stored) : QString()) << c.name;
    box->setChecked(c.tick);
    // The port box is enabled exactly while the tick box is ticked.
    EXPECT_EQ(port->isEnabled(), c.tick) << c.name;
    port->setText(QString::fromLatin1(c.text));
    Get<QPushButton>(dialog, kSettingsOk)->click();
    EXPECT_EQ(StoredInt(keys::kDevToolsPort), c.expected) << c.name;
  }
}

TEST_F(SettingsDialogTest, ScriptsFolderChangeIsExactIncludingCapitalisation) {
  StoreExistingFolders();
  // "SCRIPTS" is made as a folder of its own so that OK accepts it. On a case-sensitive file
  // system it is a different folder from "scripts".
  file_io_->CreateDirectory(temp_.Child("SCRIPTS"));
  struct Case {
    std::string text;
    bool changed;
  };
  // The comparison is against the folder stored when the dialog opens, and it is case-sensitive.
  // The first round keeps "scripts". The second stores "SCRIPTS" as a change. So the third, going
  // back to "scripts", is a change as well.
  for (const Case& c : {Case{temp_.Child("scripts"), false}, Case{temp_.Child("SCRIPTS"), true},
                        Case{temp_.Child("scripts"), true}}) {
    RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
    dialog.Prepare();
    Get<QLineEdit>(dialog, kScriptsFolderEdit)->setText(QString::fromStdString(c.text));
    Get<QPushButton>(dialog, kSettingsOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.text;
    EXPECT_EQ(dialog.scripts_folder_changed(), c.changed) << c.text;
  }
}

TEST_F(SettingsDialogTest, CancelSavesNothing) {
  StoreExistingFolders();
  RecordingSettingsDialog dialog(nullptr, file_io_, &preferences_, defaults_);
  dialog.Prepare();
  // Cancel drops the choice of fast. The speed was never stored before, and it stays unstored.
  Get<QRadioButton>(dialog, kFastRadio)->setChecked(true);
  Get<QPushButton>(dialog, kSettingsCancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(SettingsDialogBase::Current(), nullptr);
  EXPECT_EQ(StoredInt(keys::kAutomationPlaybackSpeed), -1);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
