// What each script state and the recording switch show on the real developer
// toolbar, through the main window's AutomationUpdater.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <string>

#include "shell/linux/automation_updater.h"
#include "shell/linux/developer_toolbar.h"

namespace quorl_authoring_tool_shell {

QApplication* Application();  // settings_dialog_test.cc

namespace {

// The toolbar's state as one text: the enabled controls in the order list,
// record, settings, log, play, navigation ("1" enabled, "0" disabled), then
// the play and record icons.
std::string Snapshot(DeveloperToolbar& toolbar) {
  std::string text;
  for (int id : {kScriptList, kRecordButton, kSettingsButton, kOpenLogButton, kPlayButton}) {
    text += toolbar.Control(id)->isEnabled() ? '1' : '0';
  }
  text += ' ';
  for (int id : {kBackButton, kForwardButton, kStopButton, kReloadButton, kAddressBox}) {
    text += toolbar.Control(id)->isEnabled() ? '1' : '0';
  }
  return text + " " + toolbar.IconName(kPlayButton).toStdString() + " " +
         toolbar.IconName(kRecordButton).toStdString();
}

TEST(ToolbarUpdatesTest, EachScriptStateShowsItsControls) {
  Application();
  struct Case {
    int state;
    bool fromPlaying;  // start from the toolbar of a playing script
    const char* expected;
  };
  const Case cases[] = {
      {0, false, "00000 11111 play record"},  // idle: every button off
      {1, false, "00001 11111 play record"},  // created: only play stays
      {2, false, "00000 11111 play record"},  // parsing
      {3, true, "11111 00000 stop record"},   // parse failed: buttons back
      {4, true, "11111 00000 stop record"},   // ready
      {5, false, "00001 00000 stop record"},  // playing: only stop, no navigation
      {6, true, "00001 00000 stop record"},   // a command: nothing changes
      {7, true, "11111 11111 play record"},   // stopped
      {8, true, "11111 11111 play record"},   // succeeded
      {9, true, "11111 11111 play record"},   // failed
  };
  for (const Case& c : cases) {
    DeveloperToolbar toolbar;
    AutomationUpdater updater(&toolbar);
    if (c.fromPlaying) updater.UpdateForScriptState(automation::ScriptState::Playing);
    updater.UpdateForScriptState(static_cast<automation::ScriptState>(c.state));
    EXPECT_EQ(Snapshot(toolbar), c.expected) << "state " << c.state;
  }
}

TEST(ToolbarUpdatesTest, RecordingLeavesOnlyItsStopButton) {
  Application();
  DeveloperToolbar toolbar;
  AutomationUpdater updater(&toolbar);
  auto* status = static_cast<QLabel*>(toolbar.Control(kStatusLine));
  updater.UpdateForRecording(true);
  EXPECT_EQ(Snapshot(toolbar), "01000 00000 play stop");
  EXPECT_EQ(status->toolTip(), QStringLiteral("Recording"));
  updater.UpdateForRecording(false);
  EXPECT_EQ(Snapshot(toolbar), "11111 11111 play record");
  EXPECT_EQ(status->toolTip(), QString());
  updater.ShowStatus("Script failed: Line 3");
  EXPECT_EQ(status->toolTip(), QStringLiteral("Script failed: Line 3"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
