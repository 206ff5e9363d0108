/*
 * The browser-process client of the shell's main window. The first browser created becomes the
 * main browser, and unless a start URL is configured the client downloads the shell configuration,
 * picks the URL for this shell version and loads it. It routes the main browser's requests to the
 * local API or to static content, and applies navigation, popup, quota and context-menu rules.
 * Closing is a handshake: the web application is asked first, and a timer forces the close.
 * browser_lock_ guards main_browser_ and offscreen_browser_, while separate locks guard the loaded
 * flag with its listeners, the pending templates, the activity time and the next dialog path.
 */
#include "shell/cef_objects/quorl_cef_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "deployment_values.h"
#include "shell/cef_objects/navigation_policy.h"
#include "shell/cef_objects/shell_configuration.h"
#include "shell/cef_objects/thumbnail_handler.h"
#include "shell/cef_objects/static_content_handler.h"
#include "shell/cef_objects/thumbnail_file_address.h"
#include "shell/core/cef_utilities.h"
#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"
#include "shell/core/utils.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/message_loop.h"
#include "shell/framework/url.h"

namespace quorl_authoring_tool_shell::cef_objects {

using framework::Browser;
using framework::Frame;
using framework::RefPtr;

namespace {

bool SameBrowser(const RefPtr<Browser>& a, const RefPtr<Browser>& b) {
  // Two browsers match only when both are non-null and share an identifier; a null on either side
  // never matches.
  return a && b && a->GetIdentifier() == b->GetIdentifier();
}

}  // namespace

QuorlCefClient::QuorlCefClient(RefPtr<file_io::FileIOManagerBase> fileIOManager,
                               PreviewManagerBase* previewManager, core::PlatformUtilsBase* platformUtils,
                               preferences::PreferenceManagerBase* preferenceManager, int remoteDebuggingPort,
                               bool developerMode)
    : file_io_manager_(std::move(fileIOManager)),
      preview_manager_(previewManager),
      platform_utils_(platformUtils),
      preference_manager_(preferenceManager),
      remote_debugging_port_(remoteDebuggingPort),
      developer_mode_(developerMode),
      frame_request_registry_(file_io_manager_),
      api_router_(ApiRouteServices{file_io_manager_, platform_utils_, preview_manager_, &frame_request_registry_,
                                   [this] { return TakeNextDialogPath(); },
                                   [this] { return CreateThumbnailHandler(); }}) {
  // The idle clock starts at construction.
  last_activity_ms_ = QuorlCefClient::GetTickCount();
}

QuorlCefClient::~QuorlCefClient() = default;

// ---- Start ----------------------------------------------------------------

void QuorlCefClient::InitializeBrowserObjects() {
  RefPtr<OffscreenBrowser> offscreen = CreateOffscreenBrowser();
  // A failed creation leaves offscreen_browser_ null, which later makes CreateThumbnailHandler
  // return null.
  if (offscreen && offscreen->Create()) {
    offscreen_browser_ = offscreen;
  } else {
    QLOG(ERROR) << "Failed to create off-screen browser";
  }
  zoom_level_ = ComputeZoomLevel();
  QLOG(INFO) << "browser zoom level = " << zoom_level_;
}

double QuorlCefClient::ComputeZoomLevel() {
  double factor = 0.0;
  int percentage = 0;
  if (preference_manager_ &&
      preference_manager_->GetInt(preferences::kSettingsSection, preferences::kZoomPercentage, &percentage, 0) &&
      percentage > 0) {
    factor = percentage / 100.0;
    QLOG(INFO) << "User has set zoom percentage to " << percentage << "%";
  } else {
    // Without a positive percentage preference, the DPI clamped to 96..192 is used, giving a
    // factor between 1 and 2.
    factor = std::min(std::max(GetSystemDpi(), 96.0), 192.0) / 96.0;
  }
  // Zoom levels are powers of 1.2. For example, 150% gives ln 1.5 / ln 1.2 ≈ 2.22, 96 DPI gives 0,
  // and the 192 DPI cap gives about 3.80.
  return std::log(factor) / std::log(1.2);
}

double QuorlCefClient::GetSystemDpi() {
  QLOG(INFO) << "system dpi=" << 96.0;
  return 96.0;
}

uint64_t QuorlCefClient::GetTickCount() {
  // A steady clock is used, so differences such as the idle check are unaffected by wall-clock
  // changes.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// ---- Main browser ----------------------------------------------------------

RefPtr<Browser> QuorlCefClient::GetMainBrowser() {
  // Callers get their own counted reference, which stays usable after the lock is released.
  core::CriticalSectionHolder hold(browser_lock_);
  return main_browser_;
}

int QuorlCefClient::GetMainBrowserId() {
  RefPtr<Browser> browser = GetMainBrowser();
  // 0 stands for "no main browser".
  return browser ? browser->GetIdentifier() : 0;
}

bool QuorlCefClient::IsMainBrowser(RefPtr<Browser> browser) {
  return SameBrowser(GetMainBrowser(), browser);
}

void QuorlCefClient::OnAfterCreated(RefPtr<Browser> browser) {
  // Only the first browser created becomes the main browser; any later one is ignored here.
  if (!CurrentlyOn(framework::TID_UI) || !browser) return;
  {
    core::CriticalSectionHolder hold(browser_lock_);
    if (main_browser_) return;
    main_browser_ = browser;
  }
  const std::string startUrl =
      preference_manager_ ? core::GetStartUrl(*preference_manager_, developer_mode_) : std::string();
  // A developer start URL was given to the browser when it was created.
  if (!startUrl.empty()) return;
  StartConfigurationDownload();
}

void QuorlCefClient::StartConfigurationDownload() {
  std::string url = deployment::kConfigurationUrl;
  std::string override;
  if (preference_manager_ &&
      preference_manager_->GetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, &override,
                                     std::string()) &&
      !override.empty()) {
    // A non-empty override preference is appended to the override base in place of the fixed
    // configuration URL.
    url = std::string(deployment::kConfigurationOverrideBase) + override;
  }
  QLOG(INFO) << "Creating config xml request with url: " << url;
  // The download holds a reference until its completion has run.
  AddRef();
  // If the request cannot be started, no completion will run, so the reference taken above is
  // released here instead.
  if (!file_io_manager_ || !file_io_manager_->ReadDataFromURL(url, &QuorlCefClient::OnConfigurationDownloaded, this)) {
    QLOG(ERROR) << "ReadDataFromURL call failed with config url:" << url;
    Release();
  }
}

void QuorlCefClient::OnConfigurationDownloaded(bool success, const char* data, size_t length, void* userData) {
  // userData is the client passed in StartConfigurationDownload, and the Release after processing
  // balances its AddRef.
  auto* client = static_cast<QuorlCefClient*>(userData);
  client->ProcessShellConfiguration(success, data, length);
  client->Release();
}

void QuorlCefClient::ProcessShellConfiguration(bool success, const char* data, size_t length) {
  std::string downloaded;
  std::string fallback;
  // A failed or empty download falls back on the configuration stored after an earlier successful
  // run.
  if (success && data != nullptr && length > 0) {
    downloaded.assign(data, length);
  } else {
    QLOG(WARNING) << "Configuration download failed!";
    std::string stored;
    if (preference_manager_ &&
        preference_manager_->GetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, &stored,
                                       std::string())) {
      fallback = stored;
    }
  }
  std::string configuration;
  if (!downloaded.empty()) {
    QLOG(INFO) << "Using shell config file from " << deployment::kStaticContentDomain;
    configuration = downloaded;
  } else if (!fallback.empty()) {
    QLOG(INFO) << "Using shell config file from preferences";
    configuration = fallback;
  }
  std::string version;
  // Without a configuration or a readable shell version, processing stops and the current page
  // stays, since the URL is chosen per version.
  if (configuration.empty() || platform_utils_ == nullptr || !platform_utils_->GetVersionString(&version)) {
    QLOG(ERROR) << "QuorlCefClient failed to process a shell config.";
    return;
  }
  const std::string url = ShellConfiguration::SelectUrl(configuration, version);
  if (url.empty()) {
    QLOG(ERROR) << "QuorlCefClient parsed shell config but found no url for shell version " << version;
    return;
  }
  // Only a configuration that just yielded a URL becomes the last known one.
  if (!downloaded.empty() && preference_manager_ && core::IsValidUtf8(downloaded)) {
    // Only downloaded text that is valid UTF-8 is stored, so a fallback configuration is never
    // written back.
    preference_manager_->SetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, downloaded);
  }
  QLOG(INFO) << "URL obtained from shell configuration: " << url;
  LoadUrl(url);
}

