// Text routines shared by every part of the shell: UTF-8/UTF-16 conversion, path
// separators, file extensions and MIME types, HTTP dates, query strings,
// splitting, trimming, replacing, number texts, and the JavaScript stack dump.
// All are pure functions over their arguments; bad arguments give an empty or
// false result, never an exception.
#ifndef QUORL_SHELL_CORE_UTILS_H_
#define QUORL_SHELL_CORE_UTILS_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorl_authoring_tool_shell::core {

// The file system's path separator.
inline constexpr char kPathSeparator = '/';

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16. Invalid sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);
// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// For texts whose bytes came from percent-decoding: keeps them when they form
// valid UTF-8 and returns true; otherwise leaves `text` as it was and returns false.
bool RedecodeUtf8(std::string* text);
// For UTF-16 texts whose characters each carry one raw byte: takes the low eight
// bits of every character, decodes the bytes as UTF-8 and replaces `text` with
// the result. When the bytes are not valid UTF-8, `text` is left as it was and the
// result is false.
bool RedecodeUtf8(std::u16string* text);

// Replace every "\" by "/" (or every "/" by "\") in place.
void ToForwardSlashes(std::string* text);
void ToBackslashes(std::string* text);
// Turns the separators of a path into the file system's. Paths here already use
// "/", and "\" is an ordinary file-name character, so nothing changes.
void ToPlatformSeparators(std::string* path);

// The text after the last "." of the path's last component; empty when the last
// component holds no ".".
std::string GetExtension(std::string_view path);
// The MIME type for an extension (without the dot, any letter case); false when
// the extension is not in the table.
bool GetMimeType(std::string_view extension, std::string* mimeType);

// "%a, %d %b %Y %H:%M:%S GMT" in UTC with English names; false when the time
// cannot be converted.
bool FormatHttpDate(int64_t secondsSince1970, std::string* out);
// The current local calendar time (tm_mon is 0-11, as in <ctime>).
std::tm GetLocalTimeNow();

// "true" or "false" in any letter case; false for anything else.
bool ParseBool(std::string_view text, bool* value);

// Splits "k=v&k2=v2" into `pairs` (keys and values literal, no percent-decoding).
// Only pairs with a non-empty key and value are added; a key already present
// keeps its first value.
void ParseQueryString(std::string_view text, std::map<std::string, std::string>* pairs);

// Clears `pieces`, then adds every piece between delimiters, empty ones included.
// Empty text leaves `pieces` empty.
void Split(std::string_view text, char delimiter, std::vector<std::string>* pieces);
// Adds (without clearing) the pieces between delimiters that lie outside double
// quotes; the quotes stay in the pieces; the piece after the last delimiter is
// always added.
void SplitOutsideQuotes(std::string_view text, char delimiter, std::vector<std::string>* pieces);
// Removes the leading and/or trailing run of characters that are in `characters`.
void Trim(std::string* text, bool trimStart, bool trimEnd, std::string_view characters);
// Replaces every occurrence of `from` by `to`, left to right, continuing after each
// inserted `to`. False when `text` is missing, or non-empty with an empty `from`.
bool ReplaceAll(std::string* text, std::string_view from, std::string_view to);

// Non-empty text of "0123456789.-" with at most one "-" (first), at most one ".",
// and not "-", "." or "-.".
bool IsNumberText(std::string_view text);
// The value of the text's leading number (0 for none), and in `decimals` the count
// of characters after the first "." (0 without one). Independent of the locale.
double ParseDecimal(std::string_view text, int* decimals);

// One frame of a JavaScript call stack, as the page bridge reports it.
struct JavaScriptStackFrame {
  std::string function;
  std::string script;  // script name or source URL; "unavailable" when empty
  int line = 0;
  int column = 0;
  bool valid = true;
};
// At most this many frames are dumped.
inline constexpr size_t kMaxJavaScriptStackFrames = 20;
// Writes one ERROR line "Javascript Stack\n" followed by one line per frame to the
// renderer-side log; nothing when there are no frames.
void LogJavaScriptStack(const std::vector<JavaScriptStackFrame>& frames);
// The text of that line (without the log prefix); empty when there are no frames.
std::string FormatJavaScriptStack(const std::vector<JavaScriptStackFrame>& frames);

}  // namespace quorl_authoring_tool_shell::core

#endif  // QUORL_SHELL_CORE_UTILS_H_
