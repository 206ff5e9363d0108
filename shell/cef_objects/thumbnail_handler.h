// Answers /api/thumbnail: renders the POSTed HTML off screen at the requested
// size and answers with the picture as Base64 text of a PNG
// ("Content-Encoding: base64"), or 500 when the capture failed.
//
// Query: width (3-1600) and height (3-900), required; url, the base URL that
// relative references resolve against (the deployment's thumbnail base URL
// when missing); page-load-wait (1000), pre-paint-count (3), pre-paint-wait
// (50) and page-capture-wait (1000), milliseconds and paints.
#ifndef QUORL_SHELL_CEF_OBJECTS_THUMBNAIL_HANDLER_H_
#define QUORL_SHELL_CEF_OBJECTS_THUMBNAIL_HANDLER_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "shell/cef_objects/image_capture.h"
#include "shell/cef_objects/response_buffer.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::cef_objects {

inline constexpr int kDefaultPageLoadWaitMs = 1000;
inline constexpr int kDefaultPrePaintCount = 3;
inline constexpr int kDefaultPrePaintWaitMs = 50;
inline constexpr int kDefaultPageCaptureWaitMs = 1000;

class ThumbnailHandler : public framework::ResourceHandler {
 public:
  ThumbnailHandler(framework::RefPtr<ImageCapture> offscreenBrowser,
                   framework::RefPtr<file_io::FileIOManagerBase> fileIOManager);

  bool ProcessRequest(framework::RefPtr<framework::Request> request,
                      framework::RefPtr<framework::Callback> callback) override;
  void GetResponseHeaders(framework::RefPtr<framework::Response> response, int64_t& responseLength,
                          std::string& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                    framework::RefPtr<framework::Callback> callback) override;
  void Cancel() override {}

 private:
  // FILE thread: the capture, then the kept callback continues.
  void Capture();

  framework::RefPtr<ImageCapture> offscreenBrowser_;
  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager_;

  std::string body_;
  std::string baseUrl_;
  int width_ = 0;
  int height_ = 0;
  int pageLoadWait_ = kDefaultPageLoadWaitMs;
  int prePaintCount_ = kDefaultPrePaintCount;
  int prePaintWait_ = kDefaultPrePaintWaitMs;
  int pageCaptureWait_ = kDefaultPageCaptureWaitMs;

  // Written by the capture before it continues the callback; read on the IO
  // thread only after that.
  std::atomic<bool> succeeded_{false};
  ResponseBuffer output_;
  framework::RefPtr<framework::Callback> callback_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_THUMBNAIL_HANDLER_H_