void QuorlCefClient::LoadUrl(const std::string& url) {
  core::CriticalSectionHolder hold(browser_lock_);
  if (!main_browser_ || url.empty()) return;
  RefPtr<Frame> frame = main_browser_->GetMainFrame();
  // A frame already at the URL is not reloaded.
  if (!frame || frame->GetURL() == url) return;
  frame->LoadURL(url);
}

// ---- Closing ---------------------------------------------------------------

void QuorlCefClient::RequestClose() {
  {
    core::CriticalSectionHolder hold(browser_lock_);
    RefPtr<framework::ProcessMessage> message = CreateProcessMessage("requestClose");
    // The flag is set even when the message cannot be sent, so the timer below still forces the
    // close.
    awaiting_close_acknowledgement_ = true;
    if (main_browser_ && message) main_browser_->SendProcessMessage(framework::PID_RENDERER, message);
  }
  RefPtr<QuorlCefClient> self(this);
  // The task holds a reference to this client, keeping it alive until the timer runs. The timeout
  // is read at the moment of the request.
  PostDelayedTask([self] { self->OnCloseTimer(); }, close_timeout_ms_.load());
}

void QuorlCefClient::OnCloseTimer() {
  // exchange clears the flag atomically, so only one timer that finds it set forces the close.
  if (awaiting_close_acknowledgement_.exchange(false)) {
    QLOG(WARNING) << "Timed out waiting for close acknowledgment. Forcing browser close.";
    CloseMainBrowser();
  }
}

