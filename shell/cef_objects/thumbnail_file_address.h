// Thumbnails of the user's own pages: a document whose base URL is a local
// folder (file:///...) is rendered under an https address of the shell's own,
// whose files the off-screen browser's route reads from disk. A page loaded
// from file:// would be refused; this way its relative stylesheets, images,
// fonts and scripts load as they do when the page is opened from its folder.
#ifndef QUORL_SHELL_CEF_OBJECTS_THUMBNAIL_FILE_ADDRESS_H_
#define QUORL_SHELL_CEF_OBJECTS_THUMBNAIL_FILE_ADDRESS_H_

#include <string>

#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

// The host of those addresses; never on any network (".invalid").
inline constexpr char kThumbnailFilesHost[] = "local-files.quorl-shell.invalid";

// "file:///home/a/site/" (or "file://localhost/...") gives
// "https://local-files.quorl-shell.invalid/home/a/site/"; false for any other URL.
bool ThumbnailAddressForFileUrl(const std::string& fileUrl, std::string* address);

// The off-screen browser's answer for a request to that host: the named file
// for what a page uses to render itself (documents, stylesheets, scripts,
// images, fonts, media); nothing for other URLs. Reads by script (XHR, fetch)
// get a 404, so a page cannot read the user's other files into script.
framework::RefPtr<framework::ResourceHandler> CreateThumbnailFileHandler(
    framework::RefPtr<framework::Request> request);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_THUMBNAIL_FILE_ADDRESS_H_
