/*
 * Starts and stops the windowed and headless Chromium launches behind the framework's Backend
 * calls, and builds the page bridge script shared by every page. Initialize launches the windowed
 * instance at once, while OffscreenInstance starts the headless one on first windowless use and
 * again whenever it has ended. Create picks the instance from WindowInfo and lets it make the
 * browser. Shutdown stops both launches and removes the temporary profile folders they used.
 * offscreen_mutex_ guards the headless instance, and mutex_ guards the bridge state and waiters.
 */
#include "shell/framework/chromium/chromium_backend.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "shell/core/chromium_switches.h"
#include "shell/core/logging.h"
#include "shell/framework/command_line.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// How long a creation through ChromiumInstance::CreateBrowser may wait, in milliseconds.
constexpr int kCreateTimeoutMs = 30000;

// Returns a new, uniquely named folder below $TMPDIR, or below /tmp when TMPDIR is unset or empty;
// mkdtemp replaces the XXXXXX in place. On failure the result is empty, which callers take as "no
// temporary folder to remove".
std::string MakeTemporaryDir() {
  const char* base = getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/quorl-chromium-XXXXXX";
  if (!mkdtemp(path.data())) return std::string();
  return path;
}

}  // namespace

ChromiumBackend& ChromiumBackendInstance() {
  static ChromiumBackend* backend = new ChromiumBackend;  // lives until the process ends
  return *backend;
}

ChromiumBackend::ChromiumBackend() = default;

ChromiumBackend::~ChromiumBackend() { Shutdown(); }

bool ChromiumBackend::CheckRuntime(const Settings& settings, std::string* problem) {
  std::string binary = settings.browser_executable_path.empty() ? FindChromiumBinary()
                                                                : settings.browser_executable_path;
  LaunchStatus status = CheckChromiumRuntime(binary);
  if (status == LaunchStatus::kOk) return true;
  if (problem) *problem = std::string(LaunchStatusText(status)) + ": " + binary;
  return false;
}

// Builds one launch. The headless launch always gets a fresh temporary profile, as does the
// windowed one when no user_data_path is set; only then is |temporary_dir| written, so the caller
// can record the folder for Shutdown to delete.
ChromiumLaunchSettings ChromiumBackend::MakeLaunchSettings(bool headless,
                                                           std::string* temporary_dir) {
  ChromiumLaunchSettings s;
  s.binary = settings_.browser_executable_path.empty() ? FindChromiumBinary()
                                                       : settings_.browser_executable_path;
  s.headless = headless;
  s.user_data_dir = headless ? std::string() : settings_.user_data_path;
  if (s.user_data_dir.empty()) {
    s.user_data_dir = MakeTemporaryDir();
    *temporary_dir = s.user_data_dir;
  }
  // Only the windowed launch can open a debugging port, and only with a positive port number.
  s.open_remote_debugging_port =
      !headless && settings_.remote_debugging_enabled && settings_.remote_debugging_port > 0;
  s.remote_debugging_port = settings_.remote_debugging_port;
  // The settings' switches; the profile folder is the launch's own, and the
  // off-screen instance keeps no cache or log of its own.
  core::FrameworkSettings switch_settings = settings_;
  switch_settings.user_data_path.clear();
  if (headless) {
    switch_settings.cache_path.clear();
    switch_settings.log_file.clear();
  }
  // The last argument tells the switch builder whether the process runs with an effective user id
  // of root.
  s.settings_switches = core::ChromiumSwitchesForSettings(switch_settings, s.open_remote_debugging_port,
                                                          geteuid() == 0);
  s.environment = core::ChromiumEnvironmentForSettings(settings_);
  // Chromium keeps "Crash Reports" below its configuration home (the user's own
  // browser profile folder by default), whatever the profile folder: pointed
  // into the launch's profile, everything it writes stays in the shell's folders.
  s.environment.push_back({"CHROME_CONFIG_HOME", s.user_data_dir});
  // Suffixed with this process's id, so two shells running at once give their Chromium windows
  // different classes.
  s.window_class = "QuorlStudioBrowser" + std::to_string(getpid());
  if (!headless) {
    // Off screen until it is hosted, so the bare window never flashes.
    s.window_x = -20000;
    s.window_y = -20000;
    s.window_width = 1024;
    s.window_height = 768;
  }
  s.extra_switches = extra_switches_;
  s.upload_folder = settings_.upload_folder;
  return s;
}

