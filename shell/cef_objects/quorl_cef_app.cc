/*
 * The application object for both processes. In the browser process, OnBeforeCommandLineProcessing
 * appends proxy and GPU switches built from proxy_ and a preference. In the renderer,
 * OnContextCreated publishes the facts SetPlatformInfo gathered, plus one function per shell
 * method, on the main frame's global quorlShell object. Messages from the browser process become
 * scripts run in the main frame under lock_, and uncaught page exceptions are logged with their
 * stack.
 */
#include "shell/cef_objects/quorl_cef_app.h"

#include <optional>

#include "shell/cef_objects/javascript_stack.h"
#include "shell/cef_objects/renderer_message_dispatch.h"
#include "shell/cef_objects/shell_method_table.h"
#include "shell/core/chromium_switches.h"
#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::cef_objects {

namespace {

using framework::RefPtr;
using framework::V8Value;

// Bit width shown for an architecture code; none for a code outside the table.
std::optional<int> ArchitectureBits(int code) {
  // Unknown maps to -1 and the two known widths to 32 and 64, so kArchitecture64Bit is shown as
  // 64. Any other code makes the caller omit the property.
  switch (code) {
    case kArchitectureUnknown:
      return -1;
    case kArchitecture32Bit:
      return 32;
    case kArchitecture64Bit:
      return 64;
    default:
      return std::nullopt;
  }
}

void SetProperty(const RefPtr<V8Value>& object, const std::string& key, RefPtr<V8Value> value) {
  object->SetValue(key, std::move(value), framework::V8_PROPERTY_ATTRIBUTE_NONE);
}

}  // namespace

QuorlCefApp::QuorlCefApp(preferences::PreferenceManagerBase* preferences, bool internalShell)
    : internalShell_(internalShell), preferences_(preferences) {}

void QuorlCefApp::SetProxySettings(const core::ProxySettings& settings) { proxy_ = settings; }

void QuorlCefApp::SetPlatformInfo(core::PlatformUtilsBase* platform) {
  if (!platform) return;
  std::string text;
  if (platform->GetVersionString(&text)) shellVersion_ = text;
  if (platform->GetDocumentsFolder(&text)) userDocumentsFolder_ = text;
  if (platform->GetAppDataFolder(&text)) appDataFolder_ = text;

  // Whatever the query reports is kept, also when it fails part way.
  std::string name = osName_;
  int major = osMajorVersion_;
  int minor = osMinorVersion_;
  int architecture = osArchitecture_;
  // The outputs start from the current values, so a field the query leaves untouched keeps its
  // previous value, which is "unknown" or -1 at first.
  if (!platform->GetOsInfo(&name, &major, &minor, &architecture)) {
    QLOG(WARNING) << "Unable to determine operating system";
  }
  osName_ = name;
  osMajorVersion_ = major;
  osMinorVersion_ = minor;
  osArchitecture_ = architecture;

  // The shell's own width comes from the pointer size of this build: 8 bytes means 64-bit,
  // anything else 32-bit.
  shellArchitecture_ = sizeof(void*) == 8 ? kArchitecture64Bit : kArchitecture32Bit;
}

void QuorlCefApp::OnBeforeCommandLineProcessing(
    const std::string& processType, framework::RefPtr<framework::CommandLine> commandLine) {
  // Only the browser process, whose process type is empty, gets the switches.
  if (!processType.empty() || !commandLine) return;
  bool disableGpu = false;
  if (preferences_) {
    // When no value is stored, the default preference decides. A null preference manager leaves
    // disableGpu false.
    preferences_->GetBool(preferences::kSettingsSection, preferences::kDisableGpuRendering,
                          &disableGpu, preferences::kDefaultDisableGpuRendering);
  }
  for (const core::CommandLineSwitch& entry : core::ProxyAndGpuSwitches(proxy_, disableGpu)) {
    // A switch with an empty value is added as a bare flag, otherwise together with its value.
    if (entry.value.empty()) {
      commandLine->AppendSwitch(entry.name);
    } else {
      commandLine->AppendSwitchWithValue(entry.name, entry.value);
    }
  }
}

framework::RefPtr<framework::RenderProcessHandler> QuorlCefApp::GetRenderProcessHandler() {
  // The same object serves as the render-process handler.
  return framework::RefPtr<framework::RenderProcessHandler>(this);
}

void QuorlCefApp::OnRenderThreadCreated() { QLOG_RENDERER(INFO) << "Render thread created"; }

