/*
 * Builds and runs one Chromium instance. The constructor wires the protocol client, the target
 * tracker and the page-level parts around one shared context. Start launches the process, checks
 * the pipe with a version call and begins tracking targets. Stop closes Chromium and drains the IO
 * thread, where the client's tasks run. The tracker's observer calls in between are routed to
 * whichever part owns each kind of event.
 */
#include "shell/framework/chromium/chromium_instance.h"

#include <future>

#include "shell/core/logging.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// How long Browser.getVersion may take on the fresh pipe before Chromium is judged unusable, in
// milliseconds.
constexpr int kAttachTimeoutMs = 20000;
// Used twice when stopping: as the timeout of the Browser.close call and as the wait for the
// process to exit.
constexpr int kCloseTimeoutMs = 3000;

}  // namespace

ChromiumInstance::ChromiumInstance(BridgeSource* bridge_source, ChromiumLaunchSettings settings)
    : settings_(std::move(settings)) {
  // The client posts its work to the IO thread and asks whether it is already on it, so its tasks,
  // handlers and callbacks share that thread.
  client_ = std::make_unique<ProtocolClient>(
      [](std::function<void()> task) { return PostTask(TID_IO, std::move(task)); },
      [] { return CurrentlyOn(TID_IO); });
  // New pages run as soon as their session is set up: nothing is added to a
  // paused page that would need its reply first.
  TargetTracker::Options options;
  options.intercept_requests = true;
  // The instance is the tracker's observer, so target events come back through the On... methods
  // below.
  tracker_ = std::make_unique<TargetTracker>(client_.get(), this, options);
  // context_ must be filled before any part is built, because every part below takes it at
  // construction.
  context_.instance = this;
  context_.bridge_source = bridge_source;
  context_.settings = &settings_;
  context_.client = client_.get();
  context_.tracker = tracker_.get();
  context_.browsers = &browsers_;

  actions_ = std::make_unique<PageActions>(context_);
  painter_ = std::make_unique<OffscreenPainter>(context_);
  bridge_ = std::make_unique<BridgeChannel>(context_);
  console_ = std::make_unique<PageConsole>(context_);
  signals_ = std::make_unique<PageSignals>(context_);
  prompts_ = std::make_unique<CredentialPrompts>(context_);
  loads_ = std::make_unique<LoadEvents>(context_);
  // Order matters here: lifecycle_ takes bridge_, painter_ and actions_, and decisions_ takes
  // lifecycle_, so each must already exist when the next is built.
  lifecycle_ = std::make_unique<BrowserLifecycle>(context_, bridge_.get(), painter_.get(), actions_.get());
  decisions_ = std::make_unique<NavigationDecisions>(context_, lifecycle_.get(), actions_.get());
  local_network_ = std::make_unique<LocalNetworkPermission>(client_.get());

  // Intercepted resource jobs get the stream server and the upload folder. Loopback access is
  // answered later through a callback from local_network_, not returned at once.
  ResourceJobEnvironment env;
  env.client = client_.get();
  env.streams = &streams_;
  env.upload_folder = settings_.upload_folder;
  env.allow_loopback = [this](const std::string& origin, std::function<void(bool)> then) {
    local_network_->Allow(origin, std::move(then));
  };
  interceptor_ = std::make_unique<RequestInterceptor>(client_.get(), tracker_.get(), decisions_.get(), env);
}

ChromiumInstance::~ChromiumInstance() { Stop(); }

LaunchStatus ChromiumInstance::Start() {
  // The stream server starts first; if it fails, no process is launched.
  if (!streams_.Start()) return LaunchStatus::kLaunchFailed;
  LaunchStatus status = process_.Launch(settings_);
  if (status != LaunchStatus::kOk) return status;
  lifecycle_->set_pid(process_.pid());
  // Handlers are registered before the client is given its transport.
  RegisterEventHandlers();
  // Request bodies are spooled to disk only when an upload folder is configured; otherwise no
  // spool is passed.
  std::unique_ptr<PausedBodySpool> spool;
  if (!settings_.upload_folder.empty())
    spool = std::make_unique<PausedBodySpool>(settings_.upload_folder, kInlineBodyLimit);
  client_->Start(std::make_unique<PipeTransport>(process_.TakeCommandFd(), process_.TakeReplyFd(),
                                                 std::move(spool)));
  ProtocolReply version;
  // The version call doubles as the handshake. If it fails, the client is stopped and the process
  // is killed with no grace period.
  if (!client_->Call("Browser.getVersion", Json::Value(), std::string(), &version, kAttachTimeoutMs)) {
    QLOG(ERROR) << "Chromium did not answer on its protocol pipe: " << settings_.binary;
    client_->Stop();
    process_.Terminate(0);
    return LaunchStatus::kRuntimeUnusable;
  }
  QLOG(INFO) << "Chromium attached: " << version.result["product"].asString()
             << (settings_.headless ? " (off-screen)" : "");
  // Tracking begins on the IO thread, so Start returns without waiting for any target.
  PostTask(TID_IO, [this] { tracker_->Begin(); });
  return LaunchStatus::kOk;
}

