/*
 * Provides the default automation folders under the documents folder, and loads and saves the
 * folders, playback speed and continue-on-failure flag through the preference manager.
 * LoadAutomationSettings starts from folders the caller supplies, such as those from
 * DefaultAutomationFolders, and overlays stored values. It then converts separators and creates
 * each folder through EnsureAutomationFolder, and SaveAutomationSettings writes the same keys
 * back. The session output folder is neither read nor written here.
 */
#include "shell/automation/automation_settings.h"

#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"
#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell::automation {

namespace keys = preferences;

AutomationFolders DefaultAutomationFolders(const std::string& documentsFolder) {
  AutomationFolders folders;
  // Returning early keeps back() from being called on an empty string, and every field stays
  // empty; for example, "/home/u/Docs" gives "/home/u/Docs/zel_automation/scripts".
  if (documentsFolder.empty()) return folders;
  std::string base = documentsFolder;
  if (base.back() != '/') base += '/';
  base += std::string(kAutomationFolderName) + "/";
  folders.scripts = base + "scripts";
  folders.outputRoot = base + "output";
  folders.input = base + "input";
  folders.knownGood = base + "known_good";
  return folders;
}

AutomationFolders DefaultAutomationFolders(core::PlatformUtilsBase* platform) {
  std::string documents;
  // A null platform and a failed lookup both end in an empty string, so every folder comes back
  // empty.
  if (!platform || !platform->GetDocumentsFolder(&documents)) documents.clear();
  return DefaultAutomationFolders(documents);
}

bool EnsureAutomationFolder(file_io::FileIOManagerBase* fileIO, const std::string& path) {
  // An empty path or a null manager fails quietly, without the WARNING below.
  if (path.empty() || !fileIO) return false;
  if (fileIO->DirectoryExists(path) || fileIO->CreateDirectory(path)) return true;
  QLOG(WARNING) << core::kAutomationLogPrefix << "Unable to create automation folder: " << path;
  return false;
}

AutomationSettings LoadAutomationSettings(preferences::PreferenceManagerBase* preferences,
                                          file_io::FileIOManagerBase* fileIO, const AutomationFolders& defaults) {
  AutomationSettings settings;
  // Each row ties a preference key to the field it fills and to the value used when nothing is
  // stored, so one loop handles all four folders.
  struct Folder {
    const char* key;
    std::string* value;
    const std::string& fallback;
  };
  const Folder folders[] = {
      {keys::kAutomationScriptFolder, &settings.folders.scripts, defaults.scripts},
      {keys::kAutomationOutputRootFolder, &settings.folders.outputRoot, defaults.outputRoot},
      {keys::kAutomationInputFolder, &settings.folders.input, defaults.input},
      {keys::kAutomationKnownGoodFolder, &settings.folders.knownGood, defaults.knownGood},
  };
  for (const Folder& folder : folders) {
    // Without preferences, or when the read reports failure, the field is set to the fallback
    // explicitly.
    if (!preferences || !preferences->GetString(keys::kSettingsSection, folder.key, folder.value, folder.fallback)) {
      *folder.value = folder.fallback;
    }
  }
  // Without preferences, speed and continue-on-failure keep the struct's defaults.
  if (preferences) {
    preferences->GetInt(keys::kSettingsSection, keys::kAutomationPlaybackSpeed, &settings.playbackSpeed,
                        kDefaultPlaybackSpeed);
    preferences->GetBool(keys::kSettingsSection, keys::kAutomationContinueOnFailure, &settings.continueOnFailure,
                         kDefaultContinueOnFailure);
  }
  for (const Folder& folder : folders) {
    core::ToPlatformSeparators(folder.value);
    // The result is ignored: a folder that cannot be made is only logged, and loading still
    // returns the settings; empty folders are not created.
    if (!folder.value->empty()) EnsureAutomationFolder(fileIO, *folder.value);
  }
  return settings;
}

void SaveAutomationSettings(preferences::PreferenceManagerBase* preferences, const AutomationSettings& settings) {
  // A null manager writes nothing; sessionOutputFolder is never stored.
  if (!preferences) return;
  // The store refuses empty strings; an empty folder keeps what is stored.
  preferences->SetString(keys::kSettingsSection, keys::kAutomationScriptFolder, settings.folders.scripts);
  preferences->SetString(keys::kSettingsSection, keys::kAutomationOutputRootFolder, settings.folders.outputRoot);
  preferences->SetString(keys::kSettingsSection, keys::kAutomationInputFolder, settings.folders.input);
  preferences->SetString(keys::kSettingsSection, keys::kAutomationKnownGoodFolder, settings.folders.knownGood);
  preferences->SetInt(keys::kSettingsSection, keys::kAutomationPlaybackSpeed, settings.playbackSpeed);
  preferences->SetBool(keys::kSettingsSection, keys::kAutomationContinueOnFailure, settings.continueOnFailure);
}

}  // namespace quorl_authoring_tool_shell::automation
