/*
 * Maps each script state and the recording flag onto the toolbar operations, so a window only has
 * to implement the primitive enable, show and status calls.
 */
#include "shell/automation/automation_update_interface.h"

namespace quorl_authoring_tool_shell::automation {

namespace {
// Everything but the play button: what a script may not be interrupted by.
constexpr unsigned kPlaybackControls = 0x1111;
// Everything but the record button while recording.
constexpr unsigned kRecordingControls = 0x11101;
}  // namespace

void AutomationUpdateInterface::UpdateForScriptState(ScriptState state) {
  switch (state) {
    case ScriptState::Idle:
    case ScriptState::Parsing:
      // Idle and Parsing disable every control, while Created below disables all but the play
      // button and leaves that one as it was.
      EnableButtons(false, kAllButtons);
      break;
    case ScriptState::Created:
      EnableButtons(false, kPlaybackControls);
      break;
    case ScriptState::ParseFailed:
    case ScriptState::Ready:
      EnableButtons(true, kAllButtons);
      break;
    case ScriptState::Playing:
      // Navigation and the other controls are disabled, and the play button is left as it was, now
      // showing its stop image.
      EnableNavigation(false);
      EnableButtons(false, kPlaybackControls);
      ShowPlaying(true);
      break;
    case ScriptState::Stopped:
    case ScriptState::Succeeded:
    case ScriptState::Failed:
      EnableNavigation(true);
      EnableButtons(true, kPlaybackControls);
      ShowPlaying(false);
      break;
    default:  // PlayingCommand and anything unknown change nothing.
      break;
  }
}

void AutomationUpdateInterface::UpdateForRecording(bool recording) {
  if (recording) {
    EnableNavigation(false);
    // kRecordingControls covers every bit but kRecordButtonBit, so the record button keeps its
    // state while it shows its stop image.
    EnableButtons(false, kRecordingControls);
    SetStatusText("Recording");
  } else {
    EnableNavigation(true);
    EnableButtons(true, kAllButtons);
    SetStatusText(std::string());
  }
  ShowRecording(recording);
}

void AutomationUpdateInterface::ShowStatus(const std::string& text) { SetStatusText(text); }

}  // namespace quorl_authoring_tool_shell::automation
