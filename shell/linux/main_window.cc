/*
 * Builds the main window as a vertical layout: the developer toolbar (developer mode only) sits
 * above a native BrowserArea that embeds the main browser. Area focus and resizes, window moves,
 * minimising and activation are forwarded to the browser host. The placement is read from the
 * preferences when the window is shown and written once, on the final close. Closing first goes
 * through the client's close request and is refused while automation plays. Toolbar buttons and
 * Internal menu items all end in RunCommand.
 */
#include "shell/linux/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/core/logging.h"
#include "shell/core/preference_keys.h"
#include "shell/framework/browser_host.h"
#include "shell/linux/browser_drop_target.h"
#include "shell/linux/log_text_copy.h"
#include "shell/linux/placement_record.h"
#include "shell/linux/platform_utils.h"

// The window's icons are compiled into the platform library; a static library's
// resources are registered by hand.
static void InitMainWindowResources() { Q_INIT_RESOURCE(main_window); }

namespace quorl_authoring_tool_shell {

using framework::RefPtr;

namespace {

// A rectangle that no screen shows any more (a monitor was removed) is moved
// onto the primary screen, keeping its size.
QRect KeepOnScreen(const QRect& rect) {
  // The rectangle is kept if it touches the available area of any screen, even partly.
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(rect)) return rect;
  }
  QScreen* primary = QGuiApplication::primaryScreen();
  // Without a primary screen the rectangle is returned unchanged.
  if (!primary) return rect;
  QRect moved = rect;
  // For example, a 1200x800 rectangle at (3000, 100), with only a 1920x1080 primary screen whose
  // available area starts at (0, 0), moves to (0, 0) and stays 1200x800.
  moved.moveTopLeft(primary->availableGeometry().topLeft());
  return moved;
}

}  // namespace

BrowserArea::BrowserArea(QWidget* parent) : QWidget(parent) {
  // A native window of its own: the browser's window is embedded into it.
  setAttribute(Qt::WA_NativeWindow);
  // Only this widget gets a native window; its ancestors stay non-native.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  // StrongFocus lets both clicks and Tab give the area focus, which focusInEvent then passes on to
  // the browser.
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  // The black background shows until the browser's window covers the area.
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
}

void BrowserArea::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  emit focused();
}

void BrowserArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The constructor connects this signal to the host's WasResized, so the browser follows every
  // size change of the area.
  emit resized();
}

MainWindow::MainWindow(bool developerMode, preferences::PreferenceManagerBase* preferences,
                       PlatformUtils* platformUtils, QWidget* parent)
    : QMainWindow(parent), developer_mode_(developerMode), preferences_(preferences), platform_utils_(platformUtils) {
  // Must run before the icon below is loaded from the resources.
  InitMainWindowResources();
  setWindowTitle(QString::fromUtf8(kMainWindowTitle));
  setWindowIcon(QIcon(QStringLiteral(":/quorl/icons/app.svg")));
  setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (developer_mode_) {
    BuildInternalMenu();
    toolbar_ = new DeveloperToolbar(central);
    toolbar_->ShowPlaying(false);
    layout->addWidget(toolbar_);
    connect(toolbar_, &DeveloperToolbar::commandTriggered, this, &MainWindow::RunCommand);
    connect(toolbar_, &DeveloperToolbar::addressEntered, this, [this](const QString& url) {
      // A typed address is loaded only when a client and its main browser exist; otherwise it is
      // dropped.
      if (client_ && MainBrowser()) client_->LoadUrl(url.toStdString());
    });
    if (platform_utils_) {
      // The QPointer lets the setter outlive the toolbar: once the toolbar is gone, calls to the
      // setter change nothing.
      QPointer<DeveloperToolbar> toolbar = toolbar_;
      platform_utils_->SetAddressBarSetter([toolbar](const std::string& text) {
        const QString url = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            qApp, [toolbar, url] { if (toolbar) toolbar->SetAddressText(url); }, Qt::AutoConnection);
      });
    }
  }
  browser_area_ = new BrowserArea(central);
  // A stretch of 1 gives the area all the height the toolbar leaves.
  layout->addWidget(browser_area_, 1);
  setCentralWidget(central);
  // The browser is looked up at each drop, so the target keeps working when the client is set or
  // changed later.
  new BrowserDropTarget(browser_area_, [this] { return MainBrowser(); });
  connect(browser_area_, &BrowserArea::focused, this, &MainWindow::FocusBrowser);
  connect(browser_area_, &BrowserArea::resized, this, [this] {
    if (RefPtr<framework::Browser> browser = MainBrowser()) browser->GetHost()->WasResized();
  });
}

MainWindow::~MainWindow() {
  // Clears the setter so that platform_utils_ no longer holds a callback aimed at this window's
  // toolbar.
  if (developer_mode_ && platform_utils_) platform_utils_->SetAddressBarSetter(nullptr);
}