bool QuorlCefClient::CloseMainBrowser() {
  // Returns false without acting once closing_ is set, or when there is no main browser or host.
  if (closing_.load()) return false;
  core::CriticalSectionHolder hold(browser_lock_);
  if (!main_browser_) return false;
  RefPtr<framework::BrowserHost> host = main_browser_->GetHost();
  if (!host) return false;
  // close_started_ tells DoClose that this close was started by the shell and may proceed.
  close_started_ = true;
  host->CloseBrowser(false);
  return true;
}

bool QuorlCefClient::DoClose(RefPtr<Browser> browser) {
  // Off the UI thread, or for another browser, false lets the close proceed.
  if (!CurrentlyOn(framework::TID_UI) || !IsMainBrowser(browser)) return false;
  if (!close_started_.load()) {
    // The page itself asked to close (a key press in the page): the web
    // application decides, exactly as when the window is closed.
    RefPtr<QuorlCefClient> self(this);
    // Returning true stops this close and hands the decision to the web application. The task
    // checks IsClosing when it runs and skips RequestClose if a close is already under way.
    PostTask([self] {
      if (!self->IsClosing()) self->RequestClose();
    });
    return true;
  }
  // A close started by CloseMainBrowser is allowed: closing_ is set, and false lets it continue.
  closing_ = true;
  return false;
}

void QuorlCefClient::OnBeforeClose(RefPtr<Browser> browser) {
  if (!CurrentlyOn(framework::TID_UI)) return;
  bool quit = false;
  {
    core::CriticalSectionHolder hold(browser_lock_);
    // Only the main browser's close tears down the off-screen browser and clears main_browser_;
    // any other browser returns here.
    if (!SameBrowser(main_browser_, browser)) return;
    if (offscreen_browser_) {
      offscreen_browser_->Close();
      offscreen_browser_ = nullptr;
    }
    main_browser_ = nullptr;
    closing_ = true;
    quit = quit_on_close_;
  }
  // The message loop is quit outside the lock.
  if (quit) QuitMessageLoop();
}

void QuorlCefClient::QuitMessageLoop() { framework::QuitMessageLoop(); }

// ---- Templates and the loaded state ------------------------------------------

bool QuorlCefClient::IsWebAppLoaded() {
  core::CriticalSectionHolder hold(web_app_loaded_lock_);
  return web_app_loaded_;
}

void QuorlCefClient::SetWebAppLoaded(bool loaded) {
  core::CriticalSectionHolder hold(web_app_loaded_lock_);
  web_app_loaded_ = loaded;
  // Listeners are called in registration order with the new value while both locks are held.
  core::CriticalSectionHolder holdListeners(listener_lock_);
  for (WebAppStatusListener* listener : listeners_) listener->WebAppStatusChanged(loaded);
}

