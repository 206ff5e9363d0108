/*
 * Forwards the framework's process-level calls and browser creation to whichever Backend was
 * installed with SetBackend. It also chooses between an installed MessageLoopDriver and the plain
 * UI task loop. Both pointers live in atomics so any thread can read them, and each call loads the
 * backend once and uses that value. Every entry point has a fallback for when no backend is
 * installed: -1, false, null or an empty string. Initialize starts the named task threads before
 * handing over to the backend, and Shutdown stops them after the backend's own shutdown.
 */
#include "shell/framework/process.h"

#include <atomic>

#include "shell/framework/backend.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/client.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework {
namespace {

std::atomic<Backend*> gBackend{nullptr};
std::atomic<MessageLoopDriver*> gDriver{nullptr};

}  // namespace

void SetBackend(Backend* backend) { gBackend.store(backend); }
Backend* GetBackend() { return gBackend.load(); }

int ExecuteProcess(const MainArgs& args, RefPtr<App> app) {
  Backend* backend = GetBackend();
  // With no backend the result is -1, the same value that marks the browser process, so the caller
  // carries on as the browser.
  return backend ? backend->ExecuteProcess(args, std::move(app)) : -1;
}

bool CheckRuntime(const Settings& settings, std::string* problem) {
  Backend* backend = GetBackend();
  if (!backend) {
    if (problem) *problem = "no browser framework implementation installed";
    return false;
  }
  return backend->CheckRuntime(settings, problem);
}

bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) {
  Backend* backend = GetBackend();
  if (!backend) return false;
  // The check means the task threads are started at most once, even when they were already running
  // before Initialize.
  if (!TaskThreadsRunning()) StartTaskThreads();
  return backend->Initialize(args, settings, std::move(app));
}

void Shutdown() {
  if (Backend* backend = GetBackend()) backend->Shutdown();
  // The task threads are stopped after the backend's shutdown, and they are stopped even when no
  // backend is installed.
  StopTaskThreads();
}

std::string BrowserRuntimeLoss() {
  Backend* backend = GetBackend();
  return backend ? backend->RuntimeLoss() : std::string();
}

void SetMessageLoopDriver(MessageLoopDriver* driver) { gDriver.store(driver); }

void RunMessageLoop() {
  if (MessageLoopDriver* driver = gDriver.load()) {
    driver->Run();
  } else {
    RunUiTaskLoop();
  }
}

void QuitMessageLoop() {
  // The lambda reads the driver when it runs on the UI thread, not when QuitMessageLoop is called.
  auto quit = [] {
    if (MessageLoopDriver* driver = gDriver.load()) {
      driver->Quit();
    } else {
      QuitUiTaskLoop();
    }
  };
  // On the UI thread the quit happens at once; from any other thread it takes effect only when the
  // UI loop runs the posted task.
  if (CurrentlyOn(TID_UI)) {
    quit();
  } else {
    PostTask(TID_UI, quit);
  }
}

bool BrowserHost::CreateBrowser(const WindowInfo& windowInfo, RefPtr<Client> client, const std::string& url,
                                const BrowserSettings& settings) {
  Backend* backend = GetBackend();
  // Returns false without doing anything when no backend is installed.
  return backend && backend->CreateBrowser(windowInfo, std::move(client), url, settings);
}

RefPtr<Browser> BrowserHost::CreateBrowserSync(const WindowInfo& windowInfo, RefPtr<Client> client,
                                               const std::string& url, const BrowserSettings& settings) {
  Backend* backend = GetBackend();
  return backend ? backend->CreateBrowserSync(windowInfo, std::move(client), url, settings) : nullptr;
}

}  // namespace quorl_authoring_tool_shell::framework
