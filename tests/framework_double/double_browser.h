// The test double's browser, frames and host: they record what the shell
// asks of them (CallLog) and keep the state a test gives them (frames with
// names and URLs, navigation flags, zoom). Nothing loads or paints.
#ifndef QUORL_TESTS_FRAMEWORK_DOUBLE_DOUBLE_BROWSER_H_
#define QUORL_TESTS_FRAMEWORK_DOUBLE_DOUBLE_BROWSER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/browser.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/client.h"
#include "shell/framework/frame.h"
#include "tests/framework_double/call_log.h"

namespace quorl_authoring_tool_shell::framework_double {

using framework::Browser;
using framework::BrowserHost;
using framework::Client;
using framework::Frame;

// Declared early because frames and host hold raw pointers to it.
class DoubleBrowser;

// A frame whose id and parent id are fixed at construction, while a test changes its name and URL.
// Loads and script runs asked by the shell are only logged through its browser.
class DoubleFrame : public Frame {
 public:
  DoubleFrame(DoubleBrowser* browser, int64_t id, const std::string& name, const std::string& url,
              int64_t parentId);

  // valid_ is atomic, so RemoveFrame can clear it while other threads read it without the frame's
  // mutex.
  bool IsValid() override { return valid_; }
  // Only the parent id given at construction decides this; the browser creates its main frame with
  // 0.
  bool IsMain() override { return parentId_ == 0; }
  bool IsFocused() override;
  std::string GetName() override;
  int64_t GetIdentifier() override { return id_; }
  RefPtr<Frame> GetParent() override;
  std::string GetURL() override;
  RefPtr<Browser> GetBrowser() override;
  void LoadURL(const std::string& url) override;
  void LoadString(const std::string& html, const std::string& url) override;
  void ExecuteJavaScript(const std::string& code, const std::string& scriptUrl, int startLine) override;

  // Test controls.
  void SetURL(const std::string& url);
  void SetName(const std::string& name);
  // Called by RemoveFrame. Nothing sets valid_ back to true.
  void Invalidate() { valid_ = false; }

 private:
  DoubleBrowser* browser_;  // the double keeps every browser alive
  const int64_t id_;
  const int64_t parentId_;
  // Guards name_ and url_ only; focus state lives in the browser.
  mutable std::mutex mutex_;
  std::string name_;
  std::string url_;
  std::atomic<bool> valid_{true};
};

// Host side of one browser. It records input, focus, resize, paint, zoom and devtools requests,
// and answers window queries from the browser's WindowInfo.
class DoubleBrowserHost : public BrowserHost {
 public:
  explicit DoubleBrowserHost(DoubleBrowser* browser) : browser_(browser) {}

  RefPtr<Browser> GetBrowser() override;
  RefPtr<Client> GetClient() override;
  void CloseBrowser(bool forceClose) override;
  void SetFocus(bool focus) override;
  framework::WindowHandle GetWindowHandle() override;
  bool IsWindowRenderingDisabled() override;
  void NotifyMoveOrResizeStarted() override;
  void WasResized() override;
  void Invalidate(framework::PaintElementType type) override;
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void SendKeyEvent(const KeyEvent& event) override;
  void SendMouseClickEvent(const MouseEvent& event, MouseButtonType type, bool mouseUp, int clickCount) override;
  void SendMouseMoveEvent(const MouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const MouseEvent& event, int deltaX, int deltaY) override;
  void ShowDevTools(const framework::WindowInfo& windowInfo, RefPtr<Client> client,
                    const framework::BrowserSettings& settings, const framework::Point& inspectElementAt) override;
  void CloseDevTools() override;

 private:
  RecordedCall Call(const char* what);
  DoubleBrowser* browser_;
};

// One browser of the double. FrameworkDouble creates it and supplies the shared log, the frame-id
// counter and the message route; tests then set its frames, focus and navigation state through the
// controls below.
class DoubleBrowser : public Browser {
 public:
  // What happens to SendProcessMessage beyond recording it (set by the double).
  using MessageRoute = std::function<void(RefPtr<DoubleBrowser>, ProcessId, RefPtr<ProcessMessage>)>;

  DoubleBrowser(int id, RefPtr<Client> client, const framework::WindowInfo& windowInfo, bool popup,
                CallLog* log, std::function<int64_t()> nextFrameId, MessageRoute route);

  // The same host object, created in the constructor, is returned on each call.
  RefPtr<BrowserHost> GetHost() override { return host_; }
  int GetIdentifier() override { return id_; }
  // Identity is by id alone, so any Browser reporting the same id counts as the same.
  bool IsSame(RefPtr<Browser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return popup_; }
  bool HasDocument() override;
  bool IsLoading() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  RefPtr<Frame> GetMainFrame() override;
  RefPtr<Frame> GetFocusedFrame() override;
  RefPtr<Frame> GetFrame(int64_t identifier) override;
  RefPtr<Frame> GetFrame(const std::string& name) override;
  size_t GetFrameCount() override;
  std::vector<int64_t> GetFrameIdentifiers() override;
  std::vector<std::string> GetFrameNames() override;
  bool SendProcessMessage(ProcessId targetProcess, RefPtr<ProcessMessage> message) override;

  // Test controls and state.
  RefPtr<DoubleFrame> main_frame();
  // Adds a sub-frame (parent: the main frame unless given).
  RefPtr<DoubleFrame> AddFrame(const std::string& name, const std::string& url,
                               RefPtr<DoubleFrame> parent = nullptr);
  void RemoveFrame(int64_t identifier);
  void SetFocusedFrame(int64_t identifier);
  void SetNavigationState(bool canGoBack, bool canGoForward, bool isLoading);
  // May be null; FrameworkDouble checks it before calling any handler.
  RefPtr<Client> client() { return client_; }
  const framework::WindowInfo& window_info() const { return windowInfo_; }
  double zoom_level() const;
  // Read without the mutex because closed_ is atomic; SendProcessMessage checks it.
  bool closed() const { return closed_; }
  // After OnBeforeClose: further messages are refused.
  void MarkClosed() { closed_ = true; }

 private:
  // Frames and host read mutex_, the ids, client_, windowInfo_ and zoom_ directly, and log through
  // Record and Call.
  friend class DoubleFrame;
  friend class DoubleBrowserHost;
  void Record(RecordedCall call) { log_->Record(std::move(call)); }
  RecordedCall Call(const char* what);

  const int id_;
  RefPtr<Client> client_;
  framework::WindowInfo windowInfo_;
  const bool popup_;
  // Not owned; FrameworkDouble passes its own calls_ log.
  CallLog* log_;
  // FrameworkDouble supplies one counter for all browsers, so frame ids do not repeat across
  // browsers.
  std::function<int64_t()> nextFrameId_;
  MessageRoute route_;
  RefPtr<DoubleBrowserHost> host_;

  // Guards frames_, both frame ids, the navigation flags and zoom_.
  mutable std::mutex mutex_;
  std::map<int64_t, RefPtr<DoubleFrame>> frames_;
  // Set by the constructor; 0 also serves as the "no parent" id of the main frame.
  int64_t mainFrameId_ = 0;
  int64_t focusedFrameId_ = 0;
  bool canGoBack_ = false;
  bool canGoForward_ = false;
  bool isLoading_ = false;
  double zoom_ = 0;
  std::atomic<bool> closed_{false};
};

}  // namespace quorl_authoring_tool_shell::framework_double

#endif  // QUORL_TESTS_FRAMEWORK_DOUBLE_DOUBLE_BROWSER_H_
