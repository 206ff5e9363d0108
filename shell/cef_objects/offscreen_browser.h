// The windowless browser behind the thumbnail route: created once by the main
// browser's client, it loads a document, waits for it to load and paint, and
// captures the next painted frame as a PNG. Between captures it shows
// "about:blank".
//
// Threads: CaptureImage blocks a worker thread (the FILE thread); the
// framework calls the load, paint and view callbacks on the UI thread, which
// only touch state under the load, paint or view lock and wake the waiting
// capture. Create and Close run on the UI thread.
#ifndef QUORL_SHELL_CEF_OBJECTS_OFFSCREEN_BROWSER_H_
#define QUORL_SHELL_CEF_OBJECTS_OFFSCREEN_BROWSER_H_

#include <functional>
#include <string>
#include <vector>

#include "shell/cef_objects/image_capture.h"
#include "shell/core/synchronization.h"
#include "shell/framework/browser.h"
#include "shell/framework/client.h"
#include "shell/framework/load_handler.h"
#include "shell/framework/render_handler.h"
#include "shell/framework/request_handler.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::cef_objects {

inline constexpr int kOffscreenFrameRate = 30;
inline constexpr int kInitialViewSize = 500;

class OffscreenBrowser : public framework::Client,
                         public framework::LifeSpanHandler,
                         public framework::RenderHandler,
                         public framework::LoadHandler,
                         public ImageCapture {
 public:
  // Answers the off-screen browser's own requests (IO thread); null lets a
  // request go to the network. The local deployment serves its static-content
  // domain this way, so that relative references of a thumbnail resolve.
  using ResourceRoute = std::function<framework::RefPtr<framework::ResourceHandler>(
      framework::RefPtr<framework::Request> request)>;

  OffscreenBrowser();
  explicit OffscreenBrowser(ResourceRoute route);
  ~OffscreenBrowser() override;

  OffscreenBrowser(const OffscreenBrowser&) = delete;
  OffscreenBrowser& operator=(const OffscreenBrowser&) = delete;

  // Creates the windowless browser showing "about:blank" and waits for it.
  // False when one exists already or creation failed.
  virtual bool Create();
  // Closes the browser (forced) when one exists.
  virtual void Close();
  // Encodes width x height BGRA pixels as an RGBA PNG into *out.
  virtual bool WritePng(const void* buffer, int width, int height, std::string* out);

  // ImageCapture
  bool CaptureImage(const std::string& html, const std::string& baseUrl, int width, int height, int pageLoadWait,
                    int prePaintCount, int prePaintWait, int pageCaptureWait, std::string* pngBytesOut,
                    std::string* base64Out) override;

  // framework::Client
  framework::RefPtr<framework::LifeSpanHandler> GetLifeSpanHandler() override { return this; }
  framework::RefPtr<framework::LoadHandler> GetLoadHandler() override { return this; }
  framework::RefPtr<framework::RenderHandler> GetRenderHandler() override { return this; }
  framework::RefPtr<framework::RequestHandler> GetRequestHandler() override;

  // framework::LifeSpanHandler: the browser ended without Close (its
  // Chromium crashed or was killed); the next capture makes a new one.
  void OnBeforeClose(framework::RefPtr<framework::Browser> browser) override;

  // framework::LoadHandler
  void OnLoadStart(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame) override;
  void OnLoadEnd(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                 int httpStatusCode) override;
  void OnLoadError(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                   framework::ErrorCode errorCode, const std::string& errorText,
                   const std::string& failedUrl) override;

  // framework::RenderHandler
  bool GetRootScreenRect(framework::RefPtr<framework::Browser> browser, framework::Rect& rect) override;
  bool GetViewRect(framework::RefPtr<framework::Browser> browser, framework::Rect& rect) override;
  void OnPaint(framework::RefPtr<framework::Browser> browser, framework::PaintElementType type,
               const std::vector<framework::Rect>& dirtyRects, const void* buffer, int width,
               int height) override;

  framework::RefPtr<framework::Browser> browser();

 protected:
  // The creation hook: creates the browser and returns it once it exists.
  virtual framework::RefPtr<framework::Browser> CreateBrowserSync(const framework::WindowInfo& windowInfo,
                                                                  const std::string& url,
                                                                  const framework::BrowserSettings& settings);

 private:
  class RouteHandler;

  // Loads html (or navigates to url when html is empty) and waits up to
  // waitMs for the main frame to finish; true when it loaded without error.
  bool LoadAndWait(const framework::RefPtr<framework::Frame>& frame, const std::string& html,
                   const std::string& url, int waitMs);
  // Brings the view back to "about:blank" and drops any captured bytes.
  void ShowBlankPage(const framework::RefPtr<framework::Frame>& frame, int waitMs);
  bool ResizeView(int width, int height);

  // The browser pointer, taken by captures and replaced by Create and Close.
  core::CriticalSection browserLock_;
  framework::RefPtr<framework::Browser> browser_;
  bool lost_ = false;  // browser_ ended by itself
  framework::RefPtr<framework::RequestHandler> routeHandler_;

  core::CriticalSection viewLock_;
  framework::Rect viewRect_{0, 0, kInitialViewSize, kInitialViewSize};

  core::CriticalSection loadLock_;
  core::ConditionVariable loadChanged_;
  bool loadStarted_ = false;
  bool loadEnded_ = false;
  bool loadError_ = false;

  core::CriticalSection paintLock_;
  core::ConditionVariable painted_;
  bool captureRequested_ = false;
  bool captureSucceeded_ = false;
  int paintCount_ = 0;
  framework::Rect lastPaint_;  // size of the latest view paint
  std::string pngBytes_;

  // Serialises whole captures.
  core::CriticalSection captureLock_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_OFFSCREEN_BROWSER_H_
