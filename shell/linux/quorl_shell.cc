#include "shell/linux/quorl_shell.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSessionManager>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "deployment_values.h"
#include "shell/cef_objects/quorl_cef_app.h"
#include "shell/core/cef_utilities.h"
#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/chromium/chromium_backend.h"
#include "shell/framework/chromium/chromium_process.h"
#include "shell/framework/process.h"
#include "shell/automation/automation_manager.h"
#include "shell/automation/screen_capture_factory.h"
#include "shell/linux/automation_toolbar_controls.h"
#include "shell/linux/automation_updater.h"
#include "shell/linux/input_monitor_linux.h"
#include "shell/linux/close_key_grab.h"
#include "shell/linux/command_line.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/instance_server.h"
#include "shell/linux/linux_cef_client.h"
#include "shell/linux/main_window.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preview_browser_table.h"
#include "shell/linux/preference_manager.h"
#include "shell/linux/screen_capture.h"
#include "shell/linux/qt_message_loop.h"
#include "shell/linux/shutdown_signals.h"
#include "shell/linux/single_instance.h"
#include "shell/linux/start_failure.h"
#include "shell/linux/startup_switches.h"
#include "shell/linux/web_app_installer.h"
#include "shell/linux/x11_display.h"

namespace quorl_authoring_tool_shell {

using framework::RefPtr;

namespace {

// How long a second launch waits for the running instance to take its message.
constexpr int kSecondLaunchTimeoutMs = 10000;

RefPtr<cef_objects::QuorlCefClient> g_client;
MainWindow* g_main_window = nullptr;
bool g_developer_mode = false;

// The cache, framework data and logs folders. Each must exist and take
// writes: without them nothing the user does could be kept, so the start ends
// with a message naming the folder (a read-only or full home folder).
bool CreateApplicationFolders(file_io::FileIOManagerBase* fileIO, PlatformUtils* platform, std::string* problem) {
  using Getter = bool (PlatformUtils::*)(std::string*);
  for (Getter getter : {&PlatformUtils::GetCacheFolder, &PlatformUtils::GetCefDataFolder, &PlatformUtils::GetLogsFolder}) {
    std::string folder;
    if (!(platform->*getter)(&folder)) {
      *problem = "the application data folder cannot be determined (is HOME set?)";
      return false;
    }
    fileIO->CreateDirectory(folder);
    std::string reason;
    if (!FolderTakesWrites(folder, &reason)) {
      *problem = "the folder \"" + folder + "\" cannot be written (" + reason + ")";
      return false;
    }
  }
  return true;
}

// Ends a start after logging began: the failure is reported and logging stops.
int EndFailedStart(int exitCode, const std::string& message) {
  ReportStartFailure(exitCode, message);
  core::ShutdownRendererLogging();
  core::ShutdownLogging();
  return exitCode;
}

// The local deployment serves the web application folder; it is filled from
// the installed copy when that differs.
void UpdateWebAppFolder(PlatformUtils* platform) {
  if (!deployment::kLocalDeployment) return;
  std::string source;
  std::string target;
  if (!FindInstalledWebApp(&source)) {
    QLOG(ERROR) << "The installed web application was not found";
    return;
  }
  if (!platform->GetWebAppFolder(&target)) {
    QLOG(ERROR) << "The web application folder cannot be determined";
    return;
  }
  InstallWebApp(source, target);
}

}  // namespace

RefPtr<cef_objects::QuorlCefClient> GlobalClient() { return g_client; }
MainWindow* GlobalMainWindow() { return g_main_window; }
bool IsDeveloperMode() { return g_developer_mode; }

int RunQuorlShell(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);

  // Help, version and a command line the program does not understand end here,
  // before any lock, folder or window.
  if (GetProcessType(arguments) == "browser") {
    const CommandLineRequest request = ParseCommandLine(arguments);
    const std::string program = argc > 0 ? argv[0] : "quorl-studio";
    switch (request.action) {
      case CommandLineAction::kHelp:
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
      case CommandLineAction::kVersion:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
      case CommandLineAction::kUsageError:
        std::fprintf(stderr, "quorl-studio: %s\nTry '%s --help' for more information.\n", request.problem.c_str(),
                     program.c_str());
        return kExitUsage;
      case CommandLineAction::kRun:
        break;
    }
  }

