// The main window: the one top-level window of the shell. It hosts the main
// browser in a native area that fills it, remembers its placement between runs,
// turns close requests into the client's close handshake, takes templates from
// second launches and, in developer mode, carries the "Internal" menu and the
// developer toolbar.
#ifndef QUORL_SHELL_LINUX_MAIN_WINDOW_H_
#define QUORL_SHELL_LINUX_MAIN_WINDOW_H_

#include <QMainWindow>

#include <functional>
#include <string>
#include <vector>

#include "shell/cef_objects/quorl_cef_client.h"
#include "shell/core/preference_manager_base.h"
#include "shell/core/window_placement.h"
#include "shell/framework/types.h"
#include "shell/linux/developer_toolbar.h"

class QAction;

namespace quorl_authoring_tool_shell {

class PlatformUtils;

inline constexpr char kMainWindowTitle[] = "Quorl Studio";
inline constexpr int kMinimumWindowWidth = 1024;
inline constexpr int kMinimumWindowHeight = 680;

// Commands of the "Internal" menu.
enum InternalMenuCommand {
  kOpenDevToolsUrlCommand = 1000,
  kCopyDevToolsUrlCommand = 1001,
  kPersistentFileSystemCommand = 1002,
  kTemporaryFileSystemCommand = 1003,
  kReloadCommand = 1004,
};

// What the toolbar's automation controls need from the automation manager.
class AutomationControls {
 public:
  virtual ~AutomationControls() = default;
  virtual bool IsPlaying() = 0;
  virtual void StopPlaying() = 0;
  // Loads the script file and starts playing it; false when it cannot be loaded.
  virtual bool LoadAndPlay(const std::string& scriptPath) = 0;
  virtual bool IsRecording() = 0;
  virtual void StartRecording() = 0;
  virtual void StopRecording() = 0;
  virtual std::string ScriptsFolder() = 0;
  // Runs the settings dialog; true when it ended with OK and the scripts
  // folder changed.
  virtual bool RunSettingsDialog(QWidget* parent) = 0;
};

// The native child the main browser is embedded into.
class BrowserArea : public QWidget {
  Q_OBJECT

 public:
  explicit BrowserArea(QWidget* parent);

 signals:
  void focused();
  void resized();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(bool developerMode, preferences::PreferenceManagerBase* preferences, PlatformUtils* platformUtils,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  void SetClient(framework::RefPtr<cef_objects::QuorlCefClient> client);
  void SetAutomationControls(AutomationControls* automation) { automation_ = automation; }

  // Opens the window where it was last time (the stored placement), or
  // maximised.
  void ShowWithStoredPlacement();
  // The record of the window now.
  core::WindowPlacement CurrentPlacement() const;
  // Stores the placement; only the first call of a run writes.
  void StorePlacement();

  // The browser area's native window and its rectangle in the window.
  framework::WindowHandle BrowserParentHandle();
  framework::Rect BrowserBounds() const;
  BrowserArea* browserArea() const { return browser_area_; }
  DeveloperToolbar* toolbar() const { return toolbar_; }
  QAction* MenuAction(int command) const;

  // A template from a second launch (or the command line).
  void OpenTemplate(const std::string& path);
  // A second launch asked for the window.
  void BringToFront();
  // A close asked for from outside the window's frame (the session ends, the
  // process is asked to stop, a close key in the page): the same as the user
  // closing the window.
  void RequestClose();

  void RunCommand(int id);
  // Lists the automation scripts ("*.txt", "*.list") in the toolbar.
  void FillScriptList();

 signals:
  // The window has been closed for good (its placement is stored).
  void windowClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildInternalMenu();
  void FocusBrowser();
  framework::RefPtr<framework::Browser> MainBrowser();
  void OpenBrowserLog();
  void PlayOrStop();

  bool developer_mode_;
  preferences::PreferenceManagerBase* preferences_;
  PlatformUtils* platform_utils_;
  framework::RefPtr<cef_objects::QuorlCefClient> client_;
  AutomationControls* automation_ = nullptr;
  DeveloperToolbar* toolbar_ = nullptr;
  BrowserArea* browser_area_ = nullptr;
  std::vector<std::pair<int, QAction*>> menu_actions_;
  bool placement_stored_ = false;
  bool browser_hidden_ = false;  // the main browser was hidden with the minimised window
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_MAIN_WINDOW_H_
