// What every handler of the local API (/api/file, /api/directory, /api/dialog,
// /api/browser) shares: reading the query and the body of a request, decoding
// path parameters, status codes, and the common response headers.
#ifndef QUORL_SHELL_CEF_OBJECTS_API_REQUEST_H_
#define QUORL_SHELL_CEF_OBJECTS_API_REQUEST_H_

#include <cstdint>
#include <map>
#include <string>

#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/framework/request.h"
#include "shell/framework/response.h"

namespace quorl_authoring_tool_shell::cef_objects {

enum ApiStatus {
  kStatusOk = 200,             // positive answer, or the body follows
  kStatusCreated = 201,        // created; the body of an asynchronous create follows
  kStatusNoContent = 204,      // negative answer, or done with nothing to say
  // Accepted, and its JSON answer follows. A page never sees the body of a 204
  // answer (browsers give it a null body), so answers that carry one use 200.
  kStatusAnswerFollows = 200,
  kStatusBadRequest = 400,     // bad arguments, or the target's state forbids it
  kStatusForbidden = 403,      // the file exists but may not be read
  kStatusNotFound = 404,       // the named file or folder does not exist
  kStatusTooLarge = 413,       // file too large to serve
  kStatusInternalError = 500,  // internal failure
};

inline constexpr char kNoCacheValue[] = "max-age=0, no-cache, no-store";
inline constexpr char kJsonMimeType[] = "text/json";
inline constexpr char kTextMimeType[] = "text/plain";

// Query parameters: keys exact, values still percent-encoded; a missing key reads as "".
using QueryParameters = std::map<std::string, std::string>;

// Parses the raw query of the request's URL; false when the URL does not
// parse or carries no parameter.
bool ParseRequestQuery(const framework::RefPtr<framework::Request>& request, QueryParameters* parameters);
std::string GetParameter(const QueryParameters& parameters, const std::string& key);
// Case-insensitive comparison of a method name with the expected one.
bool IsMethod(const std::string& value, const char* expected);
// Reads a boolean parameter: "true"/"false" in any case; anything else keeps *value.
void ReadBoolParameter(const QueryParameters& parameters, const std::string& key, bool* value);

// Decodes a path parameter in place: percent-decoding, the platform's
// separators, UTF-8 re-decoding, and the text form of names that are not
// UTF-8 (api_path_text.h). Bytes that are not UTF-8 are kept as they are (file
// names on this platform are bytes). False, with the path left as it was,
// when it cannot be decoded (a "%00").
bool NormalizeRequestPath(core::PlatformUtilsBase* platformUtils, std::string* path);
// NormalizeRequestPath for the file and folder handlers, which take absolute
// paths only: false, with the answer's message in *error, for a path that
// cannot be decoded or is relative (it would name something below the
// shell's working folder). An empty path passes.
bool DecodePathParameter(core::PlatformUtilsBase* platformUtils, const char* name, std::string* path,
                         std::string* error);

// The request's body as content pieces, without reading file elements (a
// large body the browser layer kept in a temporary file). A request without
// post data has an empty body, except one whose method carries none (GET,
// HEAD): that one has no body at all. False (with *error set) when the body is
// missing or an element is unusable (empty, or a file element without a path).
bool ReadRequestBody(const framework::RefPtr<framework::Request>& request, file_io::FileContent* content,
                     std::string* error);

// Concatenates the request's post data into *body. Byte elements are copied;
// file elements are read whole through the file I/O manager. False (logged,
// *body unchanged) when the request has no post data, an element is empty or a
// file cannot be read.
bool ReadPostData(const framework::RefPtr<framework::Request>& request, std::string* body,
                  file_io::FileIOManagerBase* fileIOManager);

// Seconds since 1970-01-01 UTC.
int64_t NowSeconds();
// Header date of a time in seconds ("Thu, 01 Jan 1970 00:00:00 GMT").
std::string HttpDate(int64_t secondsSince1970);
// Adds "Cache-Control" (no caching) and "Date" to the headers.
void AddStandardHeaders(int64_t nowSeconds, framework::HeaderMap* headers);

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_API_REQUEST_H_
