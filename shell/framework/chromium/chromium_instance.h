// One running Chromium (the windowed browser, or the headless one behind
// windowless browsers): its process, protocol client, targets, interception,
// stream server, and the framework browsers made from its pages. Protocol
// events arrive on the IO thread and become the clients' callbacks on the
// threads the framework names.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_INSTANCE_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_INSTANCE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "shell/framework/app.h"
#include "shell/framework/chromium/chromium_browser.h"
#include "shell/framework/chromium/chromium_process.h"
#include "shell/framework/chromium/page_bridge.h"
#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/chromium/request_interceptor.h"
#include "shell/framework/chromium/stream_server.h"
#include "shell/framework/chromium/target_tracker.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework::chromium {

// What the instances share: the application and its page-bridge description.
class BridgeSource {
 public:
  virtual ~BridgeSource() = default;
  // The render-process handler, or null.
  virtual RefPtr<RenderProcessHandler> render_handler() = 0;
  // The bridge script once described (null before, or without a handler).
  virtual std::shared_ptr<const BridgeScript> bridge() = 0;
  // Describes the bridge with |browser| and its main frame if not done yet,
  // then runs |then| on the IO thread.
  virtual void EnsureBridge(RefPtr<ChromiumBrowser> browser, std::function<void()> then) = 0;
};

class ChromiumInstance : public TargetTracker::Observer, public RequestInterceptor::Delegate {
 public:
  ChromiumInstance(BridgeSource* bridge_source, ChromiumLaunchSettings settings);
  ~ChromiumInstance() override;

  // Launches Chromium and starts following its targets.
  LaunchStatus Start();
  // Closes Chromium (politely, then by force) and stops everything.
  void Stop();
  bool headless() const { return settings_.headless; }
  pid_t pid() const { return process_.pid(); }

  // Creates a browser from the launch page or a new page target. With |sync|,
  // returns the browser once it exists (OnAfterCreated not called: the caller
  // does it); otherwise returns null and OnAfterCreated follows on the UI thread.
  RefPtr<ChromiumBrowser> CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client,
                                        const std::string& url, const BrowserSettings& settings,
                                        bool sync, int timeout_ms);

  // Used by browsers and frames (any thread).
  ProtocolClient* client() { return client_.get(); }
  TargetTracker* tracker() { return tracker_.get(); }
  RefPtr<Frame> MakeFrame(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame);
  void Navigate(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                const std::string& url);
  void LoadString(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                  const std::string& html, const std::string& url);
  void Evaluate(ChromiumBrowser* browser, const std::string& frame_id, const std::string& code);
  void RequestClose(RefPtr<ChromiumBrowser> browser, bool force);
  void ApplyZoom(ChromiumBrowser* browser, double factor);
  void ResizeView(RefPtr<ChromiumBrowser> browser);
  void CapturePaint(RefPtr<ChromiumBrowser> browser);
  void ShowDevTools(ChromiumBrowser* browser);
  RefPtr<ChromiumBrowser> FindBrowser(int browser_id);
  RefPtr<RenderProcessHandler> render_handler() {
    return bridge_source_ && !settings_.headless ? bridge_source_->render_handler() : nullptr;
  }

  // TargetTracker::Observer (IO thread)
  void OnPageAttached(const PageInfo& page) override;
  void OnPageDetached(const PageInfo& page) override;
  void OnPageCrashed(const PageInfo& page, const std::string& status, int error_code) override;
  void OnFrameNavigated(const FrameInfo& frame, bool error_page,
                        const std::string& unreachable_url) override;
  void OnFrameNavigatedWithinDocument(const FrameInfo& frame) override;
  void OnFrameStartedLoading(const FrameInfo& frame) override;
  void OnFrameStoppedLoading(const FrameInfo& frame) override;

  // RequestInterceptor::Delegate (IO thread)
  bool RefusePopup(const PageInfo& page, const std::string& url) override;
  void BeforeBrowse(const FrameInfo& frame, RefPtr<Request> request, bool is_redirect,
                    std::function<void(bool cancel)> done) override;
  RefPtr<ResourceHandler> GetResourceHandler(const FrameInfo& frame,
                                             RefPtr<Request> request) override;
  bool IsCrossOriginAllowed(const std::string& source_origin,
                            const std::string& target_url) override;
  bool TakeStringDocument(const std::string& frame_id, const std::string& url,
                          std::string* html) override;

 private:
  struct Creation;

  void RegisterEventHandlers();
  void PreparePage(const PageInfo& page, std::function<void()> ready);
  // Adds the binding and the document script; |done| runs once Chromium has
  // both (a navigation sent earlier could miss them).
  void InstallBridge(const std::string& session_id, std::function<void()> done);
  void Claim(std::shared_ptr<Creation> creation);
  void Adopt(const PageInfo& page, std::shared_ptr<Creation> creation);
  void FinishAdoption(RefPtr<ChromiumBrowser> browser, std::shared_ptr<Creation> creation);
  void AllowLoopback(const std::string& origin, std::function<void(bool)> then);
  void OnConsoleApiCalled(const std::string& session, const Json::Value& params);
  void OnExceptionThrown(const std::string& session, const Json::Value& params);
  void OnBindingCalled(const std::string& session, const Json::Value& params);
  void OnScreencastFrame(const std::string& session, const Json::Value& params);
  void DeliverPaint(RefPtr<ChromiumBrowser> browser, std::string base64_png);
  void ReportClosed(RefPtr<ChromiumBrowser> browser);
  void RefreshHistory(RefPtr<ChromiumBrowser> browser);
  RefPtr<ChromiumBrowser> BrowserForSession(const std::string& session);

  BridgeSource* bridge_source_;
  ChromiumLaunchSettings settings_;
  ChromiumProcess process_;
  std::unique_ptr<ProtocolClient> client_;
  std::unique_ptr<TargetTracker> tracker_;
  std::unique_ptr<RequestInterceptor> interceptor_;
  StreamServer streams_;

  // IO thread only.
  std::vector<PageInfo> spare_pages_;
  std::deque<std::shared_ptr<Creation>> waiting_;
  bool launch_page_claimed_ = false;
  std::set<int> refused_popups_;
  std::set<std::string> granted_origins_;
  std::map<std::string, std::vector<std::function<void(bool)>>> granting_;
  std::set<std::string> error_frames_;

  std::mutex strings_mutex_;
  std::map<std::string, std::pair<std::string, std::string>> string_documents_;  // frame -> url, html

  std::mutex browsers_mutex_;
  std::map<int, RefPtr<ChromiumBrowser>> browsers_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_INSTANCE_H_
