// Browsers and frames of the framework layer, backed by page targets of a
// Chromium instance. Frame state comes from the instance's target tracker, so
// no call here waits on Chromium.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_BROWSER_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_BROWSER_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/browser.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/client.h"
#include "shell/framework/frame.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class ChromiumInstance;
class DevToolsWindow;
class X11Embedder;

// One object plays both framework roles, so GetHost and GetBrowser return this. Loading and
// history flags are pushed in by the instance through set_loading and set_history, and the getters
// only read them.
class ChromiumBrowser : public Browser, public BrowserHost {
 public:
  // popup and windowless are fixed for the browser's life. target_id and session_id are kept for
  // the instance to address this browser's page.
  ChromiumBrowser(ChromiumInstance* instance, int browser_id, std::string target_id,
                  std::string session_id, RefPtr<Client> client, bool popup, bool windowless);
  ~ChromiumBrowser() override;

  // Browser
  RefPtr<BrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return browser_id_; }
  bool IsSame(RefPtr<Browser> that) override;
  bool IsPopup() override { return popup_; }
  bool HasDocument() override;
  bool IsLoading() override { return loading_; }
  bool CanGoBack() override { return can_go_back_; }
  void GoBack() override;
  bool CanGoForward() override { return can_go_forward_; }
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

  // BrowserHost
  RefPtr<Browser> GetBrowser() override { return this; }
  RefPtr<Client> GetClient() override { return client_; }
  void CloseBrowser(bool forceClose) override;
  void SetFocus(bool focus) override;
  WindowHandle GetWindowHandle() override;
  bool IsWindowRenderingDisabled() override { return windowless_; }
  void NotifyMoveOrResizeStarted() override {}
  void WasResized() override;
  void WasHidden(bool hidden) override;
  void Invalidate(PaintElementType type) override;
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void SendKeyEvent(const KeyEvent& event) override;
  void SendMouseClickEvent(const MouseEvent& event, MouseButtonType type, bool mouseUp,
                           int clickCount) override;
  void SendMouseMoveEvent(const MouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const MouseEvent& event, int deltaX, int deltaY) override;
  void ShowDevTools(const WindowInfo& windowInfo, RefPtr<Client> client,
                    const BrowserSettings& settings, const Point& inspectElementAt) override;
  void CloseDevTools() override;
  bool DragTargetDragEnter(RefPtr<DragData> dragData, const MouseEvent& event,
                           DragOperationsMask allowedOps) override;
  void DragTargetDragOver(const MouseEvent& event, DragOperationsMask allowedOps) override;
  void DragTargetDragLeave() override;
  void DragTargetDrop(const MouseEvent& event) override;

  // For the instance.
  const std::string& target_id() const { return target_id_; }
  const std::string& session_id() const { return session_id_; }
  int browser_id() const { return browser_id_; }
  ChromiumInstance* instance() const { return instance_; }
  void set_loading(bool loading) { loading_ = loading; }
  void set_history(bool back, bool forward) {
    can_go_back_ = back;
    can_go_forward_ = forward;
  }
  bool closed() const { return closed_; }
  // True the first time; the close callbacks run once.
  // The tools window goes with it.
  bool MarkClosed();
  // exchange returns the previous value, so only the first caller gets true; every later call
  // returns false.
  bool MarkCloseRequested() { return !close_requested_.exchange(true); }
  void set_embedder(std::shared_ptr<X11Embedder> embedder);
  X11Embedder* embedder() const { return embedder_.get(); }
  // The developer tools window: Begin is false while one is open or opening
  // (and raises the open one); Set hands over the window and its target (null: none).
  bool BeginDevTools();
  void SetDevTools(std::unique_ptr<DevToolsWindow> window, const std::string& target_id);
  void set_zoom_script(const std::string& id) { zoom_script_id_ = id; }
  // The page bridge is installed in this browser's page (and nowhere else).
  void set_bridged() { bridged_ = true; }
  bool bridged() const { return bridged_; }
  const std::string& zoom_script() const { return zoom_script_id_; }

 private:
  ChromiumInstance* instance_;
  int browser_id_;
  std::string target_id_;
  std::string session_id_;
  RefPtr<Client> client_;
  bool popup_;
  bool windowless_;
  // These flags are atomic because the instance writes them while the framework getters may read
  // them from another thread.
  std::atomic<bool> loading_{false};
  std::atomic<bool> can_go_back_{false};
  std::atomic<bool> can_go_forward_{false};
  std::atomic<bool> closed_{false};
  // Only ever flips from false to true, through MarkCloseRequested.
  std::atomic<bool> close_requested_{false};
  std::atomic<bool> bridged_{false};
  std::mutex zoom_mutex_;
  double zoom_level_ = 0;
  // Empty until set_zoom_script stores an id; zoom_script returns it.
  std::string zoom_script_id_;
  // Shared ownership. The raw pointer from embedder() stays valid only while this member holds it,
  // that is until set_embedder replaces it.
  std::shared_ptr<X11Embedder> embedder_;
  std::mutex mouse_mutex_;
  // Both start at -1, before any position is recorded.
  int mouse_x_ = -1, mouse_y_ = -1;  // where the page last saw the pointer
  std::mutex devtools_mutex_;
  // The developer tools state is handed over by SetDevTools; a null window means none.
  // devtools_opening_ starts false.
  std::unique_ptr<DevToolsWindow> devtools_window_;
  std::string devtools_target_;
  bool devtools_opening_ = false;
  // The drag from another program now over the view (UI thread).
  std::vector<std::string> drag_files_;
  uint32_t drag_operations_ = 0;
  bool dragging_ = false;
};

// A frame of a ChromiumBrowser. It holds a counted reference to the browser, a numeric id given by
// its creator, and the string frame_id that ChromiumInstance's Navigate, LoadString and Evaluate
// take to address it.
class ChromiumFrame : public Frame {
 public:
  ChromiumFrame(RefPtr<ChromiumBrowser> browser, int64_t id, std::string frame_id, bool is_main);

  bool IsValid() override;
  bool IsMain() override { return is_main_; }
  // Focus follows is_main_: the main frame always reports focused and any subframe never does.
  bool IsFocused() override { return is_main_; }
  std::string GetName() override;
  int64_t GetIdentifier() override { return id_; }
  RefPtr<Frame> GetParent() override;
  std::string GetURL() override;
  RefPtr<Browser> GetBrowser() override { return browser_; }
  void LoadURL(const std::string& url) override;
  void LoadString(const std::string& html, const std::string& url) override;
  void ExecuteJavaScript(const std::string& code, const std::string& scriptUrl,
                         int startLine) override;

  const std::string& frame_id() const { return frame_id_; }

 private:
  // Keeps the browser alive for as long as the frame exists.
  RefPtr<ChromiumBrowser> browser_;
  int64_t id_;
  std::string frame_id_;
  bool is_main_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_BROWSER_H_
