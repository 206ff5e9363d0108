/*
 * Gives the API handlers common request plumbing: the query as a map of raw values,
 * case-insensitive method matching, path parameters decoded into native paths, the request body,
 * and the no-cache and Date headers. CollectPieces turns post data elements into pieces for both
 * body readers. ReadRequestBody passes file elements on unread, while ReadPostData reads them
 * through the file I/O manager and joins everything into one string.
 */
#include "shell/cef_objects/api_request.h"

#include <chrono>
#include <vector>

#include "shell/cef_objects/api_path_text.h"
#include "shell/core/logging.h"
#include "shell/core/utils.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

bool ParseRequestQuery(const framework::RefPtr<framework::Request>& request, QueryParameters* parameters) {
  if (!request || !parameters) return false;
  // Cleared first so a failed parse leaves no stale entries; the result is true only when at least
  // one parameter was found.
  parameters->clear();
  framework::UrlParts parts;
  if (!framework::ParseUrl(request->GetURL(), &parts)) return false;
  core::ParseQueryString(parts.query, parameters);
  return !parameters->empty();
}

std::string GetParameter(const QueryParameters& parameters, const std::string& key) {
  auto it = parameters.find(key);
  return it == parameters.end() ? std::string() : it->second;
}

// Sizes are compared first, then each character with only ASCII A–Z folded to lower case, so
// "POST" matches "post".
bool IsMethod(const std::string& value, const char* expected) {
  std::string_view wanted(expected);
  if (value.size() != wanted.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char a = value[i];
    char b = wanted[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void ReadBoolParameter(const QueryParameters& parameters, const std::string& key, bool* value) {
  core::ParseBool(GetParameter(parameters, key), value);
}

bool NormalizeRequestPath(core::PlatformUtilsBase* platformUtils, std::string* path) {
  if (!path || path->empty()) return true;
  // Works on a copy, so *path is unchanged on failure. Percent-decoding runs first so that escaped
  // mapped characters reach ApiTextToPath, which turns them back into raw bytes. Without
  // platformUtils the text is not unescaped.
  std::string decoded = *path;
  if (platformUtils && !platformUtils->UnescapeUrl(&decoded)) return false;
  core::ToPlatformSeparators(&decoded);
  core::RedecodeUtf8(&decoded);
  *path = ApiTextToPath(decoded);
  return true;
}

bool DecodePathParameter(core::PlatformUtilsBase* platformUtils, const char* name, std::string* path,
                         std::string* error) {
  // error must be non-null once the path is not empty.
  if (!path || path->empty()) return true;
  if (!NormalizeRequestPath(platformUtils, path)) {
    *error = std::string("The parameter ") + name + " holds a byte 0 (%00) or cannot be decoded.";
    return false;
  }
  if (path->front() != core::kPathSeparator) {
    *error = std::string("The parameter ") + name + " is not an absolute path.";
    return false;
  }
  return true;
}

namespace {

// Methods whose requests never carry a body.
bool MethodHasNoBody(const std::string& method) { return IsMethod(method, "get") || IsMethod(method, "head"); }

// The elements of the body as pieces; file elements are named, not read.
bool CollectPieces(const framework::RefPtr<framework::PostData>& postData, file_io::FileContent* content) {
  framework::PostData::ElementVector elements;
  postData->GetElements(elements);
  for (const auto& element : elements) {
    if (!element) return false;
    if (element->GetType() == framework::PDE_TYPE_BYTES) {
      // Zero-length byte elements are skipped, not refused.
      size_t count = element->GetBytesCount();
      if (count == 0) continue;
      file_io::ContentPiece piece;
      piece.bytes.resize(count);
      // Shrunk to the count GetBytes reports, so a shorter read leaves no zero padding.
      piece.bytes.resize(element->GetBytes(count, piece.bytes.data()));
      content->push_back(std::move(piece));
    } else if (element->GetType() == framework::PDE_TYPE_FILE) {
      file_io::ContentPiece piece;
      piece.fromFile = true;
      piece.filePath = element->GetFile();
      if (piece.filePath.empty()) return false;
      content->push_back(std::move(piece));
    } else {
      // Any element type other than bytes or file makes the whole body unreadable.
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadRequestBody(const framework::RefPtr<framework::Request>& request, file_io::FileContent* content,
                     std::string* error) {
  if (!request || !content || !error) return false;
  content->clear();
  framework::RefPtr<framework::PostData> postData = request->GetPostData();
  // With no post data, GET and HEAD are refused, while any other method succeeds with empty
  // content.
  if (!postData) {
    // The browser hands an empty POST body over as no post data at all.
    if (!MethodHasNoBody(request->GetMethod())) return true;
    *error = "The request carries no body; the content must be sent as the body of a POST request.";
    return false;
  }
  if (!CollectPieces(postData, content)) {
    // Cleared so the caller never sees the pieces gathered before the failing element.
    content->clear();
    *error = "The request body could not be read.";
    QLOG(ERROR) << "Failed to read XHR post data.";
    return false;
  }
  return true;
}

bool ReadPostData(const framework::RefPtr<framework::Request>& request, std::string* body,
                  file_io::FileIOManagerBase* fileIOManager) {
  if (!request || !body) return false;
  framework::RefPtr<framework::PostData> postData = request->GetPostData();
  if (!postData) return false;
  file_io::FileContent pieces;
  bool ok = CollectPieces(postData, &pieces);
  // Built in a local string and moved into *body only on success.
  std::string collected;
  for (size_t i = 0; ok && i < pieces.size(); ++i) {
    if (!pieces[i].fromFile) {
      collected.append(pieces[i].bytes);
      continue;
    }
    std::string data;
    // A file element with no file I/O manager fails the whole read; the per-file message is logged
    // only when a manager was given.
    if (!fileIOManager || !fileIOManager->ReadFile(pieces[i].filePath, &data)) {
      if (fileIOManager) QLOG(ERROR) << "Unable to read post data from file " << pieces[i].filePath;
      ok = false;
      break;
    }
    collected.append(data);
  }
  if (!ok) {
    QLOG(ERROR) << "Failed to read XHR post data.";
    return false;
  }
  *body = std::move(collected);
  return true;
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string HttpDate(int64_t secondsSince1970) {
  std::string text;
  core::FormatHttpDate(secondsSince1970, &text);
  return text;
}

void AddStandardHeaders(int64_t nowSeconds, framework::HeaderMap* headers) {
  headers->emplace("Cache-Control", kNoCacheValue);
  headers->emplace("Date", HttpDate(nowSeconds));
}

}  // namespace quorl_authoring_tool_shell::cef_objects
