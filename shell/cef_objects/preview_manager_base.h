// The browsers a document can be previewed in, and launching them.
#ifndef QUORL_SHELL_CEF_OBJECTS_PREVIEW_MANAGER_BASE_H_
#define QUORL_SHELL_CEF_OBJECTS_PREVIEW_MANAGER_BASE_H_

#include <map>
#include <string>
#include <vector>

namespace quorl_authoring_tool_shell::cef_objects {

// Results of the launch operations.
enum PreviewLaunchResult { kPreviewLaunched = 0, kPreviewBrowserNotFound = 1, kPreviewLaunchFailed = 2 };

class PreviewManagerBase {
 public:
  // Browser name -> the registry client names to try, in order ("edge" is a
  // marker that means "use the install path").
  using KnownBrowsers = std::map<std::string, std::vector<std::string>>;

  explicit PreviewManagerBase(KnownBrowsers knownBrowsers) : knownBrowsers_(std::move(knownBrowsers)) {}
  virtual ~PreviewManagerBase() = default;

  // The installed browsers as a comma-separated list of quoted names, in name order.
  virtual bool GetBrowserList(std::string* text) = 0;
  virtual PreviewLaunchResult LaunchInBrowser(const std::string& url, const std::string& browserName) = 0;
  // The desktop's default handler first, then the named (or first known) browser.
  virtual PreviewLaunchResult OpenWithDefaultApp(const std::string& url, const std::string& browserName) = 0;
  // A file URL for a local path, with the characters a URL cannot carry escaped.
  virtual bool MakeFileUrl(const std::string& path, std::string* url) = 0;
  virtual PreviewLaunchResult LaunchWithDefaultHandler(const std::string& url) = 0;
  // The desktop's default web browser, else the default handler.
  virtual PreviewLaunchResult LaunchInDefaultBrowser(const std::string& url) { return LaunchWithDefaultHandler(url); }

  const KnownBrowsers& knownBrowsers() const { return knownBrowsers_; }

 protected:
  KnownBrowsers knownBrowsers_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_PREVIEW_MANAGER_BASE_H_