void QuorlCefApp::OnWebKitInitialized() { QLOG_RENDERER(INFO) << "Webkit Initialized"; }

void QuorlCefApp::OnContextCreated(framework::RefPtr<framework::Browser> browser,
                                   framework::RefPtr<framework::Frame> frame,
                                   framework::RefPtr<framework::V8Context> context) {
  // Only the renderer thread and a browser's main frame get the quorlShell object; subframes get
  // none.
  if (!framework::CurrentlyOn(framework::TID_RENDERER)) return;
  if (!browser || !frame || !context || !frame->IsMain()) return;
  RefPtr<V8Value> global = context->GetGlobal();
  if (!global) return;

  RefPtr<V8Value> shell = V8Value::CreateObject();
  SetProperty(global, "quorlShell", shell);

  // Empty strings are left out rather than published as empty properties. The OS name and versions
  // are always set, showing "unknown" and -1 when they were never learned.
  if (!shellVersion_.empty()) SetProperty(shell, "shellVersion", V8Value::CreateString(shellVersion_));
  SetProperty(shell, "isInternalShell", V8Value::CreateBool(internalShell_));
  if (!userDocumentsFolder_.empty()) {
    SetProperty(shell, "userDocumentsFolder", V8Value::CreateString(userDocumentsFolder_));
  }
  if (!appDataFolder_.empty()) SetProperty(shell, "appDataFolder", V8Value::CreateString(appDataFolder_));
  SetProperty(shell, "osName", V8Value::CreateString(osName_));
  SetProperty(shell, "osMajorVersion", V8Value::CreateInt(osMajorVersion_));
  SetProperty(shell, "osMinorVersion", V8Value::CreateInt(osMinorVersion_));
  if (std::optional<int> bits = ArchitectureBits(osArchitecture_)) {
    SetProperty(shell, "osArchitecture", V8Value::CreateInt(*bits));
  }
  if (std::optional<int> bits = ArchitectureBits(shellArchitecture_)) {
    SetProperty(shell, "zelArchitecture", V8Value::CreateInt(*bits));
  }

  // One handler instance is shared by every method function of this context, and each function is
  // created under its method's name.
  RefPtr<QuorlShellV8Handler> handler = CreateV8Handler();
  for (const ShellMethodSignature& method : ShellMethods()) {
    SetProperty(shell, method.name, V8Value::CreateFunction(method.name, handler));
  }
}

void QuorlCefApp::OnUncaughtException(framework::RefPtr<framework::Browser> browser,
                                      framework::RefPtr<framework::Frame> frame,
                                      framework::RefPtr<framework::V8Context> context,
                                      framework::RefPtr<framework::V8Exception> exception,
                                      framework::RefPtr<framework::V8StackTrace> stackTrace) {
  // A null exception skips the message line, but the stack is logged either way.
  if (exception) {
    QLOG_RENDERER(ERROR) << "Uncaught javascript exception\n     " << exception->GetMessage()
                         << " (" << exception->GetScriptResourceName() << ":"
                         << exception->GetLineNumber() << ")\n";
  }
  core::LogJavaScriptStack(ToJavaScriptStackFrames(stackTrace));
}

bool QuorlCefApp::OnProcessMessageReceived(framework::RefPtr<framework::Browser> browser,
                                           framework::ProcessId sourceProcess,
                                           framework::RefPtr<framework::ProcessMessage> message) {
  // Only messages from the browser process are considered. Anything else, or an invalid message,
  // is reported as unhandled.
  if (sourceProcess != framework::PID_BROWSER || !message || !message->IsValid()) return false;
  core::CriticalSectionHolder holder(lock_);
  const std::optional<std::string> script = BuildEventScriptForMessage(*message);
  // No script means the message name is unknown, and false reports it unhandled. An empty script
  // means a known message with nothing to run, which still counts as handled.
  if (!script) {
    QLOG_RENDERER(ERROR) << "Unknown process message received in the renderer. message name = "
                         << message->GetName();
    return false;
  }
  if (script->empty() || !browser) return true;
  framework::RefPtr<framework::Frame> mainFrame = browser->GetMainFrame();
  if (mainFrame) mainFrame->ExecuteJavaScript(*script, mainFrame->GetURL(), 0);
  return true;
}

framework::RefPtr<QuorlShellV8Handler> QuorlCefApp::CreateV8Handler() {
  return framework::RefPtr<QuorlShellV8Handler>(new QuorlShellV8Handler());
}

}  // namespace quorl_authoring_tool_shell::cef_objects