// Fails when a windowed instance already exists, so a second Initialize without Shutdown is
// refused. Order matters: the app's extra switches and render handler must be known before
// MakeLaunchSettings and the launch read them.
bool ChromiumBackend::Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) {
  if (windowed_) return false;
  settings_ = settings;
  app_ = app;
  extra_switches_.clear();
  if (app_) {
    RefPtr<CommandLine> command_line = CommandLine::Create();
    // The app adds switches to a fresh command line; each of its arguments becomes an extra
    // Chromium switch for every later launch.
    app_->OnBeforeCommandLineProcessing(std::string(), command_line);
    for (const std::string& argument : command_line->GetArguments()) extra_switches_.push_back(argument);
    render_handler_ = app_->GetRenderProcessHandler();
  }
  if (render_handler_) {
    RefPtr<RenderProcessHandler> handler = render_handler_;
    // Queued before the launch, so the renderer thread sees these two notifications before any
    // page context.
    PostTask(TID_RENDERER, [handler] {
      handler->OnRenderThreadCreated();
      handler->OnWebKitInitialized();
    });
  }
  if (!settings_.upload_folder.empty()) {
    // Bodies of an earlier run that ended without removing them.
    std::error_code ignored;
    std::filesystem::remove_all(settings_.upload_folder, ignored);
    // If the folder cannot be made, the path is cleared, so the launches get no upload folder at
    // all rather than one that does not exist.
    if (!std::filesystem::create_directory(settings_.upload_folder, ignored)) {
      QLOG(WARNING) << "No folder for long request bodies: " << settings_.upload_folder;
      settings_.upload_folder.clear();
    } else {
      std::filesystem::permissions(settings_.upload_folder, std::filesystem::perms::owner_all, ignored);
    }
  }
  std::string temporary;
  windowed_ = std::make_unique<ChromiumInstance>(this, MakeLaunchSettings(false, &temporary));
  // Recorded before Start, so a failed launch still has its folder removed by Shutdown.
  if (!temporary.empty()) temporary_dirs_.push_back(temporary);
  LaunchStatus status = windowed_->Start();
  if (status != LaunchStatus::kOk) {
    QLOG(ERROR) << "Browser start failed: " << LaunchStatusText(status);
    windowed_.reset();
    return false;
  }
  return true;
}

// Also run by the destructor, so it must tolerate being called twice: the second call finds both
// instances null. runtime_loss_ is set here and kept, so RuntimeLoss still answers after the
// instances are gone.
void ChromiumBackend::Shutdown() {
  std::lock_guard<std::mutex> offscreen_lock(offscreen_mutex_);
  if (offscreen_) offscreen_->Stop();
  if (windowed_) {
    windowed_->Stop();
    if (windowed_->lost()) {
      runtime_loss_ = windowed_->ExitDescription();
      if (runtime_loss_.empty()) runtime_loss_ = "its protocol pipe closed";
    }
  }
  offscreen_.reset();
  windowed_.reset();
  for (const std::string& dir : temporary_dirs_) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  temporary_dirs_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  bridge_.reset();
  describing_ = false;
  bridge_waiters_.clear();
  render_handler_ = nullptr;
  app_ = nullptr;
}

std::string ChromiumBackend::RuntimeLoss() const { return runtime_loss_; }

// Serialised by offscreen_mutex_ so that two windowless creations never start two headless
// launches. If Start fails, offscreen_ stays null and the next call tries a fresh launch.
ChromiumInstance* ChromiumBackend::OffscreenInstance() {
  std::lock_guard<std::mutex> lock(offscreen_mutex_);
  if (offscreen_ && offscreen_->connected()) return offscreen_.get();
  if (offscreen_) {
    // It ended (crashed or killed): the next windowless browser gets a new one.
    offscreen_->Stop();
    QLOG(WARNING) << "Off-screen Chromium ended (" << offscreen_->ExitDescription()
                  << "); starting a new one";
    offscreen_.reset();
  }
  std::string temporary;
  auto instance = std::make_unique<ChromiumInstance>(this, MakeLaunchSettings(true, &temporary));
  if (!temporary.empty()) {
    std::lock_guard<std::mutex> dirs(mutex_);
    temporary_dirs_.push_back(temporary);
  }
  LaunchStatus status = instance->Start();
  if (status != LaunchStatus::kOk) {
    QLOG(ERROR) << "Off-screen browser start failed: " << LaunchStatusText(status);
    return nullptr;
  }
  offscreen_ = std::move(instance);
  return offscreen_.get();
}

