// File names on this platform are bytes; the web application's text is
// Unicode. Paths travel to the page and back in a text form that maps every
// path to exactly one text and back:
// - valid UTF-8 is itself;
// - each byte that is not part of a valid UTF-8 sequence becomes the private
//   use character U+EF00 + byte (U+EF80-U+EFFF);
// - a character U+EF80-U+EFFF that a name really holds is written as its three
//   UTF-8 bytes, each mapped as above, so it cannot be taken for a mapped byte.
// So "caf\xE9.html" is listed as "caf\uEFE9.html", and that text, sent back in
// a path parameter, names the same file.
#ifndef QUORL_SHELL_CEF_OBJECTS_API_PATH_TEXT_H_
#define QUORL_SHELL_CEF_OBJECTS_API_PATH_TEXT_H_

#include <string>
#include <string_view>

namespace quorl_authoring_tool_shell::cef_objects {

// The text form (valid UTF-8) of a path or name.
std::string PathToApiText(std::string_view path);
// The path a text form names. Text that is not valid UTF-8 is taken as the
// path's bytes themselves.
std::string ApiTextToPath(std::string_view text);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_API_PATH_TEXT_H_