void MainWindow::SetClient(RefPtr<cef_objects::QuorlCefClient> client) { client_ = std::move(client); }

void MainWindow::BuildInternalMenu() {
  QMenu* menu = menuBar()->addMenu(tr("Internal"));
  // Each pair links a command id to its label; the id is stored in the action's data and in
  // menu_actions_, which MenuAction searches.
  const std::pair<int, const char*> items[] = {
      {kOpenDevToolsUrlCommand, "Open Dev Tools URL"},
      {kCopyDevToolsUrlCommand, "Copy Dev Tools URL"},
      {kPersistentFileSystemCommand, "File System - Persistent"},
      {kTemporaryFileSystemCommand, "FileSystem - Temporary"},
  };
  for (const auto& [id, text] : items) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(id);
    // id = id captures a copy of the structured binding for the handler.
    connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
    menu_actions_.emplace_back(id, action);
  }
  menu->addSeparator();
  QAction* reload = menu->addAction(QStringLiteral("Reload"));
  reload->setData(static_cast<int>(kReloadCommand));
  connect(reload, &QAction::triggered, this, [this] { RunCommand(kReloadCommand); });
  menu_actions_.emplace_back(kReloadCommand, reload);
}

QAction* MainWindow::MenuAction(int command) const {
  // A linear search: the first action with that command wins, and nullptr is returned when the
  // menu was never built, as outside developer mode.
  for (const auto& [id, action] : menu_actions_) {
    if (id == command) return action;
  }
  return nullptr;
}

// ---- Placement --------------------------------------------------------------

void MainWindow::ShowWithStoredPlacement() {
  core::WindowPlacement record{};
  WindowOpening opening;
  // True only when the preferences exist, the blob is read and it converts into an opening; any
  // failure falls back to a maximised window.
  const bool restored = preferences_ &&
                        preferences_->GetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement,
                                              &record) &&
                        OpeningFromPlacement(record, &opening);
  if (restored) {
    // The normal rectangle is set even when the window then opens maximised, so un-maximising
    // returns to it.
    setGeometry(KeepOnScreen(opening.normal));
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Without a window manager nobody maximises the window; it then covers the
    // screen's available area by itself.
    setGeometry(screen->availableGeometry());
  }
  if (!restored || opening.maximized) {
    showMaximized();
  } else {
    show();
  }
}

core::WindowPlacement MainWindow::CurrentPlacement() const { return PlacementForWindow(windowState(), geometry()); }

void MainWindow::StorePlacement() {
  // The flag is set even when there are no preferences, so each later call of the run does
  // nothing.
  if (placement_stored_) return;
  placement_stored_ = true;
  if (preferences_) {
    preferences_->SetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement, CurrentPlacement());
  }
}

// ---- Browser area -------------------------------------------------------------

framework::WindowHandle MainWindow::BrowserParentHandle() {
  // winId creates the area's native window if needed; that window is the parent the browser's
  // window is embedded into.
  return static_cast<framework::WindowHandle>(browser_area_->winId());
}

framework::Rect MainWindow::BrowserBounds() const {
  // The bounds start at 0,0 because they are relative to the area itself, which the browser fills.
  return framework::Rect{0, 0, browser_area_->width(), browser_area_->height()};
}

RefPtr<framework::Browser> MainWindow::MainBrowser() { return client_ ? client_->GetMainBrowser() : nullptr; }

void MainWindow::FocusBrowser() {
  if (RefPtr<framework::Browser> browser = MainBrowser()) browser->GetHost()->SetFocus(true);
}

// ---- Window events ------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  // While a script plays, the window refuses to close.
  if (automation_ && automation_->IsPlaying()) {
    event->ignore();
    return;
  }
  // On the first close the request goes to the client and this close is refused; once the client
  // is closing or has no main browser, a later close goes through.
  if (client_ && !client_->IsClosing() && client_->GetMainBrowser()) {
    // The web application decides; the window goes once the browser has closed.
    client_->RequestClose();
    event->ignore();
    return;
  }
  // This point is reached only on the final close, so the placement is written once, while the
  // window is still showing.
  StorePlacement();
  event->accept();
  emit windowClosed();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Each move of the window is reported to the browser host.
  if (RefPtr<framework::Browser> browser = MainBrowser()) browser->GetHost()->NotifyMoveOrResizeStarted();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    // Minimised, the browser takes no room; restored, it fills its area again.
    const bool minimized = isMinimized();
    RefPtr<framework::Browser> browser = MainBrowser();
    // browser_hidden_ stops WasHidden from being sent twice for the same state; for example,
    // maximising a restored window sends nothing, because both values stay false.
    if (browser && minimized != browser_hidden_) {
      browser_hidden_ = minimized;
      QLOG(INFO) << (minimized ? "Main window minimised: browser hidden" : "Main window restored: browser shown");
      browser->GetHost()->WasHidden(minimized);
    }
    return;
  }  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  // The window got the focus: it belongs to the page unless a toolbar control
  // holds it.
  QWidget* focus = focusWidget();
  // Focus goes to the browser when nothing has focus, when the area has it, or when the focused
  // widget is outside the toolbar; a toolbar control keeps its focus. Without a toolbar only the
  // first two cases apply.
  if (!focus || focus == browser_area_ || (toolbar_ && !toolbar_->isAncestorOf(focus))) FocusBrowser();
}

