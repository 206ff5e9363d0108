// One running Chromium (the windowed browser, or the headless one behind
// windowless browsers): its process, protocol client, targets, interception
// and stream server, and the parts that turn its pages into framework
// browsers. Protocol events arrive on the IO thread and become the clients'
// callbacks on the threads the framework names.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_INSTANCE_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_INSTANCE_H_

#include <atomic>
#include <memory>
#include <string>

#include "shell/framework/chromium/bridge_channel.h"
#include "shell/framework/chromium/browser_lifecycle.h"
#include "shell/framework/chromium/chromium_browser.h"
#include "shell/framework/chromium/chromium_process.h"
#include "shell/framework/chromium/credential_prompts.h"
#include "shell/framework/chromium/instance_context.h"
#include "shell/framework/chromium/load_events.h"
#include "shell/framework/chromium/local_network_permission.h"
#include "shell/framework/chromium/navigation_decisions.h"
#include "shell/framework/chromium/offscreen_painter.h"
#include "shell/framework/chromium/page_actions.h"
#include "shell/framework/chromium/page_console.h"
#include "shell/framework/chromium/page_signals.h"
#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/chromium/request_interceptor.h"
#include "shell/framework/chromium/stream_server.h"
#include "shell/framework/chromium/target_tracker.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class ChromiumInstance : public TargetTracker::Observer {
 public:
  ChromiumInstance(BridgeSource* bridge_source, ChromiumLaunchSettings settings);
  ~ChromiumInstance() override;

  // Launches Chromium and starts following its targets.
  LaunchStatus Start();
  // Closes Chromium (politely, then by force) and stops everything.
  void Stop();
  bool headless() const { return settings_.headless; }
  pid_t pid() const { return process_.pid(); }
  // Whether the protocol pipe is still open (false once Chromium ended).
  bool connected() const { return client_->connected(); }
  // Whether Chromium ended by itself while browsers of it were open.
  bool lost() const { return lost_; }
  // How the process ended, once Stop reaped it ("" when unknown).
  std::string ExitDescription() const { return process_.ExitDescription(); }

  // Creates a browser from the launch page or a new page target. With |sync|,
  // returns the browser once it exists (OnAfterCreated not called: the caller
  // does it); otherwise returns null and OnAfterCreated follows on the UI thread.
  RefPtr<ChromiumBrowser> CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client,
                                        const std::string& url, const BrowserSettings& settings,
                                        bool sync, int timeout_ms);

  // Used by browsers and frames (any thread).
  ProtocolClient* client() { return client_.get(); }
  TargetTracker* tracker() { return tracker_.get(); }
  RefPtr<Frame> MakeFrame(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame) {
    return chromium::MakeFrame(browser, frame);
  }
  void Navigate(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                const std::string& url) {
    actions_->Navigate(browser, frame_id, main, url);
  }
  void LoadString(ChromiumBrowser* browser, const std::string& frame_id, bool main,
                  const std::string& html, const std::string& url) {
    actions_->LoadString(browser, frame_id, main, html, url);
  }
  void Evaluate(ChromiumBrowser* browser, const std::string& frame_id, const std::string& code) {
    actions_->Evaluate(browser, frame_id, code);
  }
  void RequestClose(RefPtr<ChromiumBrowser> browser, bool force) {
    lifecycle_->RequestClose(browser, force);
  }
  void ApplyZoom(ChromiumBrowser* browser, double factor) { actions_->ApplyZoom(browser, factor); }
  void ResizeView(RefPtr<ChromiumBrowser> browser) { painter_->ResizeView(browser); }
  void CapturePaint(RefPtr<ChromiumBrowser> browser) { painter_->CapturePaint(browser); }
  void ShowDevTools(ChromiumBrowser* browser) { actions_->ShowDevTools(browser); }
  RefPtr<ChromiumBrowser> FindBrowser(int browser_id) { return browsers_.Find(browser_id); }
  RefPtr<RenderProcessHandler> render_handler() { return context_.render_handler(); }

  // TargetTracker::Observer (IO thread)
  void OnPageAttached(const PageInfo& page) override;
  void OnPageDetached(const PageInfo& page) override;
  void OnPageCrashed(const PageInfo& page, const std::string& status, int error_code) override;
  void OnFrameNavigated(const FrameInfo& frame, bool error_page,
                        const std::string& unreachable_url) override;
  void OnFrameNavigatedWithinDocument(const FrameInfo& frame) override;
  void OnFrameStartedLoading(const FrameInfo& frame) override;
  void OnFrameStoppedLoading(const FrameInfo& frame) override;

 private:
  void RegisterEventHandlers();

  ChromiumLaunchSettings settings_;
  ChromiumProcess process_;
  std::unique_ptr<ProtocolClient> client_;
  std::unique_ptr<TargetTracker> tracker_;
  BrowserRegistry browsers_;
  InstanceContext context_;
  StreamServer streams_;

  std::unique_ptr<PageActions> actions_;
  std::unique_ptr<OffscreenPainter> painter_;
  std::unique_ptr<BridgeChannel> bridge_;
  std::unique_ptr<PageConsole> console_;
  std::unique_ptr<PageSignals> signals_;
  std::unique_ptr<CredentialPrompts> prompts_;
  std::unique_ptr<LoadEvents> loads_;
  std::unique_ptr<BrowserLifecycle> lifecycle_;
  std::unique_ptr<NavigationDecisions> decisions_;
  std::unique_ptr<LocalNetworkPermission> local_network_;
  std::unique_ptr<RequestInterceptor> interceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> lost_{false};
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_INSTANCE_H_