  // Single instance: the lock marks the running instance.
  std::string instanceFolder;
  FileLock instanceLock;
  bool alreadyRunning = false;
  if (GetInstanceFolder(&instanceFolder)) {
    instanceLock.TryAcquire(instanceFolder + "/" + kInstanceLockName, &alreadyRunning);
  }
  const std::string socketPath = instanceFolder.empty() ? std::string() : instanceFolder + "/" + kMainWindowClassName;

  std::string templatePath;
  const bool templateRequested = GetSwitchValue(arguments, kTemplateSwitch, &templatePath) && !templatePath.empty();
  // The running instance does not share this caller's working folder.
  if (templateRequested) {
    std::error_code ignored;
    templatePath = ResolveTemplatePath(templatePath, std::filesystem::current_path(ignored).string());
  }
  const std::string processType = GetProcessType(arguments);

  // A second launch hands its template to the running instance and ends; it
  // touches nothing else (no log, no preferences).
  if (processType == "browser" && alreadyRunning) {
    SendToRunningInstance(socketPath, templateRequested ? templatePath : std::string(), kSecondLaunchTimeoutMs);
    return 0;
  }
  // Listen at once: a second launch that comes while this one starts waits in
  // the socket's backlog instead of finding nobody.
  int listeningSocket = -1;
  if (processType == "browser" && instanceLock.IsHeld() && !socketPath.empty()) {
    listeningSocket = CreateListeningSocket(socketPath);
  }

  core::PlatformUtilsBase::SetFactory([] { return std::make_unique<PlatformUtils>(); });
  PlatformUtils platformUtils;
  std::string runtimeFolder;
  if (!platformUtils.GetRuntimeFolder(&runtimeFolder)) {
    return ReportStartFailure(kExitRuntimeMissing, "The Chromium installation folder cannot be determined.");
  }

  // Runtime check, before anything is shown.
  framework::SetBackend(&framework::chromium::ChromiumBackendInstance());
  std::string problem;
  if (!framework::CheckRuntime(framework::Settings(), &problem)) {
    return ReportStartFailure(kExitRuntimeMissing, "Chromium cannot be used: " + problem + ".");
  }

  RefPtr<FileIOManager> fileIO = new FileIOManager();
  if (!CreateApplicationFolders(fileIO.get(), &platformUtils, &problem)) {
    return ReportStartFailure(kExitStartFailed, "Quorl Studio cannot start: " + problem + ".");
  }

  preferences::PreferenceManager preferences;
  bool verboseLogging = false;
  preferences.GetBool(preferences::kSettingsSection, preferences::kVerboseLogging, &verboseLogging,
                      preferences::kDefaultVerboseLogging);
  core::InitLogging(processType, verboseLogging ? core::LOG_INFO : core::LOG_ERROR);
  // The page side (window.quorlShell) runs in this process and keeps its own
  // "renderer.log" with the same threshold.
  if (processType == "browser") core::InitRendererLogging(verboseLogging ? core::LOG_INFO : core::LOG_ERROR);
  UpdateWebAppFolder(&platformUtils);

  preferences.GetBool(preferences::kSettingsSection, preferences::kDeveloperMode, &g_developer_mode,
                      preferences::kDefaultDeveloperMode);

  RefPtr<cef_objects::QuorlCefApp> app = new cef_objects::QuorlCefApp(&preferences, g_developer_mode);
  app->SetPlatformInfo(&platformUtils);

  framework::MainArgs mainArgs{argc, argv};
  const int subprocessExitCode = framework::ExecuteProcess(mainArgs, app);
  if (subprocessExitCode >= 0) return subprocessExitCode;

  // Browser process from here on.
  FileLock runningMarker;
  bool markerHeldElsewhere = false;
  if (!instanceFolder.empty()) runningMarker.TryAcquire(instanceFolder + "/" + kRunningMarkerName, &markerHeldElsewhere);

