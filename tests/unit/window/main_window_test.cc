/*
 * Tests the Linux shell's Qt main window pieces. These cover converting window state and geometry
 * to and from a fixed-size placement record, trimming the address-box text, the developer
 * toolbar's layout and slots, and automation updates sent from another thread. They also cover
 * placement storage in preferences, the close handshake with the web application, and toolbar
 * commands reaching the main browser. All window tests share one QApplication on Qt's offscreen
 * platform. The fixture points XDG data, XDG config and TMPDIR at a fresh temporary profile, and
 * browser effects are read from the framework double's recorded calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>

#include "shell/core/preference_keys.h"
#include "shell/linux/automation_updater.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/main_window.h"
#include "shell/linux/placement_record.h"
#include "shell/linux/platform_utils.h"
#include "shell/linux/preference_manager.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell {
namespace {

using framework::RefPtr;
using framework_double::DoubleBrowser;
using framework_double::FrameworkDouble;
using ::testing::ElementsAre;

// One application for the whole test program, on Qt's off-screen platform.
QApplication* Application() {
  // Static local initialisation creates the application once per process. QT_QPA_PLATFORM must be
  // set before QApplication is constructed. argc and argv are static because QApplication keeps
  // references to them for its lifetime.
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return application;
}

// The rectangle is stored as edges, so right is left plus width. length defaults to 44, the value
// PlacementForWindow writes.
core::WindowPlacement Record(uint32_t show, int left, int top, int right, int bottom, uint32_t length = 44) {
  core::WindowPlacement record{};
  record.length = length;
  record.showCmd = show;
  record.normalLeft = left;
  record.normalTop = top;
  record.normalRight = right;
  record.normalBottom = bottom;
  return record;
}

// showCmd is 1 for normal, 3 for maximised and 2 for minimised, and minimised wins when both flags
// are set. Edges come from the rectangle: 40,30 with size 1200x800 gives right 1240 and bottom
// 830.
TEST(PlacementRecordTest, RecordsStateAndRectangle) {
  const QRect rect(40, 30, 1200, 800);
  struct Case {
    Qt::WindowStates states;
    uint32_t show;
  };
  for (const Case& c : {Case{Qt::WindowNoState, 1}, Case{Qt::WindowMaximized, 3}, Case{Qt::WindowMinimized, 2},
                        Case{Qt::WindowMinimized | Qt::WindowMaximized, 2}}) {
    const core::WindowPlacement record = PlacementForWindow(c.states, rect);
    EXPECT_EQ(record.length, 44u);
    EXPECT_EQ(record.showCmd, c.show);
    EXPECT_EQ(record.normalLeft, 40);
    EXPECT_EQ(record.normalTop, 30);
    EXPECT_EQ(record.normalRight, 1240);
    EXPECT_EQ(record.normalBottom, 830);
  }
}

// Records with showCmd 2 and 7 both open as normal windows. A record with the wrong length, or
// with an empty rectangle (right equal to left), is unusable, and its opening is not checked.
TEST(PlacementRecordTest, OpensAsStoredMinimisedBecomesNormal) {
  struct Case {
    const char* name;
    core::WindowPlacement record;
    bool usable;
    bool maximized;
  };
  const Case cases[] = {
      {"normal", Record(1, 10, 20, 1110, 720), true, false},
      {"maximised", Record(3, 0, 0, 1600, 1000), true, true},
      {"minimised", Record(2, 10, 20, 1110, 720), true, false},
      {"minimised without activation", Record(7, 10, 20, 1110, 720), true, false},
      {"wrong length", Record(1, 10, 20, 1110, 720, 40), false, true},
      {"empty rectangle", Record(1, 10, 20, 10, 720), false, true},
  };
  for (const Case& c : cases) {
    WindowOpening opening;
    EXPECT_EQ(OpeningFromPlacement(c.record, &opening), c.usable) << c.name;
    if (!c.usable) continue;
    EXPECT_EQ(opening.maximized, c.maximized) << c.name;
    EXPECT_EQ(opening.normal, QRect(c.record.normalLeft, c.record.normalTop, c.record.normalRight - c.record.normalLeft,
                                    c.record.normalBottom - c.record.normalTop))
        << c.name;
  }
}

// Only the text before the first line break is kept, cut to 259 characters. A leading CRLF gives
// an empty string.
TEST(AddressBoxTest, LoadsTheFirstLineUpTo259Characters) {
  const QString long300(300, QChar('a'));
  EXPECT_EQ(AddressToLoad(QStringLiteral("https://a.invalid/")), QStringLiteral("https://a.invalid/"));
  EXPECT_EQ(AddressToLoad(long300).size(), 259);
  EXPECT_EQ(AddressToLoad(QStringLiteral("https://a.invalid/\nsecond")), QStringLiteral("https://a.invalid/"));
  EXPECT_EQ(AddressToLoad(QStringLiteral("\r\nsecond")), QString());
  EXPECT_EQ(AddressToLoad(QString()), QString());
}

class MainWindowTest : public ::testing::Test {
 protected:
  // profile_ is declared before environment_ and preferences_, so the temp directory exists before
  // either initialiser asks for paths in it.
  MainWindowTest()
      : environment_({{"XDG_DATA_HOME", profile_.Child("data")},
                      {"XDG_CONFIG_HOME", profile_.Child("config")},
                      {"TMPDIR", profile_.path()}}),
        preferences_(profile_.Child("preferences.json")) {
    Application();
    framework_ = std::make_unique<FrameworkDouble>();
  }
  ~MainWindowTest() override { framework_.reset(); }

  // A developer-mode client: its start URL keeps it from fetching the configuration.
  RefPtr<cef_objects::QuorlCefClient> MakeClient() {
    preferences_.SetString(preferences::kSettingsSection, preferences::kStartUrl, "https://a.invalid/");
    // The client gets its own new FileIOManager and the fixture's platform and preferences, which
    // outlive it within the test.
    return new cef_objects::QuorlCefClient(new FileIOManager(), nullptr, &platform_, &preferences_, 9333, true);
  }

  test_support::ScopedTempDir profile_;
  test_support::ScopedEnvironment environment_;
  preferences::PreferenceManager preferences_;
  PlatformUtils platform_;
  std::unique_ptr<FrameworkDouble> framework_;
};

// The window is at least 1024x680, and the strip is 30 pixels high. Each control sits at y 3 with
// height 24, separated by 3-pixel gaps: back spans x 3..31, so forward starts at 34. The address
// box (205) and control 207 have no icon.
TEST_F(MainWindowTest, DeveloperToolbarAndMenu) {
  MainWindow window(true, &preferences_, &platform_);
  window.resize(1300, 800);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorl Studio"));
  EXPECT_EQ(window.minimumSize(), QSize(1024, 680));

  struct Control {
    int id;
    int x;
    int width;
    const char* icon;
  };
  const Control controls[] = {
      {200, 3, 28, "back"},      {201, 34, 28, "forward"}, {203, 65, 28, "stop_loading"}, {204, 96, 28, "reload"},
      {205, 127, 400, ""},       {206, 539, 28, "settings"}, {207, 570, 250, ""},        {208, 823, 28, "play"},
      {209, 854, 28, "record"}, {210, 885, 28, "open_log"},
  };
  DeveloperToolbar* toolbar = window.toolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->height(), 30);
  for (const Control& c : controls) {
    QWidget* widget = toolbar->Control(c.id);
    ASSERT_NE(widget, nullptr) << c.id;
    EXPECT_EQ(widget->geometry(), QRect(c.x, 3, c.width, 24)) << c.id;
    EXPECT_EQ(toolbar->IconName(c.id), QString::fromLatin1(c.icon)) << c.id;
  }
  // The status line takes the rest of the strip, 3 pixels from its end.
  EXPECT_EQ(toolbar->Control(211)->geometry(), QRect(919, 3, toolbar->width() - 922, 24));
  // processEvents lets the resize reach the toolbar, which must lay out the status line again
  // before its width is read.
  window.resize(1500, 800);
  QApplication::processEvents();
  EXPECT_EQ(toolbar->Control(211)->width(), toolbar->width() - 922);
  // The browser area lies below the strip.
  EXPECT_EQ(window.browserArea()->y() - toolbar->y(), 30);

  std::vector<std::string> items;
  const QList<QAction*> menus = window.menuBar()->actions();
  // Developer mode has exactly one menu, Internal. Separators are recorded as "-" so the order can
  // be compared.
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("Internal"));
  for (QAction* action : menus[0]->menu()->actions()) {
    items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  }
  EXPECT_THAT(items, ElementsAre("Open Dev Tools URL", "Copy Dev Tools URL", "File System - Persistent",
                                 "FileSystem - Temporary", "-", "Reload"));
}

// Each mask bit disables exactly one of controls 206..210: 0x1 disables 207, 0x10 disables 209,
// 0x100 disables 206, 0x1000 disables 210 and 0x10000 disables 208. Enabling with the same mask
// restores it before the next case.
TEST_F(MainWindowTest, ToolbarSlotsEnableAndSwapIcons) {
  MainWindow window(true, &preferences_, &platform_);
  DeveloperToolbar* toolbar = window.toolbar();
  struct Case {
    unsigned mask;
    int id;
  };
  for (const Case& c : {Case{0x1, 207}, Case{0x10, 209}, Case{0x100, 206}, Case{0x1000, 210}, Case{0x10000, 208}}) {
    toolbar->EnableButtons(false, c.mask);
    for (int id : {206, 207, 208, 209, 210}) {
      EXPECT_EQ(toolbar->Control(id)->isEnabled(), id != c.id) << c.mask;
    }
    toolbar->EnableButtons(true, c.mask);
  }
  // Navigation covers back, forward, stop, reload and the address box, but not the settings
  // button.
  toolbar->EnableNavigation(false);
  for (int id : {200, 201, 203, 204, 205}) {
    EXPECT_FALSE(toolbar->Control(id)->isEnabled());
  }
  EXPECT_TRUE(toolbar->Control(206)->isEnabled());
  // Playing and recording both swap their button icon to stop, and back again when turned off.
  toolbar->ShowPlaying(true);
  toolbar->ShowRecording(true);
  EXPECT_EQ(toolbar->IconName(208), QStringLiteral("stop"));
  EXPECT_EQ(toolbar->IconName(209), QStringLiteral("stop"));
  toolbar->ShowPlaying(false);
  toolbar->ShowRecording(false);
  EXPECT_EQ(toolbar->IconName(208), QStringLiteral("play"));
  EXPECT_EQ(toolbar->IconName(209), QStringLiteral("record"));
  toolbar->SetStatusText(QStringLiteral("Playing script one.txt"));
  EXPECT_EQ(static_cast<QLabel*>(toolbar->Control(211))->toolTip(), QStringLiteral("Playing script one.txt"));
  // After filling the list, the first name is the selected one.
  toolbar->FillScriptList({"a.txt", "b.list"});
  EXPECT_EQ(toolbar->SelectedScript(), "a.txt");
}

// The updates are made on another thread and applied on the window thread. The test therefore
// pumps events until the play icon turns to stop, for up to 10 seconds, before checking that all
// four updates took effect.
TEST_F(MainWindowTest, AutomationUpdatesArriveOnTheWindowThread) {
  MainWindow window(true, &preferences_, &platform_);
  AutomationUpdater updater(window.toolbar());
  std::thread playback([&] {
    updater.SetStatusText("Playing smoke.txt");
    updater.EnableButtons(false, kMaskScriptList | kMaskRecordButton);
    updater.EnableNavigation(false);
    updater.ShowPlaying(true);
  });
  playback.join();
  auto* status = static_cast<QLabel*>(window.toolbar()->Control(kStatusLine));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (window.toolbar()->IconName(kPlayButton) != QStringLiteral("stop") &&
         std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  EXPECT_EQ(status->toolTip(), QStringLiteral("Playing smoke.txt"));
  EXPECT_FALSE(window.toolbar()->Control(kScriptList)->isEnabled());
  EXPECT_FALSE(window.toolbar()->Control(kRecordButton)->isEnabled());
  EXPECT_TRUE(window.toolbar()->Control(kPlayButton)->isEnabled());
  EXPECT_FALSE(window.toolbar()->Control(kAddressBox)->isEnabled());
  EXPECT_EQ(window.toolbar()->IconName(kPlayButton), QStringLiteral("stop"));

  // Outside developer mode there is no toolbar and nothing happens.
  AutomationUpdater none(nullptr);
  none.SetStatusText("ignored");
  none.ShowRecording(true);
}

// Without developer mode there is no toolbar and no reload action, yet the window still gives the
// browser a non-zero parent handle.
TEST_F(MainWindowTest, StandardModeHasNoMenuOrToolbar) {
  MainWindow window(false, &preferences_, &platform_);
  EXPECT_EQ(window.toolbar(), nullptr);
  EXPECT_EQ(window.MenuAction(kReloadCommand), nullptr);
  EXPECT_NE(window.BrowserParentHandle(), 0u);
}

// With nothing stored, the window opens maximised. A stored normal rectangle from 50,60 to
// 1150,760 opens as 1100x700 at 50,60, and a minimised record opens as a normal window.
TEST_F(MainWindowTest, PlacementIsStoredOnceAndRestored) {
  {
    MainWindow window(false, &preferences_, &platform_);
    window.ShowWithStoredPlacement();  // nothing stored: maximised
    EXPECT_TRUE(window.isMaximized());
  }
  struct Case {
    const char* name;
    core::WindowPlacement stored;
    bool maximized;
  };
  const Case cases[] = {
      {"normal", Record(1, 50, 60, 1150, 760), false},
      {"minimised comes back normal", Record(2, 50, 60, 1150, 760), false},
      {"maximised", Record(3, 50, 60, 1150, 760), true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(preferences_.SetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement, c.stored));
    MainWindow window(false, &preferences_, &platform_);
    window.ShowWithStoredPlacement();
    EXPECT_EQ(window.isMaximized(), c.maximized) << c.name;
    EXPECT_FALSE(window.isMinimized()) << c.name;
    if (!c.maximized) {
      EXPECT_EQ(window.geometry(), QRect(50, 60, 1100, 700)) << c.name;
    }
  }

  MainWindow window(false, &preferences_, &platform_);
  window.setGeometry(100, 110, 1200, 720);
  window.show();
  // The first call stores the 100,110 1200x720 geometry. The second call, after the move, must
  // leave that stored record unchanged.
  window.StorePlacement();
  window.setGeometry(0, 0, 1300, 800);
  window.StorePlacement();  // written once per run
  core::WindowPlacement stored{};
  ASSERT_TRUE(preferences_.GetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement, &stored));
  EXPECT_EQ(stored.showCmd, 1u);
  EXPECT_EQ(QRect(stored.normalLeft, stored.normalTop, stored.normalRight - stored.normalLeft,
                  stored.normalBottom - stored.normalTop),
            QRect(100, 110, 1200, 720));
}

TEST_F(MainWindowTest, CloseAsksTheWebApplicationWhileTheBrowserLives) {
  RefPtr<cef_objects::QuorlCefClient> client = MakeClient();
  MainWindow window(false, &preferences_, &platform_);
  window.SetClient(client);
  window.show();
  int closedSignals = 0;
  QObject::connect(&window, &MainWindow::windowClosed, [&] { ++closedSignals; });

  // Before the main browser exists there is nobody to ask: the window closes.
  // With the browser, the close becomes the handshake and the window stays.
  RefPtr<DoubleBrowser> browser = framework_->AddBrowser(client, "https://a.invalid/");
  ASSERT_TRUE(framework_->NotifyAfterCreated(browser));
  // close() returns false here. The close becomes a single requestClose process message to the
  // page, and windowClosed is not emitted.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(closedSignals, 0);
  const auto sent = framework_->calls().Calls("SendProcessMessage");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message->GetName(), "requestClose");

  // Once the browser has closed, the window goes and stores its placement.
  ASSERT_TRUE(framework_->Close(browser, true));
  // After the double has closed the browser, close() succeeds and windowClosed fires exactly once.
  EXPECT_TRUE(window.close());
  EXPECT_EQ(closedSignals, 1);
  core::WindowPlacement stored{};
  EXPECT_TRUE(preferences_.GetBlob(preferences::kWindowInfoSection, preferences::kMainWindowPlacement, &stored));
}

TEST_F(MainWindowTest, ToolbarDrivesTheMainBrowser) {
  RefPtr<cef_objects::QuorlCefClient> client = MakeClient();
  MainWindow window(true, &preferences_, &platform_);
  window.SetClient(client);
  window.show();
  RefPtr<DoubleBrowser> browser = framework_->AddBrowser(client, "https://a.invalid/");
  ASSERT_TRUE(framework_->NotifyAfterCreated(browser));

  // Back, forward, stop and reload clicks, plus the menu's Reload, map in order to browser calls,
  // and both reloads ignore the cache. SendProcessMessage calls are left out so only navigation
  // calls are compared.
  for (int id : {200, 201, 203, 204}) static_cast<QToolButton*>(window.toolbar()->Control(id))->click();
  window.MenuAction(kReloadCommand)->trigger();
  std::vector<std::string> calls;
  for (const auto& call : framework_->calls().Calls()) {
    if (call.what != "SendProcessMessage") calls.push_back(call.what);
  }
  EXPECT_THAT(calls, ElementsAre("GoBack", "GoForward", "StopLoad", "ReloadIgnoreCache", "ReloadIgnoreCache"));

  // Enter in the address box loads the first 259 characters.
  auto* address = static_cast<QLineEdit*>(window.toolbar()->Control(205));
  const QString url = QStringLiteral("https://b.invalid/") + QString(300, QChar('x'));
  address->setText(url);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(address, &enter);
  const auto loads = framework_->calls().Calls("LoadURL");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].text, url.left(259).toStdString());

  // The client's address changes show in the box.
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
    client->OnAddressChange(browser, browser->main_frame(), "https://c.invalid/page");
  }));
  QApplication::processEvents();
  EXPECT_EQ(address->text(), QStringLiteral("https://c.invalid/page"));
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
