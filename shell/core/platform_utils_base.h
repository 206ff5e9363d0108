// Operating-system queries and small OS actions: the application's folders, the
// browser runtime folder, version, OS facts, locale, clipboard, opening a file
// with its associated program, URL unescaping, path canonicalisation and the
// toolbar's address text. This base holds what is the same on every platform
// (the folder layout, URL mapping); the platform layer derives from it.
//
// Folder operations return absolute paths without a trailing separator and fail
// (returning false) when the path would not fit kMaxPathLength.
#ifndef QUORL_SHELL_CORE_PLATFORM_UTILS_BASE_H_
#define QUORL_SHELL_CORE_PLATFORM_UTILS_BASE_H_

#include <climits>
#include <functional>
#include <memory>
#include <string>

namespace quorl_authoring_tool_shell::core {

// Longest path in bytes, terminator included: results must be shorter.
inline constexpr size_t kMaxPathLength = PATH_MAX;

// Application data root below the local application data folder.
inline constexpr const char kAppDataSubfolder[] = "Vexmoor/Quorl Studio";

class PlatformUtilsBase {
 public:
  PlatformUtilsBase() = default;
  virtual ~PlatformUtilsBase() = default;
  PlatformUtilsBase(const PlatformUtilsBase&) = delete;
  PlatformUtilsBase& operator=(const PlatformUtilsBase&) = delete;

  // <root>/data/cache, <root>/data/CEF, <root>/logs, <root>/logs/debug.log,
  // <root>/webapp.
  virtual bool GetCacheFolder(std::string* out);
  virtual bool GetCefDataFolder(std::string* out);
  virtual bool GetLogsFolder(std::string* out);
  virtual bool GetFrameworkLogFile(std::string* out);
  virtual bool GetWebAppFolder(std::string* out);
  // The user's documents folder.
  virtual bool GetDocumentsFolder(std::string* out) = 0;
  // Shows `text` in the developer toolbar's address box, when one is connected and
  // the text is non-empty. Called on the UI thread.
  virtual void SetAddressBarText(const std::string& text) = 0;
  // Replaces the clipboard content with `text`; nothing for empty text or when no
  // clipboard is available. Called on the UI thread.
  virtual void CopyTextToClipboard(const std::string& text) = 0;
  // Percent-decodes in place ("%41" -> "A"; "+" and malformed escapes stay as they
  // are). False for empty text, or when a byte 0 would result.
  virtual bool UnescapeUrl(std::string* text);
  // Removes "." and ".." segments and repeated separators. False for empty input
  // or a result that does not fit kMaxPathLength.
  virtual bool CanonicalizePath(std::string* path);
  // The shell's version, "major.minor.build.revision".
  virtual bool GetVersionString(std::string* out) = 0;
  // OS name, major and minor version, and OS architecture code (1 for 32-bit,
  // 2 for 64-bit). False when any output is missing or a value is unknown.
  virtual bool GetOsInfo(std::string* name, int* major, int* minor, int* architecture) = 0;
  // Kept for the platform layers that need a first-use step; returns true.
  virtual bool Initialize() { return true; }
  // The user's locale ("de-DE", "pt", ...), checked against the browser runtime's
  // locale packs: falls back to the two-letter language, then to "en-US".
  virtual bool GetUserLocale(std::string* out) = 0;
  // Opens `path` with the desktop's associated program. False for an empty path
  // or when the program could not be started.
  virtual bool OpenWithShell(const std::string& path) = 0;
  // The application data root: <local application data>/Vexmoor/Quorl Studio.
  virtual bool GetAppDataFolder(std::string* out) = 0;

  // The browser runtime folder (the one that holds "locales").
  virtual bool GetRuntimeFolder(std::string* out) = 0;

  // Maps a request URL below `urlBase` to a file below `localRoot`; see the
  // implementation for the rules. False when the URL cannot be mapped.
  bool MapUrlToLocalPath(const std::string& url, const std::string& urlBase,
                         const std::string& localRoot, std::string* out);

  // Creates the platform's utilities object; null when the platform layer is not
  // linked into the program.
  static std::unique_ptr<PlatformUtilsBase> Create();
  using Factory = std::function<std::unique_ptr<PlatformUtilsBase>()>;
  // Installed by the platform layer at start-up.
  static void SetFactory(Factory factory);

 protected:
  // True when both URLs parse and name the same host (without regard to case).
  // The base has no URL parser and answers false.
  virtual bool IsSameHost(const std::string& url, const std::string& otherUrl);

 private:
  // <root>/<subfolder>.
  bool GetAppDataSubfolder(const char* subfolder, std::string* out);
};

// Joins `folder` and `name` with one separator; false when the result would not
// fit kMaxPathLength.
bool AppendPathComponent(const std::string& folder, const std::string& name, std::string* out);

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_PLATFORM_UTILS_BASE_H_
