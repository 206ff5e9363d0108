// Renders an HTML document off screen and returns a picture of it.
#ifndef QUORL_SHELL_CEF_OBJECTS_IMAGE_CAPTURE_H_
#define QUORL_SHELL_CEF_OBJECTS_IMAGE_CAPTURE_H_

#include <string>

#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::cef_objects {

// Smallest and largest picture a capture produces, in pixels.
inline constexpr int kMinCaptureWidth = 3;
inline constexpr int kMaxCaptureWidth = 1600;
inline constexpr int kMinCaptureHeight = 3;
inline constexpr int kMaxCaptureHeight = 900;

class ImageCapture : public virtual framework::RefCounted {
 public:
  // Loads html (relative references resolve against baseUrl) in a view of
  // width x height pixels and captures the next painted frame as a PNG.
  // pageLoadWait, prePaintWait and pageCaptureWait are milliseconds; up to
  // prePaintCount paints are let by before the capture. Either output may be
  // null, not both: pngBytesOut receives the PNG, base64Out its Base64 text.
  // Blocks the calling thread, which must not be the UI thread; one capture
  // runs at a time. False (logged) when any step fails.
  virtual bool CaptureImage(const std::string& html, const std::string& baseUrl, int width, int height,
                            int pageLoadWait, int prePaintCount, int prePaintWait, int pageCaptureWait,
                            std::string* pngBytesOut, std::string* base64Out) = 0;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_IMAGE_CAPTURE_H_
