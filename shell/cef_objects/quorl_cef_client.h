// The client of the main browser: decides which URL it shows (the shell
// configuration download and its fallbacks), remembers which browser is the main
// one, applies the zoom level, logs loads, runs the close handshake with the web
// application, keeps the templates waiting for the web application, and is the
// hub the window, the page bridge and the local API reach the browser through.
//
// One instance per browser process; the entry routine creates it and keeps a
// global reference. Framework callbacks that belong to a framework thread check
// it and return the harmless default on any other thread.
#ifndef QUORL_SHELL_CEF_OBJECTS_QUORL_CEF_CLIENT_H_
#define QUORL_SHELL_CEF_OBJECTS_QUORL_CEF_CLIENT_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/cef_objects/offscreen_browser.h"
#include "shell/cef_objects/shell_message_handler.h"
#include "shell/cef_objects/synchronous_ipc_message.h"
#include "shell/cef_objects/api_router.h"
#include "shell/cef_objects/frame_request_registry.h"
#include "shell/core/file_io_manager_base.h"
#include "shell/core/platform_utils_base.h"
#include "shell/core/preference_manager_base.h"
#include "shell/core/synchronization.h"
#include "shell/framework/client.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::cef_objects {

class PreviewManagerBase;

// Told whenever the web application's loaded state changes.
class WebAppStatusListener {
 public:
  virtual ~WebAppStatusListener() = default;
  virtual void WebAppStatusChanged(bool loaded) = 0;
};

// Close timer default and the idle threshold, in milliseconds.
inline constexpr int kDefaultCloseTimeoutMs = 500;
inline constexpr uint64_t kIdleThresholdMs = 5000;
// Largest storage quota granted to the main browser (30 MiB).
inline constexpr int64_t kMaxQuotaBytes = 31457280;
// Developer context-menu commands.
inline constexpr int kContextMenuRefresh = 26500;
inline constexpr int kContextMenuOpenDevTools = 26501;

