/*
 * Drives one windowless browser that loads a document, waits for it to load and paint, and turns
 * the next full-size paint into PNG bytes. CaptureImage, holding captureLock_, resizes the view,
 * loads the page through LoadAndWait and lets some paints pass. It then sets captureRequested_ and
 * invalidates the view; OnPaint encodes the matching frame and wakes the waiter through painted_.
 * Load callbacks reach LoadAndWait through loadLock_ and loadChanged_, and GetViewRect reads the
 * size ResizeView stores under viewLock_. After validation, every capture ends by returning the
 * view to about:blank.
 */
#include "shell/cef_objects/offscreen_browser.h"

#include <utility>

#include "shell/core/cef_utilities.h"
#include "shell/core/logging.h"
#include "shell/core/png_writer.h"
#include "shell/framework/base64.h"
#include "shell/framework/browser_host.h"

namespace quorl_authoring_tool_shell::cef_objects {

using framework::RefPtr;

namespace {

constexpr char kBlankUrl[] = "about:blank";

}  // namespace

// Hands the off-screen browser's requests to its route.
class OffscreenBrowser::RouteHandler : public framework::RequestHandler {
 public:
  explicit RouteHandler(ResourceRoute route) : route_(std::move(route)) {}
  RefPtr<framework::ResourceHandler> GetResourceHandler(RefPtr<framework::Browser> browser,
                                                        RefPtr<framework::Frame> frame,
                                                        RefPtr<framework::Request> request) override {
    return route_(request);
  }