void MainWindow::OpenTemplate(const std::string& path) {
  if (client_) client_->OpenTemplate(path);
}

void MainWindow::BringToFront() {
  // Clears only the minimised bit, so a window that was maximised before being minimised comes
  // back maximised.
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

// close() runs closeEvent, so requests from outside meet the same automation check and client
// handshake as the user closing the window.
void MainWindow::RequestClose() { close(); }

// ---- Commands -----------------------------------------------------------------

void MainWindow::RunCommand(int id) {
  // The browser is fetched once, and each browser command does nothing while there is no main
  // browser.
  RefPtr<framework::Browser> browser = MainBrowser();
  switch (id) {
    case kBackButton:
      if (browser) browser->GoBack();
      break;
    case kForwardButton:
      if (browser) browser->GoForward();
      break;
    case kStopButton:
      if (browser) browser->StopLoad();
      break;
    // The toolbar button and the menu command share the reload that ignores the cache.
    case kReloadButton:
    case kReloadCommand:
      if (browser) browser->ReloadIgnoreCache();
      break;
    case kSettingsButton:
      // The script list is refilled only when the dialog reports that the folder changed.
      if (automation_ && automation_->RunSettingsDialog(this)) FillScriptList();
      break;
    case kPlayButton:
      PlayOrStop();
      break;
    case kRecordButton:
      if (!automation_) break;
      if (automation_->IsRecording()) {
        automation_->StopRecording();
      } else {
        automation_->StartRecording();
      }
      break;
    case kOpenLogButton:
      OpenBrowserLog();
      break;
    case kOpenDevToolsUrlCommand:
      if (client_) client_->OpenDevTools();
      break;
    case kCopyDevToolsUrlCommand:
      if (client_ && platform_utils_) {
        const std::string url = client_->GetDevToolsUrl();
        // An empty URL leaves the clipboard untouched.
        if (!url.empty()) platform_utils_->CopyTextToClipboard(url);
      }
      break;
    case kPersistentFileSystemCommand:
      if (client_) client_->OpenFileSystemWindow(true);
      break;
    case kTemporaryFileSystemCommand:
      if (client_) client_->OpenFileSystemWindow(false);
      break;
    default:
      break;
  }
}

void MainWindow::PlayOrStop() {
  if (!automation_ || !toolbar_) return;
  // While a script plays, the play button stops it.
  if (automation_->IsPlaying()) {
    automation_->StopPlaying();
    return;
  }
  const std::string script = toolbar_->SelectedScript();
  // When no script is selected, nothing starts.
  if (script.empty()) return;
  // The path joins the folder and the name with '/'; for example, folder "/data/scripts" and
  // "demo.txt" give "/data/scripts/demo.txt".
  automation_->LoadAndPlay(automation_->ScriptsFolder() + "/" + script);
}

void MainWindow::FillScriptList() {
  if (!toolbar_ || !automation_) return;
  const QDir folder(QString::fromStdString(automation_->ScriptsFolder()));
  // Only regular files matching either pattern are listed, sorted by name with case ignored; for
  // example, "b.txt" and "A.list" are listed as "A.list", "b.txt".
  const QStringList names = folder.entryList({QStringLiteral("*.txt"), QStringLiteral("*.list")}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
  std::vector<std::string> list;
  for (const QString& name : names) list.push_back(name.toStdString());
  toolbar_->FillScriptList(list);
}

void MainWindow::OpenBrowserLog() {
  std::string folder;
  if (!platform_utils_ || !platform_utils_->GetLogsFolder(&folder)) return;
  // The log is flushed first so that the copy holds everything logged so far.
  core::FlushLog();
  // A UTF-8 copy, which every text viewer shows as text; the log itself if
  // the copy cannot be written.
  const std::string copy = folder + "/browser-log.txt";
  // If the copy cannot be written, the UTF-16 log itself is opened.
  platform_utils_->OpenWithShell(WriteUtf8CopyOfLog(folder + "/browser.log", copy) ? copy : folder + "/browser.log");
}

}  // namespace quorl_authoring_tool_shell