void QuorlCefClient::OpenTemplate(const std::string& url) {
  core::CriticalSectionHolder hold(template_lock_);
  // Until the web application is loaded, templates only wait in pending_templates_. An empty URL
  // adds nothing but still sends the queue, so OpenTemplate("") after loading flushes whatever
  // waited.
  if (!url.empty()) pending_templates_.push_back(url);
  if (!IsWebAppLoaded()) return;
  core::CriticalSectionHolder holdBrowser(browser_lock_);
  if (!main_browser_) {
    QLOG(ERROR) << "OpenTemplate called when main browser pointer is NULL.";
    return;
  }
  // Each queued URL is sent as its own message, in queue order. The queue is cleared afterwards,
  // including entries whose message could not be created.
  for (const std::string& pending : pending_templates_) {
    RefPtr<framework::ProcessMessage> message = CreateProcessMessage("openTemplate");
    if (!message) continue;
    message->GetArgumentList()->SetString(0, pending);
    main_browser_->SendProcessMessage(framework::PID_RENDERER, message);
    QLOG(INFO) << "Opening template with url=" << pending;
  }
  pending_templates_.clear();
}

void QuorlCefClient::AddWebAppStatusListener(WebAppStatusListener* listener) {
  if (listener == nullptr) return;
  core::CriticalSectionHolder hold(listener_lock_);
  // A listener already registered is not added twice, so one removal detaches it.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void QuorlCefClient::RemoveWebAppStatusListener(WebAppStatusListener* listener) {
  core::CriticalSectionHolder hold(listener_lock_);
  auto found = std::find(listeners_.begin(), listeners_.end(), listener);
  if (found != listeners_.end()) listeners_.erase(found);
}

// ---- Activity --------------------------------------------------------------

void QuorlCefClient::TouchActivity() {
  const uint64_t now = GetTickCount();
  core::CriticalSectionHolder hold(activity_lock_);
  last_activity_ms_ = now;
}

bool QuorlCefClient::IsIdle() {
  const uint64_t now = GetTickCount();
  core::CriticalSectionHolder hold(activity_lock_);
  // Idle means more than kIdleThresholdMs since the last console message or resource request,
  // measured in unsigned milliseconds.
  return now - last_activity_ms_ > kIdleThresholdMs;
}

// ---- Developer tools and file-system windows -------------------------------

std::string QuorlCefClient::GetDevToolsUrl() {
  core::CriticalSectionHolder hold(browser_lock_);
  // The default is built from remote_debugging_port_, and a non-empty preference replaces it
  // entirely.
  std::string url = "http://localhost:" + std::to_string(remote_debugging_port_);
  std::string configured;
  if (preference_manager_ &&
      preference_manager_->GetString(preferences::kSettingsSection, preferences::kDevToolsUrl, &configured,
                                     std::string()) &&
      !configured.empty()) {
    url = configured;
  }
  return url;
}

void QuorlCefClient::OpenFileSystemWindow(bool persistent) {
  core::CriticalSectionHolder hold(browser_lock_);
  if (!main_browser_) return;
  RefPtr<Frame> frame = main_browser_->GetMainFrame();
  if (!frame) return;
  framework::UrlParts parts;
  // A parseable main-frame URL with a host is required. The filesystem URL reuses its scheme, host
  // and port (when present), followed by the persistent or temporary folder.
  if (!framework::ParseUrl(frame->GetURL(), &parts) || parts.host.empty()) return;
  std::string script = "window.open('filesystem:" + parts.scheme + "://" + parts.host;
  if (!parts.port.empty()) script += ":" + parts.port;
  script += persistent ? "/persistent/');" : "/temporary/');";
  // The script runs in the main frame with "about:blank" as its source.
  frame->ExecuteJavaScript(script, "about:blank", 0);
}

