// The framework application object. In the browser process it adds the proxy
// and GPU switches to the browser's command line; on the page-bridge side it
// describes window.quorlShell for the main frame, turns browser messages into
// DOM events and logs uncaught page exceptions.
#ifndef QUORL_SHELL_CEF_OBJECTS_QUORL_CEF_APP_H_
#define QUORL_SHELL_CEF_OBJECTS_QUORL_CEF_APP_H_

#include <string>

#include "shell/cef_objects/v8_handler.h"
#include "shell/core/framework_settings.h"
#include "shell/core/platform_utils_base.h"
#include "shell/core/preference_manager_base.h"
#include "shell/core/synchronization.h"
#include "shell/framework/app.h"

namespace quorl_authoring_tool_shell::cef_objects {

// Architecture codes of the operating system and of the shell's build.
enum ArchitectureCode { kArchitectureUnknown = 0, kArchitecture32Bit = 1, kArchitecture64Bit = 2 };

class QuorlCefApp : public framework::App, public framework::RenderProcessHandler {
 public:
  // |preferences| may be null (no GPU switch is read then).
  QuorlCefApp(preferences::PreferenceManagerBase* preferences, bool internalShell);

  // The proxy preferences that start-up read; used by the command-line switches.
  void SetProxySettings(const core::ProxySettings& settings);
  // Shell version, folders and operating-system facts shown on
  // window.quorlShell. A null argument does nothing.
  void SetPlatformInfo(core::PlatformUtilsBase* platform);

  // framework::App
  void OnBeforeCommandLineProcessing(const std::string& processType,
                                     framework::RefPtr<framework::CommandLine> commandLine) override;
  framework::RefPtr<framework::RenderProcessHandler> GetRenderProcessHandler() override;

  // framework::RenderProcessHandler
  void OnRenderThreadCreated() override;
  void OnWebKitInitialized() override;
  void OnContextCreated(framework::RefPtr<framework::Browser> browser,
                        framework::RefPtr<framework::Frame> frame,
                        framework::RefPtr<framework::V8Context> context) override;
  void OnUncaughtException(framework::RefPtr<framework::Browser> browser,
                           framework::RefPtr<framework::Frame> frame,
                           framework::RefPtr<framework::V8Context> context,
                           framework::RefPtr<framework::V8Exception> exception,
                           framework::RefPtr<framework::V8StackTrace> stackTrace) override;
  bool OnProcessMessageReceived(framework::RefPtr<framework::Browser> browser,
                                framework::ProcessId sourceProcess,
                                framework::RefPtr<framework::ProcessMessage> message) override;

 protected:
  // The handler bound to one context's methods; tests replace it.
  virtual framework::RefPtr<QuorlShellV8Handler> CreateV8Handler();

 private:
  core::CriticalSection lock_;
  core::ProxySettings proxy_;
  const bool internalShell_;
  preferences::PreferenceManagerBase* const preferences_;
  std::string shellVersion_;
  std::string userDocumentsFolder_;
  std::string appDataFolder_;
  std::string osName_ = "unknown";
  int osMajorVersion_ = -1;
  int osMinorVersion_ = -1;
  int osArchitecture_ = kArchitectureUnknown;
  int shellArchitecture_ = kArchitectureUnknown;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_QUORL_CEF_APP_H_
