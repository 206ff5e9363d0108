// The browser framework layer on Debian's Chromium: the Backend the entry
// routine installs (framework::SetBackend(&chromium::ChromiumBackendInstance()))
// before ExecuteProcess.
//
// Windowed browsers are pages of one Chromium launched by Initialize (the first
// one is the window Chromium opens at launch, hosted in WindowInfo::parent_window
// when one is given); windowless browsers are pages of a second, headless
// Chromium started on first use, whose frames reach the client's render handler.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_BACKEND_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_BACKEND_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/backend.h"
#include "shell/framework/chromium/chromium_instance.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class ChromiumBackend : public Backend, public BridgeSource {
 public:
  ChromiumBackend();
  ~ChromiumBackend() override;

  int ExecuteProcess(const MainArgs& args, RefPtr<App> app) override { return -1; }
  bool CheckRuntime(const Settings& settings, std::string* problem) override;
  bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) override;
  void Shutdown() override;
  bool CreateBrowser(const WindowInfo& windowInfo, RefPtr<Client> client, const std::string& url,
                     const BrowserSettings& settings) override;
  RefPtr<Browser> CreateBrowserSync(const WindowInfo& windowInfo, RefPtr<Client> client,
                                    const std::string& url,
                                    const BrowserSettings& settings) override;

  std::string RuntimeLoss() const override;

  // BridgeSource
  RefPtr<RenderProcessHandler> render_handler() override;
  std::shared_ptr<const BridgeScript> bridge() override;
  void EnsureBridge(RefPtr<ChromiumBrowser> browser, std::function<void()> then) override;

  // The windowed Chromium's browser process (0 before Initialize).
  pid_t browser_process_id() const;
  // The off-screen Chromium's browser process (0 when not started).
  pid_t offscreen_process_id() const;

 private:
  ChromiumLaunchSettings MakeLaunchSettings(bool headless, std::string* temporary_dir);
  ChromiumInstance* OffscreenInstance();
  RefPtr<Browser> Create(const WindowInfo& windowInfo, RefPtr<Client> client,
                         const std::string& url, const BrowserSettings& settings, bool sync);

  Settings settings_;
  RefPtr<App> app_;
  RefPtr<RenderProcessHandler> render_handler_;
  std::vector<std::string> extra_switches_;
  std::vector<std::string> temporary_dirs_;
  std::unique_ptr<ChromiumInstance> windowed_;
  std::unique_ptr<ChromiumInstance> offscreen_;
  std::string runtime_loss_;  // set by Shutdown
  // Serialises starting the off-screen Chromium; never taken on the IO thread,
  // which must stay free while the start waits for Chromium's first answer.
  mutable std::mutex offscreen_mutex_;
  mutable std::mutex mutex_;  // the bridge state (taken on the IO thread)
  std::shared_ptr<const BridgeScript> bridge_;
  bool describing_ = false;
  std::vector<std::function<void()>> bridge_waiters_;
};

// The process's Chromium backend.
ChromiumBackend& ChromiumBackendInstance();

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CHROMIUM_BACKEND_H_