void QuorlCefClient::OpenDevTools() {
  bool builtIn = false;
  if (preference_manager_) {
    preference_manager_->GetBool(preferences::kSettingsSection, preferences::kUseBuiltInDevTools, &builtIn, false);
  }
  RefPtr<Browser> browser = GetMainBrowser();
  // Shows the tools for the main browser in a popup window owned by this client.
  auto showBuiltIn = [this, &browser] {
    framework::WindowInfo windowInfo;
    windowInfo.SetAsPopup(0, "Dev Tools");
    browser->GetHost()->ShowDevTools(windowInfo, this, framework::BrowserSettings(), framework::Point{-1, -1});
  };
  // The built-in window is used first only when the preference asks for it and a main browser
  // exists.
  if (builtIn && browser) {
    showBuiltIn();
    return;
  }
  const std::string url = GetDevToolsUrl();
  if (url.empty()) {
    QLOG(ERROR) << "Developer tools cannot be opened: there is no developer-tools address";
    return;
  }
  // The tools open in a browser that exists: "strata" where it is installed,
  // else the desktop's default browser, else a tools window of the shell's own.
  if (preview_manager_ && OpenUrlInStrata(url)) return;
  if (preview_manager_ && preview_manager_->LaunchInDefaultBrowser(url) == kPreviewLaunched) {
    QLOG(INFO) << "Developer tools opened in the default browser: " << url;
    return;
  }
  // The shell's own window is the last resort, used when no external browser started.
  if (browser && browser->GetHost()) {
    QLOG(WARNING) << "No browser could open " << url << "; the developer tools open in a window of the shell";
    showBuiltIn();
    return;
  }
  QLOG(ERROR) << "Developer tools cannot be opened: no browser could open " << url << " and there is no main browser";
}

void QuorlCefClient::SetNextDialogPath(const std::string& path) {
  core::CriticalSectionHolder hold(dialog_path_lock_);
  next_dialog_path_ = path;
}

std::string QuorlCefClient::TakeNextDialogPath() {
  core::CriticalSectionHolder hold(dialog_path_lock_);
  std::string path;
  // Swapping leaves the stored path empty, so each path that is set is handed out at most once.
  path.swap(next_dialog_path_);
  return path;
}

// ---- Framework seams -------------------------------------------------------

bool QuorlCefClient::CurrentlyOn(framework::ThreadId thread) { return framework::CurrentlyOn(thread); }

RefPtr<framework::ProcessMessage> QuorlCefClient::CreateProcessMessage(const std::string& name) {
  return framework::ProcessMessage::Create(name);
}

void QuorlCefClient::PostDelayedTask(framework::Task task, int64_t delayMs) {
  framework::PostDelayedTask(framework::TID_UI, std::move(task), delayMs);
}

void QuorlCefClient::PostTask(framework::Task task) { framework::PostTask(framework::TID_UI, std::move(task)); }

RefPtr<OffscreenBrowser> QuorlCefClient::CreateOffscreenBrowser() {
  // Its documents' relative references reach the static-content domain too.
  core::PlatformUtilsBase* platform = platform_utils_;
  // The off-screen browser's requests go to a thumbnail file handler when one matches, and
  // otherwise to static content. Only the platform pointer is captured, not this.
  return new OffscreenBrowser([platform](RefPtr<framework::Request> request) -> RefPtr<framework::ResourceHandler> {
    if (!request) return nullptr;
    // The user's pages render with the files of their own folder.
    if (RefPtr<framework::ResourceHandler> local = CreateThumbnailFileHandler(request)) return local;
    return CreateStaticContentHandler(request->GetURL(), platform);
  });
}

RefPtr<OffscreenBrowser> QuorlCefClient::GetOffscreenBrowser() {
  core::CriticalSectionHolder hold(browser_lock_);
  return offscreen_browser_;
}

void QuorlCefClient::SetupCrossOriginWhitelist(const std::string& url) {
  cef_objects::SetupCrossOriginWhitelist(url);
}

bool QuorlCefClient::SendToMainBrowser(RefPtr<framework::ProcessMessage> message) {
  RefPtr<Browser> browser = GetMainBrowser();
  // False when there is no main browser, no message, or the send fails.
  return browser && message && browser->SendProcessMessage(framework::PID_RENDERER, message);
}

// ---- Display ---------------------------------------------------------------

void QuorlCefClient::OnAddressChange(RefPtr<Browser> browser, RefPtr<Frame> frame, const std::string& url) {
  // Only main-frame address changes of the main browser count, and each one empties the frame
  // registry.
  if (!CurrentlyOn(framework::TID_UI) || !IsMainBrowser(browser) || !frame || !frame->IsMain()) return;
  // A new page registers its preview frames again.
  frame_request_registry_.Clear();
  if (developer_mode_ && platform_utils_ && !url.empty()) platform_utils_->SetAddressBarText(url);
  if (ShouldSetupCrossOriginWhitelist(developer_mode_, url)) SetupCrossOriginWhitelist(url);
}