class QuorlCefClient : public framework::Client,
                       public framework::ContextMenuHandler,
                       public framework::DisplayHandler,
                       public framework::DragHandler,
                       public framework::LifeSpanHandler,
                       public framework::LoadHandler,
                       public framework::RequestHandler,
                       public ShellMessageClient {
 public:
  QuorlCefClient(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager,
                 PreviewManagerBase* previewManager, core::PlatformUtilsBase* platformUtils,
                 preferences::PreferenceManagerBase* preferenceManager, int remoteDebuggingPort,
                 bool developerMode);
  ~QuorlCefClient() override;

  QuorlCefClient(const QuorlCefClient&) = delete;
  QuorlCefClient& operator=(const QuorlCefClient&) = delete;

  // ---- Operations used by the rest of the shell ----

  // Once, after construction: the off-screen browser and the zoom level.
  void InitializeBrowserObjects();
  framework::RefPtr<framework::Browser> GetMainBrowser();
  int GetMainBrowserId();
  bool IsMainBrowser(framework::RefPtr<framework::Browser> browser);
  framework::RefPtr<file_io::FileIOManagerBase> GetFileIOManager() { return file_io_manager_; }
  core::PlatformUtilsBase* GetPlatformUtils() { return platform_utils_; }
  preferences::PreferenceManagerBase* GetPreferenceManager() override { return preference_manager_; }
  PreviewManagerBase* GetPreviewManager() { return preview_manager_; }
  bool IsDeveloperMode() const { return developer_mode_; }
  bool IsClosing() const { return closing_.load(); }
  // Loads url in the main frame unless it is empty or already shown.
  void LoadUrl(const std::string& url);
  std::string GetDevToolsUrl() override;
  // Asks the web application whether the shell may close ("requestClose") and
  // starts the close timer.
  void RequestClose();
  // Opens the web application's sandboxed file system in a new window.
  void OpenFileSystemWindow(bool persistent);
  bool IsIdle();
  void AddWebAppStatusListener(WebAppStatusListener* listener);
  void RemoveWebAppStatusListener(WebAppStatusListener* listener);
  bool IsWebAppLoaded();
  // The answer of the next dialog request (automation); taken once.
  void SetNextDialogPath(const std::string& path);
  std::string TakeNextDialogPath();
  // Framework zoom level applied at every load end.
  double GetZoomLevel() const { return zoom_level_; }
  int GetCloseTimeout() const { return close_timeout_ms_.load(); }
  // The windowless browser of the thumbnail route; null when it could not be made.
  framework::RefPtr<OffscreenBrowser> GetOffscreenBrowser();
  // Synchronous requests to the web application (automation): the id is
  // appended and the request sent to the main browser's page; the answer is
  // handed to the message when the page gives it.
  virtual bool SendSynchronousMessage(SynchronousIPCMessage* message);
  void RemovePendingSynchronousMessage(SynchronousIPCMessage* message);

  // ---- Platform seams (tests and platforms replace them) ----

  // Queues the template (when not empty) and sends the queue to the web
  // application once it has loaded.
  void OpenTemplate(const std::string& url) override;
  virtual bool CurrentlyOn(framework::ThreadId thread);
  virtual void QuitMessageLoop();
  // Closes the main browser (without force); false when closing already or
  // there is no main browser.
  bool CloseMainBrowser() override;
  framework::RefPtr<framework::ProcessMessage> CreateProcessMessage(const std::string& name) override;
  virtual void PostDelayedTask(framework::Task task, int64_t delayMs);
  virtual void PostTask(framework::Task task);
  virtual framework::RefPtr<OffscreenBrowser> CreateOffscreenBrowser();
  virtual void SetupCrossOriginWhitelist(const std::string& url);
  // The /api/thumbnail handler, or null when the route does not exist (no
  // off-screen browser).
  virtual framework::RefPtr<framework::ResourceHandler> CreateThumbnailHandler();
  // Vertical logical DPI of the screen; 96 when there is none.
  virtual double GetSystemDpi();
  // Milliseconds of a monotonic clock (the idle detection's clock).
  virtual uint64_t GetTickCount();

  // ---- framework::Client ----
  framework::RefPtr<framework::ContextMenuHandler> GetContextMenuHandler() override { return this; }
  framework::RefPtr<framework::DisplayHandler> GetDisplayHandler() override { return this; }
  framework::RefPtr<framework::DragHandler> GetDragHandler() override { return this; }
  framework::RefPtr<framework::LifeSpanHandler> GetLifeSpanHandler() override { return this; }
  framework::RefPtr<framework::LoadHandler> GetLoadHandler() override { return this; }
  framework::RefPtr<framework::RequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(framework::RefPtr<framework::Browser> browser,
                                framework::ProcessId sourceProcess,
                                framework::RefPtr<framework::ProcessMessage> message) override;

  // ---- ShellMessageClient (the page bridge's messages) ----
  void ClearAwaitingCloseAcknowledgement() override;
  void SetWebAppLoaded(bool loaded) override;
  void SetCloseTimeout(int milliseconds) override;
  bool SetupFrameRequestHandling(int64_t frameId, const std::string& frameName, const std::string& frameUrl,
                                 const std::string& localRoot) override;
  bool ModifyFrameRequestHandling(const std::string& frameName, const std::string& localRoot) override;
  bool SetFrameRequestHandlingStarted(const std::string& frameName, bool started) override;
  bool RemoveFrameRequestHandling(const std::string& frameName) override;

  // ---- framework::LifeSpanHandler ----
  bool OnBeforePopup(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                     const std::string& targetUrl, const std::string& targetFrameName,
                     framework::WindowOpenDisposition targetDisposition, bool userGesture,
                     const framework::PopupFeatures& popupFeatures, framework::WindowInfo& windowInfo,
                     framework::RefPtr<framework::Client>& client, framework::BrowserSettings& settings,
                     bool* noJavascriptAccess) override;
  void OnAfterCreated(framework::RefPtr<framework::Browser> browser) override;
  bool DoClose(framework::RefPtr<framework::Browser> browser) override;
  void OnBeforeClose(framework::RefPtr<framework::Browser> browser) override;

  // ---- framework::DisplayHandler ----
  void OnAddressChange(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                       const std::string& url) override;
  void OnStatusMessage(framework::RefPtr<framework::Browser> browser, const std::string& value) override;
  bool OnConsoleMessage(framework::RefPtr<framework::Browser> browser, const std::string& message,
                        const std::string& source, int line) override;

  // ---- framework::DragHandler ----
  bool OnDragEnter(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::DragData> dragData,
                   uint32_t mask) override;

  // ---- framework::RequestHandler ----
  bool OnBeforeBrowse(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                      framework::RefPtr<framework::Request> request, bool isRedirect) override;
  framework::RefPtr<framework::ResourceHandler> GetResourceHandler(
      framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
      framework::RefPtr<framework::Request> request) override;
  bool OnQuotaRequest(framework::RefPtr<framework::Browser> browser, const std::string& originUrl,
                      int64_t newSize, framework::RefPtr<framework::QuotaCallback> callback) override;
  // Logs it; the main browser then reloads its page, unless its renderer
  // ended kMaxRendererReloads times within the last kRendererReloadWindowMs.
  void OnRenderProcessTerminated(framework::RefPtr<framework::Browser> browser,
                                 framework::TerminationStatus status) override;
  static constexpr int kMaxRendererReloads = 3;
  static constexpr int64_t kRendererReloadWindowMs = 60000;

  // ---- framework::ContextMenuHandler ----
  void OnBeforeContextMenu(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                           framework::RefPtr<framework::ContextMenuParams> params,
                           framework::RefPtr<framework::MenuModel> model) override;
  bool OnContextMenuCommand(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                            framework::RefPtr<framework::ContextMenuParams> params, int commandId,
                            uint32_t eventFlags) override;

  // ---- framework::LoadHandler ----
  void OnLoadStart(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame) override;
  void OnLoadEnd(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                 int httpStatusCode) override;
  void OnLoadError(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                   framework::ErrorCode errorCode, const std::string& errorText,
                   const std::string& failedUrl) override;

  // The developer-tools action of the menu and the context menu: the address
  // opened in the "strata" preview browser, else the default browser, else the
  // built-in tools window (at once with preference use-built-in-devtools).
  virtual void OpenDevTools();
  // Opens url in the "strata" preview browser; false when it is not there.
  virtual bool OpenUrlInStrata(const std::string& url);

 protected:
  // The configuration download's completion (any thread).
  void ProcessShellConfiguration(bool success, const char* data, size_t length);
  // Sends a message to the main browser's page-bridge side.
  bool SendToMainBrowser(framework::RefPtr<framework::ProcessMessage> message);
  void OnCloseTimer();
  void TouchActivity();

 private:
  static void OnConfigurationDownloaded(bool success, const char* data, size_t length, void* userData);
  void StartConfigurationDownload();
  double ComputeZoomLevel();

  framework::RefPtr<framework::Browser> main_browser_;
  core::CriticalSection browser_lock_;
  bool quit_on_close_ = true;
  std::atomic<bool> closing_{false};
  // Set once the shell itself started closing the main browser.
  std::atomic<bool> close_started_{false};
  std::deque<int64_t> renderer_reloads_;  // steady-clock ms of recent reloads (UI thread)
  std::atomic<bool> awaiting_close_acknowledgement_{false};
  framework::RefPtr<file_io::FileIOManagerBase> file_io_manager_;
  PreviewManagerBase* preview_manager_;
  core::PlatformUtilsBase* platform_utils_;
  preferences::PreferenceManagerBase* preference_manager_;
  std::atomic<int> close_timeout_ms_{kDefaultCloseTimeoutMs};
  int remote_debugging_port_;
  bool developer_mode_;
  core::CriticalSection web_app_loaded_lock_;
  bool web_app_loaded_ = false;
  core::CriticalSection template_lock_;
  std::deque<std::string> pending_templates_;
  core::CriticalSection listener_lock_;
  std::vector<WebAppStatusListener*> listeners_;
  framework::RefPtr<OffscreenBrowser> offscreen_browser_;
  core::CriticalSection activity_lock_;
  uint64_t last_activity_ms_ = 0;
  double zoom_level_ = 0.0;
  core::CriticalSection dialog_path_lock_;
  std::string next_dialog_path_;
  // Sub-frames served from local folders, and the routing of the main
  // browser's requests (the local API and those frames).
  FrameRequestRegistry frame_request_registry_;
  ApiRouter api_router_;
  // The page bridge's messages (and the process-message lock), last: it uses
  // the client's state above.
  ShellMessageProtocol message_protocol_{this};
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_QUORL_CEF_CLIENT_H_