  framework::Settings settings;
  core::FillCefSettings(&settings, g_developer_mode, preferences, platformUtils);
  settings.resources_dir_path = runtimeFolder;
  settings.locales_dir_path = runtimeFolder + "/locales";
  // Outside developer mode no control port is opened: the browser holds the
  // user's files, and any local process could take it over through the port.
  settings.remote_debugging_enabled = g_developer_mode;
  std::string privateTemp;
  if (platformUtils.GetPrivateTempFolder(&privateTemp)) settings.upload_folder = privateTemp + "uploads";

  core::ProxySettings proxy;
  if (core::ReadProxySettings(&proxy, preferences)) {
    app->SetProxySettings(proxy);
    fileIO->SetProxySettings(proxy);
  }

  // The window system: X11, since the browser's window is embedded into ours.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "xcb", 1);
  X11DisplayConnection display;
  if (std::string(std::getenv("QT_QPA_PLATFORM")) == "xcb" && !display.IsOpen()) {
    QLOG(FATAL) << "Failed to create main window";
    return EndFailedStart(kExitStartFailed, "No X display (DISPLAY is not set or cannot be opened).");
  }
  QApplication::setApplicationName(QString::fromLatin1(kMainWindowClassName));
  // Only the browser area needs a native window of its own.
  QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication::setDesktopFileName(QStringLiteral("quorl-studio"));
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qtApplication(qtArgc, qtArgv);
  display.Close();
  QApplication::setQuitOnLastWindowClosed(false);
  QtMessageLoop messageLoop;
  framework::SetMessageLoopDriver(&messageLoop);
  // Whatever was logged reaches the file whenever the shell goes idle, so the
  // log is current for anyone reading it while the shell runs.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [] { core::FlushLog(); });

  if (!framework::Initialize(mainArgs, settings, app)) {
    framework::Shutdown();
    framework::SetMessageLoopDriver(nullptr);
    return EndFailedStart(kExitRuntimeMissing,
                          "Chromium (" + framework::chromium::FindChromiumBinary() +
                              ") did not start or ended at once; see the log in the logs folder.");
  }

  // Preview browsers (the /api/browser route and the developer tools address).
  std::unique_ptr<cef_objects::PreviewManager> previewManager = CreatePreviewManager(fileIO);

  g_client = new LinuxCefClient(fileIO, previewManager.get(), &platformUtils, &preferences,
                                settings.remote_debugging_port, g_developer_mode);
  g_client->InitializeBrowserObjects();
  fileIO->EraseTempFolder();

  auto window = std::make_unique<MainWindow>(g_developer_mode, &preferences, &platformUtils);
  window->SetClient(g_client);
  window->ShowWithStoredPlacement();
  if (window->BrowserParentHandle() == 0 || window->BrowserBounds().width <= 0) {
    QLOG(FATAL) << "Failed to create main window";
    window.reset();
    framework::Shutdown();
    framework::SetMessageLoopDriver(nullptr);
    return EndFailedStart(kExitStartFailed, "The main window could not be created.");
  }
  g_main_window = window.get();
  fileIO->SetDialogParent(window.get());

  InstanceServer instanceServer;
  if (listeningSocket >= 0) {
    if (!instanceServer.Adopt(listeningSocket)) QLOG(ERROR) << "Second launches cannot reach this instance";
  }
  QObject::connect(&instanceServer, &InstanceServer::templateReceived, window.get(),
                   [&window](const QString& path) { window->OpenTemplate(path.toStdString()); });
  QObject::connect(&instanceServer, &InstanceServer::frontRequested, window.get(), &MainWindow::BringToFront);
  ShutdownSignals shutdownSignals;
  QObject::connect(&shutdownSignals, &ShutdownSignals::shutdownRequested, window.get(),
                   &MainWindow::RequestClose);
  // The session is ending: allowed, and the window closes as for a shutdown notice.
  QObject::connect(&qtApplication, &QGuiApplication::commitDataRequest, window.get(),
                   [&window](QSessionManager&) { window->RequestClose(); });
  QObject::connect(window.get(), &MainWindow::windowClosed, [] { framework::QuitMessageLoop(); });
  // Alt+F4 closes the window the same way; the close-tab keys go to the page.
  CloseKeyGrab closeKeys(static_cast<unsigned long>(window->winId()));
  QObject::connect(&closeKeys, &CloseKeyGrab::closeKeyPressed, window.get(), &MainWindow::RequestClose);
  QObject::connect(&closeKeys, &CloseKeyGrab::pageKeyPressed, [](int windowsKeyCode, bool shift) {
    RefPtr<framework::Browser> browser = g_client ? g_client->GetMainBrowser() : nullptr;
    RefPtr<framework::Frame> frame = browser ? browser->GetMainFrame() : nullptr;
    if (frame) frame->ExecuteJavaScript(PageKeyScript(windowsKeyCode, shift), "about:blank", 0);
  });