void QuorlCefClient::OnStatusMessage(RefPtr<Browser> browser, const std::string& value) {
  if (!value.empty() && IsMainBrowser(browser)) QLOG(INFO) << "Status Message: " << value;
}

bool QuorlCefClient::OnConsoleMessage(RefPtr<Browser> browser, const std::string& message,
                                      const std::string& source, int line) {
  TouchActivity();
  if (!message.empty() && IsMainBrowser(browser)) QLOG(INFO) << "CM: \"" << message << "\"";
  // The return value depends only on developer mode: true outside it, false inside it.
  return !developer_mode_;
}

// ---- Drag ------------------------------------------------------------------

bool QuorlCefClient::OnDragEnter(RefPtr<Browser> browser, RefPtr<framework::DragData> dragData, uint32_t mask) {
  // Only file drags onto the main browser, on the UI thread, are forwarded.
  if (!CurrentlyOn(framework::TID_UI) || !IsMainBrowser(browser) || !dragData || !dragData->IsFile()) return false;
  std::vector<std::string> names;
  if (!dragData->GetFileNames(names)) return false;
  RefPtr<framework::ProcessMessage> message = CreateProcessMessage("shellDragEnter");
  if (!message) return false;
  // Each file name becomes one string argument, in the order the drag data supplied them.
  for (size_t i = 0; i < names.size(); ++i) message->GetArgumentList()->SetString(i, names[i]);
  browser->SendProcessMessage(framework::PID_RENDERER, message);
  // False is returned on every path, including after forwarding.
  return false;
}

// ---- Requests --------------------------------------------------------------

RefPtr<framework::ResourceHandler> QuorlCefClient::GetResourceHandler(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                                                      RefPtr<framework::Request> request) {
  // Requests off the IO thread, and those of browsers other than the main one, get no handler.
  if (!CurrentlyOn(framework::TID_IO)) return nullptr;
  // Activity is recorded before the browser check, so a request from any browser counts.
  TouchActivity();
  if (!IsMainBrowser(browser) || !request) return nullptr;
  // The local API and the registered sub-frames first: a registered frame on
  // the static-content domain is served from its own folder.
  if (RefPtr<framework::ResourceHandler> handler = api_router_.Route(frame, request)) return handler;
  // The local deployment answers the static-content domain itself.
  return CreateStaticContentHandler(request->GetURL(), platform_utils_);
}

RefPtr<framework::ResourceHandler> QuorlCefClient::CreateThumbnailHandler() {
  RefPtr<OffscreenBrowser> offscreen = GetOffscreenBrowser();
  // Null when the off-screen browser could not be created; the thumbnail handler captures its
  // images through that browser.
  if (!offscreen) return nullptr;
  return new ThumbnailHandler(RefPtr<ImageCapture>(offscreen.get()), file_io_manager_);
}

bool QuorlCefClient::OnBeforeBrowse(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                    RefPtr<framework::Request> request, bool isRedirect) {
  if (!CurrentlyOn(framework::TID_UI) || !request) return false;
  // True cancels the navigation. The decision rests on developer mode, on whether this is the main
  // browser, and on the target URL.
  return ShouldCancelNavigation(developer_mode_, IsMainBrowser(browser), request->GetURL());
}

bool QuorlCefClient::OnBeforePopup(RefPtr<Browser> browser, RefPtr<Frame> frame, const std::string& targetUrl,
                                   const std::string& targetFrameName,
                                   framework::WindowOpenDisposition targetDisposition, bool userGesture,
                                   const framework::PopupFeatures& popupFeatures, framework::WindowInfo& windowInfo,
                                   RefPtr<framework::Client>& client, framework::BrowserSettings& settings,
                                   bool* noJavascriptAccess) {
  // Called off the IO thread, the popup is refused outright.
  if (!CurrentlyOn(framework::TID_IO)) return true;
  return ShouldCancelPopup(developer_mode_, IsMainBrowser(browser), targetUrl, noJavascriptAccess, &settings);
}

