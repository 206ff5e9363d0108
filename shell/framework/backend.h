// The seam between the layer's interface and its implementation.
//
// The free functions of process.h and BrowserHost::CreateBrowser[Sync] are
// defined in this layer and forward to the Backend installed with SetBackend.
// The program installs the Chromium implementation
// (quorl_framework_chromium) in its entry routine before ExecuteProcess;
// unit tests install the test double (tests/framework_double). Browsers,
// frames and hosts are the implementation's own subclasses of the
// interfaces; value objects (requests, messages, V8 values ...) are this
// layer's and shared by both.
#ifndef QUORL_SHELL_FRAMEWORK_BACKEND_H_
#define QUORL_SHELL_FRAMEWORK_BACKEND_H_

#include <string>

#include "shell/framework/app.h"
#include "shell/framework/browser.h"
#include "shell/framework/process.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework {

class Client;

class Backend {
 public:
  virtual ~Backend() = default;

  virtual int ExecuteProcess(const MainArgs& args, RefPtr<App> app) { return -1; }
  virtual bool CheckRuntime(const Settings& settings, std::string* problem) = 0;
  // Called with the named threads running, on the UI thread.
  virtual bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) = 0;
  // Called on the UI thread before the named threads stop.
  virtual void Shutdown() = 0;
  virtual bool CreateBrowser(const WindowInfo& windowInfo, RefPtr<Client> client,
                             const std::string& url, const BrowserSettings& settings) = 0;
  virtual RefPtr<Browser> CreateBrowserSync(const WindowInfo& windowInfo, RefPtr<Client> client,
                                            const std::string& url,
                                            const BrowserSettings& settings) = 0;
  // Why the browser runtime ended by itself while windows of it were open;
  // "" when it did not. Valid after Shutdown.
  virtual std::string RuntimeLoss() const { return std::string(); }
};

// Not owned; must outlive its use. Null removes it (calls then fail).
void SetBackend(Backend* backend);
Backend* GetBackend();

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_BACKEND_H_
