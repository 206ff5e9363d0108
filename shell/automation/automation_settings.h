// The automation settings: the four folders, the playback speed and whether a
// session goes on after a failed script. Stored in the "Settings" section of
// the preferences; the folders default to "zel_automation" in the user's
// documents folder and are created when missing.
#ifndef QUORL_SHELL_AUTOMATION_AUTOMATION_SETTINGS_H_
#define QUORL_SHELL_AUTOMATION_AUTOMATION_SETTINGS_H_

#include <string>

#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/core/preference_manager_base.h"

namespace quorl_authoring_tool_shell::automation {

inline constexpr char kAutomationFolderName[] = "zel_automation";
// Playback speed: 0 slow, 1 normal, 2 fast.
inline constexpr int kDefaultPlaybackSpeed = 1;
inline constexpr bool kDefaultContinueOnFailure = true;

struct AutomationFolders {
  std::string scripts;
  std::string input;
  std::string knownGood;
  std::string outputRoot;
};

struct AutomationSettings {
  AutomationFolders folders;
  // The folder of the session that is playing (empty outside a session).
  std::string sessionOutputFolder;
  int playbackSpeed = kDefaultPlaybackSpeed;
  bool continueOnFailure = kDefaultContinueOnFailure;
};

// The default folders below documentsFolder + "/zel_automation/": "scripts",
// "input", "known_good", "output". All empty when documentsFolder is empty.
AutomationFolders DefaultAutomationFolders(const std::string& documentsFolder);
// The default folders for this user (empty when there is no documents folder).
AutomationFolders DefaultAutomationFolders(core::PlatformUtilsBase* platform);

// Reads the settings (defaults where a value is absent), turns the folders'
// separators into the platform's and creates each missing folder with its
// parents; a folder that cannot be made is logged as a WARNING
// "Unable to create automation folder: " + path, and reading still succeeds.
AutomationSettings LoadAutomationSettings(preferences::PreferenceManagerBase* preferences,
                                          file_io::FileIOManagerBase* fileIO, const AutomationFolders& defaults);
// Creates the folder and its parents unless it exists; false (with the
// WARNING above) when it cannot be made.
bool EnsureAutomationFolder(file_io::FileIOManagerBase* fileIO, const std::string& path);
// Writes the four folders (non-empty ones), the speed and continue-on-failure.
void SaveAutomationSettings(preferences::PreferenceManagerBase* preferences, const AutomationSettings& settings);

}  // namespace quorl_authoring_tool_shell::automation

#endif  // QUORL_SHELL_AUTOMATION_AUTOMATION_SETTINGS_H_
