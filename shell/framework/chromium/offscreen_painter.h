// Painting of windowless browsers: the view's size as device metrics, frames
// from a PNG screencast (or one screenshot on request) decoded to BGRA and
// handed to the client's render handler on the UI thread.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_OFFSCREEN_PAINTER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_OFFSCREEN_PAINTER_H_

#include <json/json.h>

#include <string>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class OffscreenPainter {
 public:
  explicit OffscreenPainter(const InstanceContext& context) : context_(context) {}

  void RegisterHandlers();
  // Sizes the view as the render handler says and restarts the screencast.
  void ResizeView(RefPtr<ChromiumBrowser> browser);
  // Asks for one frame now.
  void CapturePaint(RefPtr<ChromiumBrowser> browser);

 private:
  void OnScreencastFrame(const std::string& session, const Json::Value& params);
  void DeliverPaint(RefPtr<ChromiumBrowser> browser, std::string base64_png);

  const InstanceContext& context_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_OFFSCREEN_PAINTER_H_