void ChromiumInstance::Stop() {
  // Set first so that the disconnect callback, which runs as the pipe closes, does not report this
  // shutdown as a loss.
  stopping_ = true;
  if (process_.running()) {
    // The synchronous close call is skipped on the IO thread, where the client's own tasks run. If
    // Chromium has not exited within the close timeout, Terminate(1000) sends SIGTERM, waits one
    // second, then kills it.
    if (client_->connected() && !CurrentlyOn(TID_IO))
      client_->Call("Browser.close", Json::Value(), std::string(), nullptr, kCloseTimeoutMs);
    if (!process_.WaitForExit(kCloseTimeoutMs)) process_.Terminate(1000);
  }
  client_->Stop();
  streams_.Stop();
  // Work already queued on the IO thread (the last events, the closed pipe)
  // still refers to this instance: let it run before the instance goes.
  if (!CurrentlyOn(TID_IO)) {
    // The posted task runs only after everything queued before it, so the wait ends once earlier
    // IO work is done. It gives up after 5 s, and there is no wait at all if posting fails.
    auto drained = std::make_shared<std::promise<void>>();
    std::future<void> done = drained->get_future();
    if (PostTask(TID_IO, [drained] { drained->set_value(); }))
      done.wait_for(std::chrono::seconds(5));
  }
  lifecycle_->Discard();
}

void ChromiumInstance::RegisterEventHandlers() {
  tracker_->RegisterHandlers();
  interceptor_->RegisterHandlers();
  console_->RegisterHandlers();
  signals_->RegisterHandlers();
  prompts_->RegisterHandlers();
  bridge_->RegisterHandlers();
  painter_->RegisterHandlers();
  // CloseAll returns how many browsers it closed. If Chromium crashes with two pages open, it
  // returns 2 while stopping_ is false, so lost_ is set. During Stop, stopping_ is true and
  // nothing is flagged.
  client_->OnDisconnected([this] {
    if (lifecycle_->CloseAll() > 0 && !stopping_) {
      lost_ = true;
      QLOG(ERROR) << (settings_.headless ? "Off-screen Chromium" : "Chromium")
                  << " ended unexpectedly while its pages were open";
    }
  });
}

RefPtr<ChromiumBrowser> ChromiumInstance::CreateBrowser(const WindowInfo& window_info,
                                                        RefPtr<Client> client,
                                                        const std::string& url,
                                                        const BrowserSettings& settings, bool sync,
                                                        int timeout_ms) {
  // The request goes to the lifecycle in a shared object, which can outlive this call when |sync|
  // is false.
  auto creation = std::make_shared<BrowserCreation>();
  creation->window_info = window_info;
  creation->client = client;
  creation->url = url;
  creation->settings = settings;
  creation->sync = sync;
  return lifecycle_->CreateBrowser(creation, timeout_ms);
}

// ---- target events, routed to the part that owns them ----

void ChromiumInstance::OnPageAttached(const PageInfo& page) {
  // Before anything navigates the page: its next documents report to the shell.
  signals_->Install(page);
  lifecycle_->OnPageAttached(page);
}

void ChromiumInstance::OnPageDetached(const PageInfo& page) {
  // Navigation decisions learn of the detach before the lifecycle handles it.
  decisions_->OnPageDetached(page);
  lifecycle_->OnPageDetached(page);
}

// The error code is ignored; only the status string reaches the load events.
void ChromiumInstance::OnPageCrashed(const PageInfo& page, const std::string& status, int) {
  loads_->OnPageCrashed(page, status);
}

void ChromiumInstance::OnFrameNavigated(const FrameInfo& frame, bool error_page, const std::string&) {
  // A frame whose browser is registered goes to the load events, and a committed, non-error main
  // frame also goes to the navigation decisions. A page without a browser yet goes to the
  // decisions' undecided path.
  RefPtr<ChromiumBrowser> browser = browsers_.Find(frame.browser_id);
  if (browser) {
    loads_->OnFrameNavigated(browser, frame, error_page);
    if (frame.is_main && !error_page) decisions_->OnMainFrameCommitted(browser, frame);
  } else
    decisions_->OnUndecidedPageNavigated(frame);
}

void ChromiumInstance::OnFrameNavigatedWithinDocument(const FrameInfo& frame) {
  loads_->OnFrameNavigatedWithinDocument(frame);
}

void ChromiumInstance::OnFrameStartedLoading(const FrameInfo& frame) {
  loads_->OnFrameStartedLoading(frame);
}

void ChromiumInstance::OnFrameStoppedLoading(const FrameInfo& frame) {
  loads_->OnFrameStoppedLoading(frame);
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