bool QuorlCefClient::OnQuotaRequest(RefPtr<Browser> browser, const std::string& originUrl, int64_t newSize,
                                    RefPtr<framework::QuotaCallback> callback) {
  // A main-browser request above kMaxQuotaBytes is refused through the callback. Returning true
  // means the callback has been answered.
  if (!CurrentlyOn(framework::TID_IO) || !callback) return false;
  // Browsers other than the main one never get storage beyond the default.
  callback->Continue(IsMainBrowser(browser) && newSize <= kMaxQuotaBytes);
  return true;
}

void QuorlCefClient::OnRenderProcessTerminated(RefPtr<Browser> browser, framework::TerminationStatus status) {
  QLOG(FATAL) << "Render process terminated. status=" << static_cast<int>(status);
  // A reload happens only for the main browser's renderer ending on the UI thread while no close
  // is under way.
  if (!CurrentlyOn(framework::TID_UI) || !browser || !IsMainBrowser(browser) || IsClosing()) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // Timestamps older than kRendererReloadWindowMs are dropped first, so the limit counts only
  // recent reloads. Were the limit 3, a fourth termination inside the window would not be
  // reloaded, but one arriving after the oldest entry aged out would be.
  while (!renderer_reloads_.empty() && now - renderer_reloads_.front() > kRendererReloadWindowMs)
    renderer_reloads_.pop_front();
  if (static_cast<int>(renderer_reloads_.size()) >= kMaxRendererReloads) {
    QLOG(ERROR) << "Render process keeps terminating; the web application is not reloaded again";
    return;
  }
  renderer_reloads_.push_back(now);
  QLOG(WARNING) << "Reloading the web application after its render process ended";
  // The loaded flag is cleared before reloading, so listeners see the web application as gone.
  SetWebAppLoaded(false);
  browser->Reload();
}

// ---- Context menu ----------------------------------------------------------

void QuorlCefClient::OnBeforeContextMenu(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                         RefPtr<framework::ContextMenuParams> params,
                                         RefPtr<framework::MenuModel> model) {
  if (!CurrentlyOn(framework::TID_UI) || !model) return;
  // Outside developer mode the menu is emptied; in developer mode two items are appended.
  if (!developer_mode_) {
    model->Clear();
    return;
  }
  model->AddItem(kContextMenuRefresh, "Refresh");
  model->AddItem(kContextMenuOpenDevTools, "Open Dev Tools URL");
}

bool QuorlCefClient::OnContextMenuCommand(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                          RefPtr<framework::ContextMenuParams> params, int commandId,
                                          uint32_t eventFlags) {
  // Commands are handled only in developer mode, and false is returned for any command not listed
  // here.
  if (!CurrentlyOn(framework::TID_UI) || !developer_mode_) return false;
  if (commandId == kContextMenuRefresh) {
    if (browser) browser->ReloadIgnoreCache();
    return true;
  }
  if (commandId == kContextMenuOpenDevTools) {
    OpenDevTools();
    return true;
  }
  return false;
}

// ---- Loading ---------------------------------------------------------------

void QuorlCefClient::OnLoadStart(RefPtr<Browser> browser, RefPtr<Frame> frame) {
  if (!IsMainBrowser(browser) || !frame || !frame->IsMain()) return;
  // Every main-frame load start of the main browser marks the web application as not loaded and
  // notifies listeners.
  SetWebAppLoaded(false);
  QLOG(INFO) << "Load start for main browser frame";
}

void QuorlCefClient::OnLoadEnd(RefPtr<Browser> browser, RefPtr<Frame> frame, int httpStatusCode) {
  if (IsMainBrowser(browser) && frame && frame->IsMain()) {
    QLOG(INFO) << "Load end for main browser frame. status= " << httpStatusCode;
  }
  // The zoom level is applied to any browser that finishes a load, not only the main one.
  if (browser) {
    RefPtr<framework::BrowserHost> host = browser->GetHost();
    if (host) host->SetZoomLevel(zoom_level_);
  }
}

void QuorlCefClient::OnLoadError(RefPtr<Browser> browser, RefPtr<Frame> frame, framework::ErrorCode errorCode,
                                 const std::string& errorText, const std::string& failedUrl) {
  if (!IsMainBrowser(browser) || !frame || !frame->IsMain()) return;
  QLOG(INFO) << "Load error for main browser frame. error_code=\"" << static_cast<int>(errorCode)
             << "\"error_msg=\"" << errorText << "\"url=\"" << failedUrl << "\"";
}

}  // namespace quorl_authoring_tool_shell::cef_objects