 private:
  ResourceRoute route_;
};

OffscreenBrowser::OffscreenBrowser() = default;

OffscreenBrowser::OffscreenBrowser(ResourceRoute route) {
  // An empty route leaves routeHandler_ null, so GetRequestHandler returns null and no request
  // handler is installed.
  if (route) routeHandler_ = new RouteHandler(std::move(route));
}

OffscreenBrowser::~OffscreenBrowser() = default;

RefPtr<framework::RequestHandler> OffscreenBrowser::GetRequestHandler() { return routeHandler_; }

RefPtr<framework::Browser> OffscreenBrowser::browser() {
  core::CriticalSectionHolder hold(browserLock_);
  return browser_;
}

bool OffscreenBrowser::Create() {
  core::CriticalSectionHolder hold(browserLock_);
  // A live browser is never replaced; the caller gets false and the existing browser stays.
  if (browser_) return false;
  framework::WindowInfo windowInfo;
  windowInfo.SetAsWindowless(0, false);
  framework::BrowserSettings settings;
  core::FillBrowserSettings(&settings);
  // Set after FillBrowserSettings so the shared settings cannot override the off-screen frame
  // rate.
  settings.windowless_frame_rate = kOffscreenFrameRate;
  browser_ = CreateBrowserSync(windowInfo, kBlankUrl, settings);
  if (!browser_) {
    QLOG(ERROR) << "Failed to create off-screen browser";
    return false;
  }
  QLOG(INFO) << "Off-screen browser created";
  return true;
}

RefPtr<framework::Browser> OffscreenBrowser::CreateBrowserSync(const framework::WindowInfo& windowInfo,
                                                               const std::string& url,
                                                               const framework::BrowserSettings& settings) {
  return framework::BrowserHost::CreateBrowserSync(windowInfo, RefPtr<framework::Client>(this), url, settings);
}

void OffscreenBrowser::OnBeforeClose(RefPtr<framework::Browser> browser) {
  core::CriticalSectionHolder hold(browserLock_);
  // Only the close of the current browser marks it lost; Close clears browser_ first, so a
  // deliberate close is ignored here and does not lead to re-creation.
  if (!browser || !browser_ || !browser_->IsSame(browser)) return;
  browser_ = nullptr;
  lost_ = true;
  QLOG(WARNING) << "Off-screen browser ended; the next capture creates a new one";
}

void OffscreenBrowser::Close() {
  RefPtr<framework::Browser> closing;
  {
    core::CriticalSectionHolder hold(browserLock_);
    closing = std::move(browser_);
    browser_ = nullptr;
  }
  if (!closing) return;
  if (RefPtr<framework::BrowserHost> host = closing->GetHost()) host->CloseBrowser(true);
  QLOG(INFO) << "Off-screen browser closed";
}

bool OffscreenBrowser::WritePng(const void* buffer, int width, int height, std::string* out) {
  if (!buffer || !out || width < 1 || height < 1) return false;
  switch (core::WritePngToString(buffer, width, height, static_cast<size_t>(width) * 4, core::PixelLayout::kBgra,
                                 out)) {
    case core::PngWriteStatus::kOk:
      return true;
    case core::PngWriteStatus::kNoStructures:
      QLOG(ERROR) << "Failed to create png structures for image capture";
      return false;
    default:
      QLOG(ERROR) << "Failed to encode png for image capture";
      return false;
  }
}

bool OffscreenBrowser::CaptureImage(const std::string& html, const std::string& baseUrl, int width, int height,
                                    int pageLoadWait, int prePaintCount, int prePaintWait, int pageCaptureWait,
                                    std::string* pngBytesOut, std::string* base64Out) {
  // Held for the whole call, so a second caller waits until the first has finished, including its
  // return to about:blank.
  core::CriticalSectionHolder capture(captureLock_);

  RefPtr<framework::Browser> browser = this->browser();
  bool lost = false;
  {
    core::CriticalSectionHolder hold(browserLock_);
    lost = lost_;
  }
  // Re-creation happens only after the browser ended by itself; before the first Create, a null
  // browser is an error.
  if (!browser && lost && Create()) {
    {
      core::CriticalSectionHolder hold(browserLock_);
      lost_ = false;
    }
    browser = this->browser();
  }
  if (!browser) {
    QLOG(ERROR) << "Off-screen browser not created before CaptureImage call";
    return false;
  }
  RefPtr<framework::BrowserHost> host = browser->GetHost();
  RefPtr<framework::Frame> frame = browser->GetMainFrame();
  // With the limits from image_capture.h, 1600 x 900 passes while 1601 or 2 wide fails;
  // prePaintCount may be 0, but every wait must be at least 1 ms.
  if (!host || !frame || html.empty() || baseUrl.empty() || width < kMinCaptureWidth || width > kMaxCaptureWidth ||
      height < kMinCaptureHeight || height > kMaxCaptureHeight || pageLoadWait < 1 || prePaintCount < 0 ||
      prePaintWait < 1 || pageCaptureWait < 1 || (!pngBytesOut && !base64Out)) {
    QLOG(ERROR) << "Invalid parameters for CaptureImage call";
    return false;
  }

  if (ResizeView(width, height)) {
    // The old page repaints at the new size; its frame must not arrive after
    // the new page loaded, where it would pass for the capture. Let it come
    // first (or the capture wait pass).
    core::CriticalSectionHolder paint(paintLock_);
    lastPaint_ = framework::Rect();
    host->WasResized();
    // A timeout here is not a failure; the capture just stops waiting for a frame of the new size
    // after pageCaptureWait ms.
    painted_.TimedWait(paintLock_, static_cast<unsigned>(pageCaptureWait), [this, width, height] {
      return lastPaint_.width == width && lastPaint_.height == height;
    });
  }

  if (!LoadAndWait(frame, html, baseUrl, pageLoadWait)) {
    QLOG(ERROR) << "Failed to load page for image capture";
    // Even on failure the frame goes back to about:blank, so the next capture starts from a blank
    // page.
    ShowBlankPage(frame, pageLoadWait);
    return false;
  }

  bool result = false;
  {
    core::CriticalSectionHolder paint(paintLock_);
    // Lets the page settle: up to prePaintCount paints, ending early when
    // none arrives within prePaintWait.
    if (prePaintCount > 0 && prePaintWait > 0) {
      paintCount_ = 0;
      // With prePaintCount 3 and prePaintWait 100, the loop ends after the third paint, or sooner
      // when 100 ms pass with no paint.
      while (paintCount_ < prePaintCount) {
        const int before = paintCount_;
        if (!painted_.TimedWait(paintLock_, static_cast<unsigned>(prePaintWait),
                                [this, before] { return paintCount_ != before; })) {
          break;
        }
      }
    }

    // The flags are set under paintLock_ before the invalidate, and OnPaint takes the same lock,
    // so the requested paint cannot be handled before the request is visible.
    pngBytes_.clear();
    captureSucceeded_ = false;
    captureRequested_ = true;
    host->Invalidate(framework::PET_VIEW);
    // TimedWait gives up paintLock_ while waiting, which lets OnPaint run; OnPaint clears
    // captureRequested_ once it has handled a frame of the right size.
    if (!painted_.TimedWait(paintLock_, static_cast<unsigned>(pageCaptureWait),
                            [this] { return !captureRequested_; })) {
      // Cleared on timeout so a late paint does not write into pngBytes_ after this capture gave
      // up.
      captureRequested_ = false;
      QLOG(ERROR) << "Timed out waiting for OnPaint while capturing";
    } else if (captureSucceeded_ && !pngBytes_.empty()) {
      if (base64Out) *base64Out = framework::Base64Encode(pngBytes_);
      if (pngBytesOut) *pngBytesOut = pngBytes_;
      result = true;
    }
    pngBytes_.clear();
  }

  ShowBlankPage(frame, pageLoadWait);
  return result;
}

bool OffscreenBrowser::ResizeView(int width, int height) {
  core::CriticalSectionHolder hold(viewLock_);
  // False when the size is unchanged, which lets CaptureImage skip the resize and its paint wait.
  if (viewRect_.width == width && viewRect_.height == height) return false;
  viewRect_.width = width;
  viewRect_.height = height;
  return true;
}

bool OffscreenBrowser::LoadAndWait(const RefPtr<framework::Frame>& frame, const std::string& html,
                                   const std::string& url, int waitMs) {
  core::CriticalSectionHolder hold(loadLock_);
  // The flags are reset under loadLock_ before the load starts, so this wait sees only callbacks
  // that come after the reset.
  loadStarted_ = false;
  loadEnded_ = false;
  loadError_ = false;
  if (html.empty()) {
    frame->LoadURL(url);
  } else {
    frame->LoadString(html, url);
  }
  if (!loadChanged_.TimedWait(loadLock_, static_cast<unsigned>(waitMs),
                              [this] { return (loadStarted_ && loadEnded_) || loadError_; })) {
    QLOG(ERROR) << "Failed to load page for image capture";
    return false;
  }
  return loadStarted_ && loadEnded_ && !loadError_;
}

void OffscreenBrowser::ShowBlankPage(const RefPtr<framework::Frame>& frame, int waitMs) {
  // The load result is ignored: the bytes are cleared even when the blank page fails to load.
  LoadAndWait(frame, std::string(), kBlankUrl, waitMs);
  core::CriticalSectionHolder paint(paintLock_);
  pngBytes_.clear();
}

void OffscreenBrowser::OnLoadStart(RefPtr<framework::Browser> browser, RefPtr<framework::Frame> frame) {
  if (!frame || !frame->IsMain()) return;
  core::CriticalSectionHolder hold(loadLock_);
  loadStarted_ = true;
}

void OffscreenBrowser::OnLoadEnd(RefPtr<framework::Browser> browser, RefPtr<framework::Frame> frame,
                                 int httpStatusCode) {
  if (!frame || !frame->IsMain()) return;
  core::CriticalSectionHolder hold(loadLock_);
  loadEnded_ = true;
  QLOG(INFO) << "Off-screen browser page loaded with http status code " << httpStatusCode;
  loadChanged_.WakeAll();
}

void OffscreenBrowser::OnLoadError(RefPtr<framework::Browser> browser, RefPtr<framework::Frame> frame,
                                   framework::ErrorCode errorCode, const std::string& errorText,
                                   const std::string& failedUrl) {
  if (!frame || !frame->IsMain()) return;
  core::CriticalSectionHolder hold(loadLock_);
  QLOG(ERROR) << "Off-screen browser failed to load html content. ErrorCode: " << static_cast<int>(errorCode)
              << "Error text: " << errorText;
  loadError_ = true;
  loadChanged_.WakeAll();
}

bool OffscreenBrowser::GetRootScreenRect(RefPtr<framework::Browser> browser, framework::Rect& rect) {
  return GetViewRect(browser, rect);
}

bool OffscreenBrowser::GetViewRect(RefPtr<framework::Browser> browser, framework::Rect& rect) {
  core::CriticalSectionHolder hold(viewLock_);
  // Always succeeds, giving the size last set by ResizeView, or 500 x 500 before the first resize.
  rect = viewRect_;
  return true;
}

void OffscreenBrowser::OnPaint(RefPtr<framework::Browser> browser, framework::PaintElementType type,
                               const std::vector<framework::Rect>& dirtyRects, const void* buffer, int width,
                               int height) {
  // Pop-up paints, null buffers and paints smaller than 3 x 3 are ignored entirely and do not
  // count.
  if (type != framework::PET_VIEW || !buffer || width < kMinCaptureWidth || height < kMinCaptureHeight) return;
  framework::Rect view;
  GetViewRect(browser, view);
  core::CriticalSectionHolder hold(paintLock_);
  // Only a frame of the requested size answers the capture; a frame painted
  // before the resize took effect leaves it waiting for the next one.
  if (captureRequested_ && view.width == width && view.height == height) {
    captureSucceeded_ = WritePng(buffer, width, height, &pngBytes_);
    captureRequested_ = false;
  }
  // Every view paint that passes the first check updates lastPaint_ and paintCount_, whether or
  // not it answered a capture.
  lastPaint_ = framework::Rect{0, 0, width, height};
  ++paintCount_;
  painted_.WakeAll();
}

}  // namespace quorl_authoring_tool_shell::cef_objects
