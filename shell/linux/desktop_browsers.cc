/*
 * Finds installed web browsers through XDG desktop entries and the mimeapps.list defaults.
 * FromEnvironment builds the ordered folder and list paths. A DesktopBrowsers caches the usable
 * Application entries of those folders in found_, and Refresh rescans only when a top folder's
 * modification time changed. FindProgram and DefaultClient hold the mutex, refresh, and read the
 * http scheme default from the first mimeapps.list that sets it. They then resolve an entry to an
 * executable through ProgramOf, which handles env wrappers, TryExec, bare program names and
 * Flatpak launchers.
 */
#include "shell/linux/desktop_browsers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "shell/core/utils.h"

namespace quorl_authoring_tool_shell {

namespace {

namespace fs = std::filesystem;

constexpr char kDesktopSuffix[] = ".desktop";
constexpr char kApplicationsTail[] = "/share/applications";
// Desktop ids of entries in sub-folders join the folder names with "-".
constexpr int kMaxFolderDepth = 2;

// Only absolute values count; an unset or relative HOME or XDG variable reads as empty, so the
// caller's default applies.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// An unset or empty variable uses the fallback, and relative pieces are dropped: ':/usr/share:rel'
// yields just '/usr/share'.
std::vector<std::string> EnvironmentList(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  std::vector<std::string> pieces;
  core::Split(value && *value ? value : fallback, ':', &pieces);
  std::vector<std::string> absolute;
  for (const std::string& piece : pieces) {
    if (!piece.empty() && piece.front() == '/') absolute.push_back(piece);
  }
  return absolute;
}

// A linear search keeps first-seen order, which is the precedence order the callers rely on.
void AddOnce(std::vector<std::string>* list, const std::string& item) {
  if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsExecutable(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// A missing folder maps to {-1, 0}, so a folder appearing or vanishing also changes the time
// vector and forces a rescan.
std::pair<long long, long> ChangeTime(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return {-1, 0};
  return {static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

// Collects "<id> -> path" of the folder's entries (ids of sub-folders joined with "-").
void ListEntries(const std::string& folder, const std::string& prefix, int depth,
                 std::vector<std::pair<std::string, std::string>>* entries) {
  std::error_code error;
  // An unreadable folder contributes nothing instead of failing the whole scan.
  fs::directory_iterator it(folder, error);
  if (error) return;
  std::vector<fs::directory_entry> children(it, fs::directory_iterator());
  // Sorting by path fixes the entry order, and with it which of two entries with the same id
  // inside one folder tree wins, whatever order the directory listing returns.
  std::sort(children.begin(), children.end());
  for (const fs::directory_entry& child : children) {
    const std::string name = child.path().filename().string();
    if (child.is_directory(error)) {
      // Depth starts at 0, so entries of 'a/b/' get ids like 'a-b-x.desktop', while folders inside
      // 'a/b/' are not entered.
      if (depth < kMaxFolderDepth) ListEntries(child.path().string(), prefix + name + "-", depth + 1, entries);
    } else if (EndsWith(name, kDesktopSuffix) && child.is_regular_file(error)) {
      entries->emplace_back(prefix + name, child.path().string());
    }
  }
}

// The value of `key` in the "[Default Applications]" group of a mimeapps.list file.
std::string DefaultApplication(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  bool inGroup = false;
  while (std::getline(file, line)) {
    // Lines are trimmed before testing, and any header other than '[Default Applications]'
    // switches matching off until the next header.
    core::Trim(&line, true, true, " \t\r");
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line == "[Default Applications]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inGroup || equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    core::Trim(&name, true, true, " \t");
    if (name != key) continue;
    // A list: the first entry is the default.
    std::string value = line.substr(equals + 1);
    // For 'a.desktop;b.desktop;' the value kept is 'a.desktop'.
    value = value.substr(0, value.find(';'));
    core::Trim(&value, true, true, " \t");
    return value;
  }
  return std::string();
}

}  // namespace

DesktopFolders DesktopFolders::FromEnvironment() {
  DesktopFolders folders;
  std::string home = Environment("HOME");
  std::string dataHome = Environment("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  const std::vector<std::string> dataDirs = EnvironmentList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  const std::vector<std::string> configDirs = EnvironmentList("XDG_CONFIG_DIRS", "/etc/xdg");

  // User folders come first, with the Flatpak user export after the plain user folder; system
  // folders follow in XDG_DATA_DIRS order, then the Flatpak and Snap system exports.
  if (!dataHome.empty()) {
    AddOnce(&folders.userApplications, dataHome + "/applications");
    AddOnce(&folders.userApplications, dataHome + "/flatpak/exports/share/applications");
  }
  for (const std::string& dir : dataDirs) AddOnce(&folders.systemApplications, dir + "/applications");
  AddOnce(&folders.systemApplications, "/var/lib/flatpak/exports/share/applications");
  AddOnce(&folders.systemApplications, "/var/lib/snapd/desktop/applications");

  // Desktop-specific lists ("gnome-mimeapps.list") before the general one, per folder.
  std::vector<std::string> desktops;
  // The variable may name several desktops, as in 'A:B'; each becomes a lowercased
  // '<name>-mimeapps.list' placed ahead of mimeapps.list in every folder.
  if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) core::Split(current, ':', &desktops);
  // Config folders precede the data 'applications' folders, with the user's folder first in each
  // group.
  std::vector<std::string> listFolders;
  if (!configHome.empty()) listFolders.push_back(configHome);
  listFolders.insert(listFolders.end(), configDirs.begin(), configDirs.end());
  if (!dataHome.empty()) listFolders.push_back(dataHome + "/applications");
  for (const std::string& dir : dataDirs) listFolders.push_back(dir + "/applications");
  for (const std::string& folder : listFolders) {
    for (std::string desktop : desktops) {
      // Names containing '/' are skipped so that a desktop name cannot point the list path into
      // another folder.
      if (desktop.empty() || desktop.find('/') != std::string::npos) continue;
      std::transform(desktop.begin(), desktop.end(), desktop.begin(), [](unsigned char c) { return std::tolower(c); });
      AddOnce(&folders.mimeappsLists, folder + "/" + desktop + "-mimeapps.list");
    }
    AddOnce(&folders.mimeappsLists, folder + "/mimeapps.list");
  }
  return folders;
}

DesktopBrowsers::DesktopBrowsers(DesktopFolders folders, Clients clients, ProgramFinder findProgram)
    : folders_(std::move(folders)), clients_(std::move(clients)), findProgram_(std::move(findProgram)) {}

void DesktopBrowsers::Refresh() {
  std::vector<std::pair<long long, long>> times;
  // The cache key is the modification time of each listed top folder, in list order, user folders
  // first.
  for (const auto* list : {&folders_.userApplications, &folders_.systemApplications}) {
    for (const std::string& folder : *list) times.push_back(ChangeTime(folder));
  }
  if (scanned_ && times == scannedTimes_) return;
  scanned_ = true;
  scannedTimes_ = times;
  found_.clear();
  // The first folder holding an id wins; the same id further on is hidden by it.
  std::set<std::string> seen;
  for (Scope scope : {Scope::kUser, Scope::kSystem}) {
    for (const std::string& folder : scope == Scope::kUser ? folders_.userApplications : folders_.systemApplications) {
      std::vector<std::pair<std::string, std::string>> entries;
      ListEntries(folder, std::string(), 0, &entries);
      for (const auto& [id, path] : entries) {
        // An id taken by an earlier folder is skipped even when that earlier entry is rejected
        // below, so a hidden user entry also hides the system entry with the same id.
        if (!seen.insert(id).second) continue;
        std::optional<DesktopEntry> entry = ReadDesktopEntry(path);
        // Only visible Application entries with a command are kept, which guarantees ProgramOf a
        // non-empty exec.
        if (!entry || entry->hidden || entry->type != "Application" || entry->exec.empty()) continue;
        found_.push_back(Found{id, folder, scope, std::move(*entry)});
      }
    }
  }
}

// Expects mutex_ to be held; the first list with a non-empty http handler wins and later lists are
// not read.
std::string DesktopBrowsers::DefaultIdLocked() {
  for (const std::string& list : folders_.mimeappsLists) {
    std::string id = DefaultApplication(list, "x-scheme-handler/http");
    if (!id.empty()) return id;
  }
  return std::string();
}

bool DesktopBrowsers::Matches(const Found& found, const DesktopBrowserNames& names) {
  // Strips '.desktop', so 'x.desktop' is compared as 'x'; ListEntries only collects names ending
  // in that suffix.
  const std::string id = found.id.substr(0, found.id.size() - (sizeof(kDesktopSuffix) - 1));
  if (std::find(names.desktopIds.begin(), names.desktopIds.end(), id) != names.desktopIds.end()) return true;
  // Falls back to the base name of the resolved executable, so matching by program needs that
  // program to be installed.
  const std::string program = BaseName(ProgramOf(found));
  return !program.empty() && std::find(names.programs.begin(), names.programs.end(), program) != names.programs.end();
}

std::string DesktopBrowsers::ProgramOf(const Found& found) {
  const std::vector<std::string>& args = found.entry.exec;
  size_t i = 0;
  // "env NAME=value ... program": the program comes after the settings.
  if (BaseName(args[0]) == "env") {
    for (i = 1; i < args.size() && !args[i].empty() &&
                (args[i].find('=') != std::string::npos || args[i].front() == '-');
         ++i) {
    }
  }
  // An env line with nothing after its settings has no program.
  if (i >= args.size()) return std::string();
  // Absolute paths must be executable regular files, relative paths with a slash are refused, and
  // bare names go to the finder.
  auto resolve = [this](const std::string& program) -> std::string {
    if (program.empty()) return std::string();
    if (program.front() == '/') return IsExecutable(program) ? program : std::string();
    if (program.find('/') != std::string::npos || !findProgram_) return std::string();
    return findProgram_(program);
  };
  // A TryExec that does not resolve marks the entry as not installed, whatever Exec says.
  if (!found.entry.tryExec.empty() && resolve(found.entry.tryExec).empty()) return std::string();
  const std::string& program = args[i];
  if (BaseName(program) == "flatpak") {
    // "flatpak run [options] <app-id> ...": the export folder beside the
    // entry's folder has a launcher named after the application.
    auto run = std::find(args.begin() + i, args.end(), "run");
    // The application id is the first argument after 'run' that is not an option.
    auto app = std::find_if(run, args.end(), [](const std::string& a) { return a != "run" && !a.empty() && a.front() != '-'; });
    if (run == args.end() || app == args.end() || app->find('/') != std::string::npos ||
        !EndsWith(found.folder, kApplicationsTail))
      return std::string();
    // For the folder '/var/lib/flatpak/exports/share/applications', exports is
    // '/var/lib/flatpak/exports' and the launcher is '/var/lib/flatpak/exports/bin/<app-id>'.
    const std::string exports = found.folder.substr(0, found.folder.size() - (sizeof(kApplicationsTail) - 1));
    const std::string launcher = exports + "/bin/" + *app;
    return IsExecutable(launcher) ? launcher : std::string();
  }
  return resolve(program);
}

std::string DesktopBrowsers::FindProgram(const std::string& clientName, Scope scope) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty name returns before Refresh, so it never triggers a scan.
  if (clientName.empty()) return std::string();
  Refresh();
  const bool namesEntry = EndsWith(clientName, kDesktopSuffix);
  auto client = clients_.find(clientName);
  // A name that is neither an entry id nor a known client yields nothing; this also keeps client
  // valid for Matches below.
  if (!namesEntry && client == clients_.end()) return std::string();
  const std::string defaultId = DefaultIdLocked();
  std::vector<const Found*> candidates;
  for (const Found& found : found_) {
    // Only entries of the requested scope count, so a user entry never answers a system query.
    if (found.scope != scope) continue;
    if (namesEntry ? found.id == clientName : Matches(found, client->second)) candidates.push_back(&found);
  }
  // The desktop's default browser first, then the folders' order.
  std::stable_partition(candidates.begin(), candidates.end(), [&](const Found* f) { return f->id == defaultId; });
  for (const Found* found : candidates) {
    std::string program = ProgramOf(*found);
    // Candidates whose program does not resolve are passed over in favour of the next one.
    if (!program.empty()) return program;
  }
  return std::string();
}

std::string DesktopBrowsers::DefaultClient() {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh();
  const std::string defaultId = DefaultIdLocked();
  if (defaultId.empty()) return std::string();
  for (const Found& found : found_) {
    if (found.id != defaultId) continue;
    // A default whose program is not installed counts as no default at all.
    if (ProgramOf(found).empty()) return std::string();
    // Clients are tried in map order, so the alphabetically first matching client name wins.
    for (const auto& [name, names] : clients_) {
      if (Matches(found, names)) return name;
    }
    // When no client matches, the raw id such as 'name.desktop' is returned.
    return defaultId;
  }
  return std::string();
}

}  // namespace quorl_authoring_tool_shell
