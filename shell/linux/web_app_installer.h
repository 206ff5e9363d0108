// Keeps the web application folder (served as the static-content domain in the
// local deployment) in step with the copy of the web application installed
// with the shell: when the folder is missing, or was filled from different
// content, the installed files are copied in and a stamp of their content is
// written last.
#ifndef QUORL_SHELL_LINUX_WEB_APP_INSTALLER_H_
#define QUORL_SHELL_LINUX_WEB_APP_INSTALLER_H_

#include <string>

namespace quorl_authoring_tool_shell {

// The stamp file inside the web application folder.
inline constexpr char kWebAppStampName[] = ".quorl-webapp-stamp";

// The installed copy: $QUORL_WEBAPP_DIR when set, else
// <executable folder>/../share/quorl-studio/webapp, else the source tree's
// webapp folder this build came from. False when none exists.
bool FindInstalledWebApp(std::string* folder);

// A stamp of the folder's content (names and bytes of every file); empty when
// the folder cannot be read.
std::string WebAppStamp(const std::string& folder);

// Brings targetFolder up to date with sourceFolder. Files the target has in
// addition are left alone. False (and one ERROR line) when a file could not be
// copied; the stamp is then not written, so the next start tries again.
bool InstallWebApp(const std::string& sourceFolder, const std::string& targetFolder);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_WEB_APP_INSTALLER_H_