  // Developer mode: automation plays scripts against the page and shows its
  // progress on the toolbar; a script named on the command line plays at start.
  AutomationUpdater automationUpdater(window->toolbar());
  std::unique_ptr<automation::AutomationManager> automationManager;
  std::unique_ptr<AutomationToolbarControls> automationControls;
  if (g_developer_mode) {
    automation::SetScreenCaptureFactory([]() -> core::ScreenCaptureBase* { return new ScreenCapture(); });
    automation::SetInputMonitorFactory(&InputMonitorLinux::Create);
    const automation::AutomationFolders defaultFolders = automation::DefaultAutomationFolders(&platformUtils);
    automationManager = std::make_unique<automation::AutomationManager>(g_client, &automationUpdater, defaultFolders);
    automationManager->Initialize();
    std::string automationScript;
    if (GetSwitchValue(arguments, kAutomationScriptSwitch, &automationScript)) {
      automationManager->SetCommandLineScript(automationScript);
    }
    automationControls = std::make_unique<AutomationToolbarControls>(automationManager.get(), fileIO, &preferences,
                                                                     defaultFolders);
    window->SetAutomationControls(automationControls.get());
    window->FillScriptList();
  }

  framework::WindowInfo windowInfo;
  windowInfo.SetAsChild(window->BrowserParentHandle(), window->BrowserBounds());
  framework::BrowserSettings browserSettings;
  core::FillBrowserSettings(&browserSettings);
  if (!framework::BrowserHost::CreateBrowser(windowInfo, g_client, core::GetStartUrl(preferences, g_developer_mode),
                                             browserSettings)) {
    QLOG(FATAL) << "Failed to create main browser";
    g_main_window = nullptr;
    window.reset();
    framework::Shutdown();
    framework::SetMessageLoopDriver(nullptr);
    g_client = nullptr;
    return EndFailedStart(kExitStartFailed, "The main browser could not be created.");
  }
  window->repaint();
  if (templateRequested) g_client->OpenTemplate(templatePath);

  framework::RunMessageLoop();

  // Shutdown, in reverse.
  int exitCode = 0;
  window->StorePlacement();
  if (automationManager) {
    automationManager->SaveSettings();
    // A script run from the command line that did not succeed fails the process.
    if (automationManager->IsCommandLineMode() && !automationManager->GetCommandLineResult()) {
      exitCode = kExitAutomationFailed;
    }
    window->SetAutomationControls(nullptr);
    automationControls.reset();
    automationManager.reset();
  }
  framework::Shutdown();
  const std::string runtimeLoss = framework::BrowserRuntimeLoss();
  if (!runtimeLoss.empty()) {
    QLOG(ERROR) << "Chromium ended unexpectedly (" << runtimeLoss << "); the shell exits";
    exitCode = kExitBrowserLost;
  }
  g_main_window = nullptr;
  window.reset();
  framework::SetMessageLoopDriver(nullptr);
  runningMarker.Release();
  QLOG(INFO) << "Application shutdown. Exit code = " << exitCode;
  core::ShutdownRendererLogging();
  core::ShutdownLogging();
  g_client = nullptr;
  app = nullptr;
  fileIO = nullptr;
  // Second launches find nobody from here on.
  if (listeningSocket >= 0) unlink(socketPath.c_str());
  instanceLock.Release();
  return exitCode;
}

}  // namespace quorl_authoring_tool_shell
