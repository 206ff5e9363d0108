/*
 * Serves a thumbnail request in two phases. ProcessRequest checks the query and the POST body on
 * the calling thread, stores them in members and posts Capture to the FILE thread. Capture renders
 * through the off-screen browser, keeps the result in succeeded_ and output_, then resumes the
 * framework's callback. Only after that does the framework call GetResponseHeaders and
 * ReadResponse, which read that stored result.
 */
#include "shell/cef_objects/thumbnail_handler.h"

#include <charconv>
#include <utility>

#include "deployment_values.h"
#include "shell/cef_objects/api_request.h"
#include "shell/cef_objects/thumbnail_file_address.h"
#include "shell/core/logging.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::cef_objects {

using framework::RefPtr;

namespace {

constexpr char kPngMimeType[] = "image/png";

// A whole decimal integer (optional sign) that fits 32 bits; anything else,
// including a missing parameter, reads as 0.
int ParseInteger(const std::string& text) {
  // from_chars does not take a leading '+', so it is skipped first: "+12" gives 12, while "12px",
  // "" or a value outside int's range give 0.
  int value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return 0;
  return value;
}

// A timing parameter replaces its default when present and not empty.
void ReadIntegerParameter(const QueryParameters& parameters, const char* key, int* value) {
  std::string text = GetParameter(parameters, key);
  // A value that is present but malformed does not keep the default: "page-load-wait=abc" sets 0.
  if (!text.empty()) *value = ParseInteger(text);
}

}  // namespace

ThumbnailHandler::ThumbnailHandler(RefPtr<ImageCapture> offscreenBrowser,
                                   RefPtr<file_io::FileIOManagerBase> fileIOManager)
    : offscreenBrowser_(std::move(offscreenBrowser)),
      fileIOManager_(std::move(fileIOManager)),
      baseUrl_(deployment::kThumbnailBaseUrl) {}

bool ThumbnailHandler::ProcessRequest(RefPtr<framework::Request> request, RefPtr<framework::Callback> callback) {
  if (!offscreenBrowser_ || !fileIOManager_) {
    QLOG(ERROR) << "Off-screen browser or file manager not set in ThumbnailHandler";
    return false;
  }
  QueryParameters parameters;
  if (!ParseRequestQuery(request, &parameters)) return false;

  // A missing or unreadable size reads as 0 and so fails the minimum check below.
  width_ = ParseInteger(GetParameter(parameters, "width"));
  height_ = ParseInteger(GetParameter(parameters, "height"));
  if (width_ < kMinCaptureWidth || height_ < kMinCaptureHeight || width_ > kMaxCaptureWidth ||
      height_ > kMaxCaptureHeight) {
    QLOG(ERROR) << "Thumbnail request called with invalid width and height values";
    return false;
  }
  std::string url = GetParameter(parameters, "url");
  if (!url.empty()) baseUrl_ = url;
  // A page of a local folder renders under the shell's address for local files.
  ThumbnailAddressForFileUrl(baseUrl_, &baseUrl_);
  ReadIntegerParameter(parameters, "page-load-wait", &pageLoadWait_);
  ReadIntegerParameter(parameters, "pre-paint-count", &prePaintCount_);
  ReadIntegerParameter(parameters, "pre-paint-wait", &prePaintWait_);
  ReadIntegerParameter(parameters, "page-capture-wait", &pageCaptureWait_);

  // An empty body is refused too, since there would be nothing to render.
  if (!ReadPostData(request, &body_, fileIOManager_.get()) || body_.empty()) return false;

  callback_ = callback;
  // The posted task holds its own reference, so the handler stays alive until Capture has run.
  RefPtr<ThumbnailHandler> self(this);
  if (!framework::PostTask(framework::TID_FILE, [self] { self->Capture(); })) {
    // When the task cannot be posted, the kept callback is dropped so no reference to it remains.
    callback_ = nullptr;
    return false;
  }
  return true;
}

void ThumbnailHandler::Capture() {
  std::string base64;
  if (offscreenBrowser_->CaptureImage(body_, baseUrl_, width_, height_, pageLoadWait_, prePaintCount_, prePaintWait_,
                                      pageCaptureWait_, nullptr, &base64) &&
      !base64.empty()) {
    output_.SetText(std::move(base64));
    // Set before the callback continues, which is what lets GetResponseHeaders read it once the
    // framework resumes.
    succeeded_ = true;
  }
  // The member is emptied before Continue, so the handler no longer holds the callback when the
  // framework resumes.
  RefPtr<framework::Callback> callback = std::move(callback_);
  callback_ = nullptr;
  if (callback) callback->Continue();
}

void ThumbnailHandler::GetResponseHeaders(RefPtr<framework::Response> response, int64_t& responseLength,
                                          std::string& redirectUrl) {
  const bool succeeded = succeeded_;
  // On failure the response has no body: length 0 with status 500.
  const int64_t length = succeeded ? output_.Length() : 0;
  const int64_t now = NowSeconds();
  framework::HeaderMap headers;
  AddStandardHeaders(now, &headers);
  // Expires one second after the response time.
  headers.emplace("Expires", HttpDate(now + 1));
  headers.emplace("Content-Length", std::to_string(length));
  headers.emplace("Content-Encoding", "base64");
  response->SetHeaderMap(headers);
  response->SetStatus(succeeded ? kStatusOk : kStatusInternalError);
  response->SetMimeType(kPngMimeType);
  responseLength = length;
}

bool ThumbnailHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                    RefPtr<framework::Callback> callback) {
  bytesRead = 0;
  // After a failed capture nothing is read, and bytesRead stays 0.
  if (!succeeded_) return false;
  return output_.Read(dataOut, bytesToRead, &bytesRead);
}

}  // namespace quorl_authoring_tool_shell::cef_objects
