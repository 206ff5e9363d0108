/*
 * ResizeView sets device metrics from the render handler's view rect and restarts a PNG screencast
 * capped at that size. Each screencast frame is acknowledged and handed to DeliverPaint, as is the
 * single screenshot CapturePaint asks for. DeliverPaint decodes the image on the UI thread and
 * calls OnPaint with the whole image as the dirty rect. Screencast frames reach OnScreencastFrame
 * only through the handler that RegisterHandlers installs.
 */
#include "shell/framework/chromium/offscreen_painter.h"

#include <vector>

#include "shell/core/logging.h"
#include "shell/framework/base64.h"
#include "shell/framework/chromium/png_frames.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

void OffscreenPainter::RegisterHandlers() {
  context_.client->On("Page.screencastFrame",
                      [this](const std::string& s, const Json::Value& p) { OnScreencastFrame(s, p); });
}

void OffscreenPainter::ResizeView(RefPtr<ChromiumBrowser> browser) {
  RefPtr<Client> client = browser->GetClient();
  RefPtr<RenderHandler> handler = client ? client->GetRenderHandler() : nullptr;
  // 800x600 is used when there is no render handler or when it reports no rect.
  Rect rect{0, 0, 800, 600};
  if (handler && !handler->GetViewRect(browser, rect)) rect = Rect{0, 0, 800, 600};
  // A zero or negative size is not sent, and the view and screencast stay as they were.
  if (rect.width < 1 || rect.height < 1) return;
  Json::Value metrics;
  metrics["width"] = rect.width;
  metrics["height"] = rect.height;
  // Scale 1 keeps one screencast pixel per view pixel, so frames come at most at the size the
  // handler asked for.
  metrics["deviceScaleFactor"] = 1;
  metrics["mobile"] = false;
  context_.client->Send("Emulation.setDeviceMetricsOverride", metrics, browser->session_id());
  // The screencast is stopped first so that it restarts with the new size limits.
  context_.client->Send("Page.stopScreencast", Json::Value(), browser->session_id());
  Json::Value screencast;
  screencast["format"] = "png";
  screencast["maxWidth"] = rect.width;
  screencast["maxHeight"] = rect.height;
  screencast["everyNthFrame"] = 1;
  context_.client->Send("Page.startScreencast", screencast, browser->session_id());
}

void OffscreenPainter::OnScreencastFrame(const std::string& session, const Json::Value& params) {
  Json::Value ack;
  // Acknowledged before the browser lookup, so the session keeps getting frames even when no
  // adopted browser owns it; such frames are dropped.
  ack["sessionId"] = params["sessionId"];
  context_.client->Send("Page.screencastFrameAck", ack, session);
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  if (browser) DeliverPaint(browser, params["data"].asString());
}

void OffscreenPainter::CapturePaint(RefPtr<ChromiumBrowser> browser) {
  Json::Value params;
  params["format"] = "png";
  params["fromSurface"] = true;
  context_.client->Send("Page.captureScreenshot", params, browser->session_id(),
                        [this, browser](const ProtocolReply& reply) {
                          // A failed screenshot is dropped without a paint.
                          if (reply.ok) DeliverPaint(browser, reply.result["data"].asString());
                        });
}

void OffscreenPainter::DeliverPaint(RefPtr<ChromiumBrowser> browser, std::string base64_png) {
  // Decoded on the UI thread, where the paint is delivered; the IO thread
  // stays free for requests.
  PostTask(TID_UI, [browser, data = std::move(base64_png)] {
    if (browser->closed()) return;
    RefPtr<Client> client = browser->GetClient();
    RefPtr<RenderHandler> handler = client ? client->GetRenderHandler() : nullptr;
    if (!handler) return;
    std::string png;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // If either decode fails, the frame is logged and dropped, and nothing is painted.
    if (!Base64Decode(data, &png) || !DecodePngToBgra(png, &pixels, &width, &height)) {
      QLOG(ERROR) << "Unreadable painted frame";
      return;
    }
    // The decoded image's own width and height are passed as both the dirty rect and the buffer
    // size.
    handler->OnPaint(browser, PET_VIEW, {Rect{0, 0, width, height}}, pixels.data(), width, height);
  });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
