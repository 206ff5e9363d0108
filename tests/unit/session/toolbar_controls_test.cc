// The developer toolbar's automation controls on a real manager: the settings
// button's dialog and the script list it refills.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/automation/automation_manager.h"
#include "shell/core/preference_keys.h"
#include "shell/linux/automation_toolbar_controls.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/main_window.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preference_manager.h"
#include "shell/linux/settings_dialog.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

namespace keys = preferences;
using ::testing::ElementsAre;

QApplication* Application() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "playback_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return application;
}

std::vector<std::string> ListedScripts(DeveloperToolbar* toolbar) {
  auto* list = qobject_cast<QComboBox*>(toolbar->Control(kScriptList));
  std::vector<std::string> names;
  for (int i = 0; i < list->count(); ++i) names.push_back(list->itemText(i).toStdString());
  return names;
}

TEST(ToolbarControlsTest, SettingsDialogOkRereadsTheSettingsAndACaseOnlyChangeRefillsTheList) {
  Application();
  test_support::ScopedTempDir profile;
  test_support::ScopedEnvironment environment(
      {{"HOME", profile.path()}, {"XDG_DATA_HOME", profile.Child("data")}, {"XDG_CONFIG_HOME", profile.Child("config")}});
  framework_double::FrameworkDouble framework;
  preferences::PreferenceManager preferences(profile.Child("preferences.json"));
  PlatformUtils platform;
  framework::RefPtr<FileIOManager> fileIO = new FileIOManager();
  for (const char* folder : {"in", "out", "kg", "scripts", "SCRIPTS"}) {
    std::filesystem::create_directories(profile.Child(folder));
  }
  for (const char* file : {"scripts/b.txt", "scripts/a.list", "scripts/notes.md", "SCRIPTS/upper.txt"}) {
    ASSERT_TRUE(test_support::WriteFile(profile.Child(file), "Sleep(1)\n"));
  }
  preferences.SetString(keys::kSettingsSection, keys::kStartUrl, "https://a.invalid/");
  preferences.SetString(keys::kSettingsSection, keys::kAutomationInputFolder, profile.Child("in"));
  preferences.SetString(keys::kSettingsSection, keys::kAutomationOutputRootFolder, profile.Child("out"));
  preferences.SetString(keys::kSettingsSection, keys::kAutomationKnownGoodFolder, profile.Child("kg"));
  preferences.SetString(keys::kSettingsSection, keys::kAutomationScriptFolder, profile.Child("scripts"));
  framework::RefPtr<cef_objects::QuorlCefClient> client =
      new cef_objects::QuorlCefClient(fileIO, nullptr, &platform, &preferences, 9333, true);
  const automation::AutomationFolders defaults = automation::DefaultAutomationFolders(&platform);
  automation::AutomationManager manager(client, nullptr, defaults);
  manager.Initialize();
  AutomationToolbarControls controls(&manager, fileIO, &preferences, defaults);
  MainWindow window(true, &preferences, &platform);
  window.SetAutomationControls(&controls);
  window.FillScriptList();
  EXPECT_THAT(ListedScripts(window.toolbar()), ElementsAre("a.list", "b.txt"));

  // The settings button opens the dialog; the user changes only the
  // capitalisation of the scripts folder, picks "Slow" and presses OK.
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<SettingsDialog*>(SettingsDialogBase::Current());
    if (!dialog) return;
    qobject_cast<QLineEdit*>(dialog->Control(kScriptsFolderEdit))->setText(QString::fromStdString(profile.Child("SCRIPTS")));
    qobject_cast<QAbstractButton*>(dialog->Control(kSlowRadio))->setChecked(true);
    qobject_cast<QPushButton*>(dialog->Control(kSettingsOk))->click();
    answered = true;
  });
  window.RunCommand(kSettingsButton);
  ASSERT_TRUE(answered);
  EXPECT_EQ(manager.GetScriptsFolder(), profile.Child("SCRIPTS"));
  EXPECT_EQ(manager.GetPlaybackSpeed(), 0);
  EXPECT_THAT(ListedScripts(window.toolbar()), ElementsAre("upper.txt"));

  // Cancel changes nothing.
  QTimer::singleShot(0, [] {
    if (auto* dialog = dynamic_cast<SettingsDialog*>(SettingsDialogBase::Current())) {
      qobject_cast<QPushButton*>(dialog->Control(kSettingsCancel))->click();
    }
  });
  window.RunCommand(kSettingsButton);
  EXPECT_THAT(ListedScripts(window.toolbar()), ElementsAre("upper.txt"));
  window.SetAutomationControls(nullptr);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
