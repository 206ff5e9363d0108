// The web browsers the user has installed, as the desktop knows them: the
// desktop entries of the user's and the system's application folders
// (Flatpak and Snap exports included) and the desktop's default web browser
// (the "x-scheme-handler/http" default of the mimeapps.list files).
#ifndef QUORL_SHELL_LINUX_DESKTOP_BROWSERS_H_
#define QUORL_SHELL_LINUX_DESKTOP_BROWSERS_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/linux/desktop_entry.h"

namespace quorl_authoring_tool_shell {

// Where desktop entries and default-application settings are looked for.
struct DesktopFolders {
  // Application folders, the one that wins first.
  std::vector<std::string> userApplications;
  std::vector<std::string> systemApplications;
  // mimeapps.list files, the one that wins first.
  std::vector<std::string> mimeappsLists;

  // From XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS and
  // XDG_CURRENT_DESKTOP (with their standard defaults), plus the Flatpak and
  // Snap export folders.
  static DesktopFolders FromEnvironment();
};

// How one browser shows up among desktop entries: its desktop ids (without
// ".desktop"), or the base name of the program its entry starts.
struct DesktopBrowserNames {
  std::vector<std::string> desktopIds;
  std::vector<std::string> programs;
};

class DesktopBrowsers {
 public:
  enum class Scope { kUser, kSystem };
  // Browser client name -> how it shows up.
  using Clients = std::map<std::string, DesktopBrowserNames>;
  // Finds a program given by bare name (on PATH and the standard folders); "" when absent.
  using ProgramFinder = std::function<std::string(const std::string& name)>;

  DesktopBrowsers(DesktopFolders folders, Clients clients, ProgramFinder findProgram);

  // The executable (absolute path) of the client's browser installed in the
  // scope's folders, the desktop's default browser first; "" when none is
  // installed there. A client name ending in ".desktop" names an entry itself.
  std::string FindProgram(const std::string& clientName, Scope scope);
  // The client whose browser is the desktop's default web browser, else the
  // default's desktop id ("name.desktop"); "" when no default is set or its
  // entry is not installed.
  std::string DefaultClient();

 private:
  struct Found {
    std::string id;  // "firefox.desktop"
    std::string folder;
    Scope scope;
    DesktopEntry entry;
  };

  // Rescans the folders when one of them changed since the last scan.
  void Refresh();
  std::string DefaultIdLocked();
  bool Matches(const Found& found, const DesktopBrowserNames& names);
  // The absolute path of the program the entry starts, "" when it is not installed.
  std::string ProgramOf(const Found& found);

  DesktopFolders folders_;
  Clients clients_;
  ProgramFinder findProgram_;
  std::mutex mutex_;
  std::vector<Found> found_;
  std::vector<std::pair<long long, long>> scannedTimes_;  // each folder's change time
  bool scanned_ = false;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_DESKTOP_BROWSERS_H_
