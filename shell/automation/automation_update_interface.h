// What playback and recording show on the main window's automation toolbar.
// The window implements the last five operations; the first three are built
// on them here, so every window shows the same thing for the same state.
#ifndef QUORL_SHELL_AUTOMATION_AUTOMATION_UPDATE_INTERFACE_H_
#define QUORL_SHELL_AUTOMATION_AUTOMATION_UPDATE_INTERFACE_H_

#include <string>

#include "shell/automation/script_state.h"

namespace quorl_authoring_tool_shell::automation {

// EnableButtons mask bits; kAllButtons selects every control.
inline constexpr unsigned kScriptSelectorBit = 0x1;
inline constexpr unsigned kRecordButtonBit = 0x10;
inline constexpr unsigned kSettingsButtonBit = 0x100;
inline constexpr unsigned kOpenLogButtonBit = 0x1000;
inline constexpr unsigned kPlayButtonBit = 0x10000;
inline constexpr unsigned kAllButtons = ~0u;

class AutomationUpdateInterface {
 public:
  virtual ~AutomationUpdateInterface() = default;

  virtual void UpdateForScriptState(ScriptState state);
  virtual void UpdateForRecording(bool recording);
  virtual void ShowStatus(const std::string& text);

  virtual void SetStatusText(const std::string& /*text*/) {}
  virtual void EnableButtons(bool /*enable*/, unsigned /*mask*/) {}
  // Back, forward, stop, reload and the address box.
  virtual void EnableNavigation(bool /*enable*/) {}
  // The play button shows its stop image while playing.
  virtual void ShowPlaying(bool /*playing*/) {}
  // The record button shows its stop image while recording.
  virtual void ShowRecording(bool /*recording*/) {}
};

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_AUTOMATION_UPDATE_INTERFACE_H_