// Only the synchronous path calls OnAfterCreated here. It is always delivered on the UI thread,
// run inline when already there.
RefPtr<Browser> ChromiumBackend::Create(const WindowInfo& windowInfo, RefPtr<Client> client,
                                        const std::string& url, const BrowserSettings& settings,
                                        bool sync) {
  ChromiumInstance* instance =
      windowInfo.windowless_rendering_enabled ? OffscreenInstance() : windowed_.get();
  if (!instance) return nullptr;
  RefPtr<ChromiumBrowser> browser =
      instance->CreateBrowser(windowInfo, client, url, settings, sync, kCreateTimeoutMs);
  if (!sync || !browser) return browser;
  auto created = [browser] {
    RefPtr<Client> c = browser->GetClient();
    RefPtr<LifeSpanHandler> handler = c ? c->GetLifeSpanHandler() : nullptr;
    if (handler) handler->OnAfterCreated(browser);
  };
  if (CurrentlyOn(TID_UI))
    created();
  else
    PostTask(TID_UI, created);
  return browser;
}

// Returns true as soon as the request is made, whatever Create returns. Only a missing windowed
// instance, or a headless launch that fails to start, gives false.
bool ChromiumBackend::CreateBrowser(const WindowInfo& windowInfo, RefPtr<Client> client,
                                    const std::string& url, const BrowserSettings& settings) {
  if (!windowed_) return false;
  if (windowInfo.windowless_rendering_enabled && !OffscreenInstance()) return false;
  Create(windowInfo, client, url, settings, false);
  return true;
}

RefPtr<Browser> ChromiumBackend::CreateBrowserSync(const WindowInfo& windowInfo,
                                                   RefPtr<Client> client, const std::string& url,
                                                   const BrowserSettings& settings) {
  if (!windowed_) return nullptr;
  return Create(windowInfo, client, url, settings, true);
}

RefPtr<RenderProcessHandler> ChromiumBackend::render_handler() {
  std::lock_guard<std::mutex> lock(mutex_);
  return render_handler_;
}

std::shared_ptr<const BridgeScript> ChromiumBackend::bridge() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bridge_;
}

// Runs |then| at once when the bridge exists or no render handler is installed. Otherwise it
// queues |then|, and only the first queued caller schedules the description; later callers wait
// for the same result.
void ChromiumBackend::EnsureBridge(RefPtr<ChromiumBrowser> browser, std::function<void()> then) {
  RefPtr<RenderProcessHandler> handler;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (bridge_ || !render_handler_) {
      lock.unlock();  // |then| may ask for the bridge
      then();
      return;
    }
    bridge_waiters_.push_back(std::move(then));
    if (describing_) return;
    describing_ = true;
    handler = render_handler_;
  }
  // The application describes its window objects once, on the renderer thread,
  // with the first page's main frame; every page's documents get that script.
  const bool suppress_context_menu = !settings_.remote_debugging_enabled;
  PostTask(TID_RENDERER, [this, handler, browser, suppress_context_menu] {
    RefPtr<Frame> frame = browser->GetMainFrame();
    RefPtr<V8Context> context = V8Context::Create(browser, frame);
    handler->OnContextCreated(browser, frame, context);
    std::shared_ptr<const BridgeScript> script =
        BridgeScript::Build(context->GetGlobal(), suppress_context_menu);
    // Published on the IO thread. The waiters run after the lock is released and in queue order,
    // each seeing bridge() already set.
    PostTask(TID_IO, [this, script] {
      std::vector<std::function<void()>> waiters;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        bridge_ = script;
        describing_ = false;
        waiters.swap(bridge_waiters_);
      }
      for (auto& waiter : waiters) waiter();
    });
  });
}

// 0 before Initialize, after Shutdown, or when the windowed launch failed.
pid_t ChromiumBackend::browser_process_id() const { return windowed_ ? windowed_->pid() : 0; }

pid_t ChromiumBackend::offscreen_process_id() const {
  std::lock_guard<std::mutex> lock(offscreen_mutex_);
  return offscreen_ ? offscreen_->pid() : 0;
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
