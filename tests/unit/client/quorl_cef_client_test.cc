#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "shell/cef_objects/preview_manager_base.h"
#include "shell/core/preference_keys.h"
#include "shell/framework/context_menu_handler.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "shell/framework/drag_handler.h"
#include "tests/unit/client/client_test_fixture.h"

namespace quorl_authoring_tool_shell::client_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kReleaseUrl[] = "https://static.quorl.invalid/quorl/studio/1.0/index.html";
constexpr char kOtherReleaseUrl[] = "https://static.quorl.invalid/quorl/studio/2.0/index.html";

std::string Configuration(const std::string& url, const std::string& oldest) {
  return "<QuorlConfig><UrlSpec><Url>" + url + "</Url><Version>release</Version><OldestShellVersion>" + oldest +
         "</OldestShellVersion></UrlSpec></QuorlConfig>";
}

// Exact whole-line match, not a substring search.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// ---- Choosing the web application -------------------------------------------

TEST_F(ClientTest, WebAppUrlComesFromTheConfigurationAndItsFallbacks) {
  // `stored` points at the 2.0 address, so a case that falls back to the stored configuration
  // loads a different URL from one that downloads `good`.
  const std::string good = Configuration(kReleaseUrl, "1.0.0.0");
  const std::string stored = Configuration(kOtherReleaseUrl, "0.5.0.0");
  const std::string noRelease = Configuration(kOtherReleaseUrl, "7.0.0.0");
  struct Case {
    const char* name;
    const char* file;        // where the configuration lies in the web application folder
    std::string content;     // empty: no file (the download fails)
    std::string lastKnown;   // stored before the start
    std::string override;    // config_url_override
    std::string loaded;      // the URL the main frame is told to load; empty: none
    std::string lastKnownAfter;
    const char* finalLine;
  };
  // Each case lists the file, stored and override values, then the expected load, the stored
  // configuration afterwards, and the log line that marks the end of processing.
  const Case cases[] = {
      {"download", "quorl/config/shell_config.xml", good, stored, "", kReleaseUrl, good,
       "URL obtained from shell configuration: https://static.quorl.invalid/quorl/studio/1.0/index.html"},
      {"download fails, last known used", "quorl/config/shell_config.xml", "", stored, "", kOtherReleaseUrl, stored,
       "URL obtained from shell configuration: https://static.quorl.invalid/quorl/studio/2.0/index.html"},
      {"no release for this shell, nothing stored", "quorl/config/shell_config.xml", noRelease, stored, "", "", stored,
       "QuorlCefClient parsed shell config but found no url for shell version 1.0.0.0"},
      {"nothing at all", "quorl/config/shell_config.xml", "", "", "", "", "",
       "QuorlCefClient failed to process a shell config."},
      {"override", "quorl/internal_config/staging.xml", good, "", "staging.xml", kReleaseUrl, good,
       "URL obtained from shell configuration: https://static.quorl.invalid/quorl/studio/1.0/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The web application folder and preferences file are reset, so each case starts with only the
    // files and values it sets itself.
    std::filesystem::remove_all(WebAppFile(""));
    if (!c.content.empty()) WriteWebAppFile(c.file, c.content);
    std::filesystem::remove(profile_.Child("preferences.json"));
    if (!c.lastKnown.empty()) {
      preferences_->SetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, c.lastKnown);
    }
    if (!c.override.empty()) {
      preferences_->SetString(preferences::kSettingsSection, preferences::kConfigUrlOverride, c.override);
    }
    // Recorded calls are cleared so the LoadURL check below sees only this case's client.
    framework_->calls().Clear();
    // The same final line appears in more than one case, so the wait is for the count to rise
    // above its value before this client started, not for the line to exist.
    const int before = Count(log_->Messages(), c.finalLine);
    RefPtr<TestClient> client = MakeClient();
    RefPtr<DoubleBrowser> browser = CreateBrowser(client);
    // Configuration handling completes through UI tasks, so the test pumps until the final line is
    // logged before checking its effects.
    ASSERT_TRUE(framework_->PumpUiUntil([&] { return Count(log_->Messages(), c.finalLine) > before; }));

    const auto loads = framework_->calls().Calls("LoadURL");
    if (c.loaded.empty()) {
      EXPECT_THAT(loads, IsEmpty());
    } else {
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(loads[0].text, c.loaded);
      EXPECT_EQ(loads[0].browser_id, browser->GetIdentifier());
    }
    std::string lastKnown;
    preferences_->GetString(preferences::kSettingsSection, preferences::kLastKnownShellConfig, &lastKnown, "");
    EXPECT_EQ(lastKnown, c.lastKnownAfter);
    // An empty content means no file was written, which the client reports as a failed download.
    if (c.content.empty()) {
      EXPECT_TRUE(Has(log_->Messages(), "Configuration download failed!"));
    }
    // The browser is closed before the next case creates a fresh client and browser.
    framework_->Close(browser, true);
  }
  // The override case's request address is built from the override name under
  // "quorl/internal_config/", the same place the file was written in the web application folder.
  EXPECT_TRUE(Has(log_->Messages(), "Creating config xml request with url: "
                                    "https://static.quorl.invalid/quorl/internal_config/staging.xml"));
}

// With developer mode and a start URL, no configuration request is made, and the first browser
// created becomes the main one.
TEST_F(ClientTest, DeveloperStartUrlSkipsTheConfigurationAndLaterBrowsersAreNotMain) {
  preferences_->SetBool(preferences::kSettingsSection, preferences::kDeveloperMode, true);
  preferences_->SetString(preferences::kSettingsSection, preferences::kStartUrl, "https://example.invalid/");
  RefPtr<TestClient> client = MakeClient(true);
  RefPtr<DoubleBrowser> main = CreateBrowser(client, "https://example.invalid/");
  RefPtr<DoubleBrowser> popup = CreateBrowser(client);
  EXPECT_EQ(client->GetMainBrowserId(), main->GetIdentifier());
  EXPECT_TRUE(client->IsMainBrowser(main));
  EXPECT_FALSE(client->IsMainBrowser(popup));
  EXPECT_FALSE(client->IsMainBrowser(nullptr));
  for (const std::string& line : log_->Messages()) EXPECT_THAT(line, Not(HasSubstr("Creating config xml")));

  // The pop-up's console output counts as activity but is not logged; its
  // loads are not logged but get the zoom level.
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
    // Console and load callbacks are run on the UI thread; only the pop-up starts a load, so no
    // main-frame load-start line is expected below.
    client->OnConsoleMessage(popup, "from the pop-up", "x.js", 1);
    client->OnConsoleMessage(main, "from the page", "y.js", 2);
    client->OnLoadStart(popup, popup->main_frame());
    client->OnLoadEnd(popup, popup->main_frame(), 200);
    client->OnLoadEnd(main, main->main_frame(), 200);
  }));
  const auto messages = log_->Messages();
  EXPECT_TRUE(Has(messages, "CM: \"from the page\""));
  EXPECT_FALSE(Has(messages, "CM: \"from the pop-up\""));
  EXPECT_TRUE(Has(messages, "Load end for main browser frame. status= 200"));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Load start for main browser frame"), 0);
  // Two zoom calls, one per OnLoadEnd, since the pop-up's load also gets the zoom level.
  EXPECT_EQ(framework_->calls().Count("SetZoomLevel"), 2u);
}

// LoadUrl skips an empty address and the one already loaded; only the new one reaches LoadURL.
TEST_F(ClientTest, LoadUrlLoadsOnlyNewNonEmptyUrls) {
  RefPtr<TestClient> client = MakeClient(true);
  preferences_->SetString(preferences::kSettingsSection, preferences::kStartUrl, "https://a.invalid/");
  RefPtr<DoubleBrowser> browser = CreateBrowser(client, "https://a.invalid/");
  client->LoadUrl("https://a.invalid/");
  client->LoadUrl("");
  client->LoadUrl("https://b.invalid/");
  const auto loads = framework_->calls().Calls("LoadURL");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].text, "https://b.invalid/");
}

// ---- Zoom --------------------------------------------------------------------

TEST_F(ClientTest, ZoomLevelFollowsPercentageOrScreenDpi) {
  // Going by the table: a stored percentage decides the level and DPI is ignored (100% at 192 dpi
  // gives 0); a percentage of 0 or less falls back to DPI (-20 at 120 dpi equals 0 at 120 dpi);
  // DPI at or below 96 gives 0; 50% gives the negative of the 240 dpi level.
  struct Case {
    int percentage;  // 0: not stored
    double dpi;
    double level;
  };
  const Case cases[] = {
      {0, 96, 0.0}, {0, 120, 1.2239}, {0, 144, 2.2239}, {0, 240, 3.8018}, {0, 72, 0.0},
      {50, 96, -3.8018}, {-20, 120, 1.2239}, {100, 192, 0.0},
  };
  for (const Case& c : cases) {
    if (c.percentage != 0) {
      preferences_->SetInt(preferences::kSettingsSection, preferences::kZoomPercentage, c.percentage);
    } else {
      // Removing the file leaves no percentage stored, so the DPI decides.
      std::filesystem::remove(profile_.Child("preferences.json"));
    }
    RefPtr<TestClient> client = MakeClient();
    client->dpi = c.dpi;
    // The DPI is set before initializing, because the zoom level is computed then; the tolerance
    // matches the four decimals given in the table.
    client->InitializeBrowserObjects();
    EXPECT_NEAR(client->GetZoomLevel(), c.level, 1e-4) << c.percentage << "% at " << c.dpi << " dpi";
  }
  EXPECT_TRUE(Has(log_->Messages(), "User has set zoom percentage to 50%"));
}

// ---- Closing -----------------------------------------------------------------

TEST_F(ClientTest, CloseRequestIsAcknowledgedOrForcedAfterTheTimeout) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);

  // Acknowledged: the timer finds nothing to do; the page closes later.
  client->RequestClose();
  // RequestClose posts one delayed task, 500 ms unless the page chose another timeout, and asks
  // the page to confirm with requestClose.
  ASSERT_EQ(client->delayed.size(), 1u);
  EXPECT_EQ(client->delayed[0].delayMs, 500);
  EXPECT_THAT(SentToPage(), Contains("requestClose[]"));
  // After the page acknowledges, the timer finds the request answered and closes nothing.
  EXPECT_TRUE(FromPage(browser, "acknowledgeCloseRequest"));
  client->RunDelayedTasks();
  EXPECT_EQ(framework_->calls().Count("CloseBrowser"), 0u);
  EXPECT_FALSE(client->IsClosing());

  // Not acknowledged within a timeout the page chose: forced.
  EXPECT_TRUE(FromPage(browser, "setShellCloseTimeout", [](framework::ListValue& a) { a.SetInt(0, 1500); }));
  // Each RequestClose posts its own timer; the first one to run forces the close, so only one
  // CloseBrowser call is recorded.
  client->RequestClose();
  client->RequestClose();  // two timers; the first forces, the second finds nothing
  ASSERT_EQ(client->delayed.size(), 2u);
  EXPECT_EQ(client->delayed[0].delayMs, 1500);
  // Run on the UI thread because the forced close calls into the browser.
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] { client->RunDelayedTasks(); }));
  const auto closes = framework_->calls().Calls("CloseBrowser");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_FALSE(closes[0].flag);  // not forced: DoClose is asked
  EXPECT_TRUE(Has(log_->Messages(), "Timed out waiting for close acknowledgment. Forcing browser close."));

  // The framework closes the browser: DoClose lets it go, OnBeforeClose quits.
  EXPECT_TRUE(framework_->Close(browser));
  // Once the framework closes the browser, the client reports closing, quits the message loop once
  // and drops its main browser, so a further CloseMainBrowser has nothing to close and returns
  // false.
  EXPECT_TRUE(client->IsClosing());
  EXPECT_EQ(client->quits, 1);
  EXPECT_EQ(client->GetMainBrowser(), nullptr);
  EXPECT_FALSE(client->CloseMainBrowser());
}

TEST_F(ClientTest, PageClosingItselfAsksTheWebApplicationFirst) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);
  // A close that the shell did not start (a key press in the page) is kept open
  // and turned into the handshake.
  EXPECT_FALSE(framework_->Close(browser));
  // The handshake message reaches the page through a UI task, so the test pumps until something
  // has been sent.
  ASSERT_TRUE(framework_->PumpUiUntil([&] { return !SentToPage().empty(); }));
  EXPECT_THAT(SentToPage(), ElementsAre("requestClose[]"));
  EXPECT_FALSE(client->IsClosing());
  // The web application agrees: the shell closes the browser itself.
  EXPECT_TRUE(FromPage(browser, "closeShell"));
  // closeShell makes the shell close the browser itself; the framework's next close then goes
  // through and quits the loop once.
  EXPECT_EQ(framework_->calls().Count("CloseBrowser"), 1u);
  EXPECT_TRUE(framework_->Close(browser));
  EXPECT_EQ(client->quits, 1);
}

// ---- Web application state and templates ---------------------------------------

class RecordingListener : public cef_objects::WebAppStatusListener {
 public:
  // Records every change in order, so the test can check both the values and the number of
  // notifications.
  void WebAppStatusChanged(bool loaded) override { states.push_back(loaded); }
  std::vector<bool> states;
};

// Templates opened while the web application is not loaded are queued and sent in order once it
// reports webAppHasLoaded; an empty path is never sent.
TEST_F(ClientTest, TemplatesWaitForTheWebApplication) {
  RefPtr<TestClient> client = MakeClient();
  RecordingListener listener;
  client->AddWebAppStatusListener(&listener);
  // Registering the same listener twice and registering null add no extra notifications: the final
  // state list has exactly one entry per change.
  client->AddWebAppStatusListener(&listener);
  client->AddWebAppStatusListener(nullptr);

  client->OpenTemplate("/home/ann/early.html");  // before the browser exists
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);
  client->OpenTemplate("/home/ann/My Templates/a b.html");
  client->OpenTemplate("");
  EXPECT_THAT(SentToPage(), IsEmpty());

  ASSERT_TRUE(FromPage(browser, "webAppHasLoaded"));
  EXPECT_THAT(SentToPage(), ElementsAre("openTemplate[\"/home/ann/early.html\"]",
                                        "openTemplate[\"/home/ann/My Templates/a b.html\"]"));
  EXPECT_TRUE(Has(log_->Messages(), "Web application has loaded."));
  EXPECT_TRUE(Has(log_->Messages(), "Opening template with url=/home/ann/My Templates/a b.html"));

  // Loaded: sent at once. A new page load sends nothing until it has loaded.
  client->OpenTemplate("/t3.html");
  // A new main-frame load marks the web application as not loaded, so /t4.html is held until the
  // next webAppHasLoaded while /t3.html was sent at once.
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] { client->OnLoadStart(browser, browser->main_frame()); }));
  client->OpenTemplate("/t4.html");
  EXPECT_EQ(SentToPage().size(), 3u);
  ASSERT_TRUE(FromPage(browser, "webAppHasLoaded"));
  EXPECT_EQ(SentToPage().back(), "openTemplate[\"/t4.html\"]");
  EXPECT_EQ(listener.states, (std::vector<bool>{true, false, true}));

  // After removal, a further load report leaves the listener's record unchanged.
  client->RemoveWebAppStatusListener(&listener);
  ASSERT_TRUE(FromPage(browser, "webAppHasLoaded"));
  EXPECT_EQ(listener.states.size(), 3u);
}

// ---- Page messages -------------------------------------------------------------

TEST_F(ClientTest, PagePreferencesAndDevToolsAddress) {
  // setWebAppPreference sends no reply, so only the two get replies and the two developer tools
  // replies appear below.
  RefPtr<TestClient> client = MakeClient(false, 9333);
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);
  EXPECT_TRUE(FromPage(browser, "setWebAppPreference", [](framework::ListValue& a) {
    a.SetString(0, "theme");
    a.SetString(1, "dark");
  }));
  EXPECT_TRUE(FromPage(browser, "getWebAppPreference", [](framework::ListValue& a) { a.SetString(0, "theme"); }));
  EXPECT_TRUE(FromPage(browser, "getWebAppPreference", [](framework::ListValue& a) { a.SetString(0, "none"); }));
  EXPECT_TRUE(FromPage(browser, "requestDevToolsUrl"));
  // The developer tools address defaults to localhost on the client's port until a preference
  // supplies one; the stored value is used by the next request.
  preferences_->SetString(preferences::kSettingsSection, preferences::kDevToolsUrl, "http://tools.invalid/x");
  EXPECT_TRUE(FromPage(browser, "requestDevToolsUrl"));
  // An unknown message name is not handled and is logged with its name.
  EXPECT_FALSE(FromPage(browser, "noSuchMessage"));
  EXPECT_THAT(SentToPage(),
              ElementsAre("getWebAppPreferenceCompleted[\"dark\"]", "getWebAppPreferenceCompleted[\"\"]",
                          "requestDevToolsUrlCompleted[\"http://localhost:9333\"]",
                          "requestDevToolsUrlCompleted[\"http://tools.invalid/x\"]"));
  const auto messages = log_->Messages();
  EXPECT_TRUE(Has(messages, "Failed to get web app preference value for none"));
  EXPECT_TRUE(Has(messages, "Unknown process message received in browser process. message name = noSuchMessage"));
}

// The script opens the page origin's persistent or temporary file system, keeping the port; the
// about:blank page gets no script.
TEST_F(ClientTest, FileSystemWindowScript) {
  // A start URL with developer mode, as in the developer start test, so no configuration is
  // fetched for this browser.
  preferences_->SetString(preferences::kSettingsSection, preferences::kStartUrl, "x");
  RefPtr<TestClient> client = MakeClient(true);
  RefPtr<DoubleBrowser> browser = CreateBrowser(client, "https://static.quorl.invalid:8443/app/index.html");
  client->OpenFileSystemWindow(true);
  browser->main_frame()->SetURL("https://static.quorl.invalid/app/");
  client->OpenFileSystemWindow(false);
  browser->main_frame()->SetURL("about:blank");
  client->OpenFileSystemWindow(false);
  const auto scripts = framework_->calls().Calls("ExecuteJavaScript");
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].text, "window.open('filesystem:https://static.quorl.invalid:8443/persistent/');");
  EXPECT_EQ(scripts[1].text, "window.open('filesystem:https://static.quorl.invalid/temporary/');");
  EXPECT_EQ(scripts[1].text2, "about:blank");
}

// ---- Display, drag, quota, context menu -------------------------------------------

class RecordingQuota : public framework::QuotaCallback {
 public:
  // 1 for allowed, 0 for refused, -1 for cancelled.
  void Continue(bool allow) override { answers.push_back(allow ? 1 : 0); }
  void Cancel() override { answers.push_back(-1); }
  std::vector<int> answers;
};

// 31457280 bytes is 30 × 1024 × 1024: exactly that much is granted and one byte more is refused,
// and a pop-up is refused even 10 bytes; each call is handled on the IO thread.
TEST_F(ClientTest, QuotaUpToThirtyMebibytesForTheMainBrowserOnly) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> main = CreateBrowser(client);
  RefPtr<DoubleBrowser> popup = CreateBrowser(client);
  RefPtr<RecordingQuota> quota = new RecordingQuota();
  ASSERT_TRUE(framework_->RunOn(framework::TID_IO, [&] {
    EXPECT_TRUE(client->OnQuotaRequest(main, "https://static.quorl.invalid", 31457280, quota));
    EXPECT_TRUE(client->OnQuotaRequest(main, "https://static.quorl.invalid", 31457281, quota));
    EXPECT_TRUE(client->OnQuotaRequest(popup, "https://static.quorl.invalid", 10, quota));
  }));
  // Called off the IO thread, the request is not handled and no answer is recorded, so only three
  // answers remain.
  EXPECT_FALSE(client->OnQuotaRequest(main, "https://static.quorl.invalid", 10, quota));  // wrong thread
  EXPECT_EQ(quota->answers, (std::vector<int>{1, 0, 0}));
}

// A drag of files sends shellDragEnter with one string argument per path, quotes kept as they are;
// a link drag sends nothing, and both calls return false.
TEST_F(ClientTest, DragOfFilesIsReportedToThePage) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);
  RefPtr<framework::DragData> files = framework::DragData::Create();
  files->AddFile("/home/ann/a \"b\".html");
  files->AddFile("/home/ann/c.css");
  RefPtr<framework::DragData> link = framework::DragData::Create();
  link->SetLinkURL("https://x.invalid/");
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
    EXPECT_FALSE(client->OnDragEnter(browser, files, framework::DRAG_OPERATION_COPY));
    EXPECT_FALSE(client->OnDragEnter(browser, link, framework::DRAG_OPERATION_LINK));
  }));
  const auto sent = framework_->calls().Calls("SendProcessMessage");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message->GetName(), "shellDragEnter");
  const auto arguments = sent[0].message->GetArgumentList();
  ASSERT_EQ(arguments->GetSize(), 2u);
  EXPECT_EQ(arguments->GetString(0), "/home/ann/a \"b\".html");
  EXPECT_EQ(arguments->GetString(1), "/home/ann/c.css");
}

// Without developer mode the menu is emptied; with it, Refresh and Open Dev Tools URL are appended
// to the existing items. Only the developer client handles the refresh command, so one
// cache-ignoring reload is recorded across both runs.
TEST_F(ClientTest, ContextMenuOnlyInDeveloperMode) {
  for (bool developer : {false, true}) {
    RefPtr<TestClient> client = MakeClient(developer);
    RefPtr<DoubleBrowser> browser = framework_->AddBrowser(client);
    RefPtr<framework::MenuModel> model = framework::MenuModel::Create();
    model->AddItem(1, "Back");
    ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
      client->OnBeforeContextMenu(browser, browser->main_frame(), nullptr, model);
      EXPECT_EQ(client->OnContextMenuCommand(browser, browser->main_frame(), nullptr,
                                             cef_objects::kContextMenuRefresh, 0),
                developer);
    }));
    std::vector<std::string> labels;
    for (const auto& item : model->GetItems()) labels.push_back(item.label);
    if (developer) {
      EXPECT_THAT(labels, ElementsAre("Back", "Refresh", "Open Dev Tools URL"));
    } else {
      EXPECT_THAT(labels, IsEmpty());
    }
  }
  EXPECT_EQ(framework_->calls().Count("ReloadIgnoreCache"), 1u);
}

TEST_F(ClientTest, AddressChangeShowsTheAddressAndOpensTheLocalApiToTheWebApp) {
  std::vector<std::string> shown;
  // The lambda captures a local vector, so the setter is cleared at the end before that vector
  // goes out of scope.
  platform_.SetAddressBarSetter([&](const std::string& text) { shown.push_back(text); });
  for (bool developer : {false, true}) {
    // The whitelist is global, so it is cleared before each mode's client.
    framework::ClearCrossOriginWhitelist();
    RefPtr<TestClient> client = MakeClient(developer);
    RefPtr<DoubleBrowser> browser = framework_->AddBrowser(client);
    ASSERT_TRUE(framework_->NotifyAfterCreated(browser));
    ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
      client->OnAddressChange(browser, browser->main_frame(), "https://elsewhere.invalid/page");
    }));
    // In developer mode any address adds the eight entries; otherwise none are added until the
    // address is on the web application's host, and repeated changes never add duplicates.
    EXPECT_EQ(framework::GetCrossOriginWhitelist().size(), developer ? 8u : 0u);
    ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
      client->OnAddressChange(browser, browser->main_frame(), "https://static.quorl.invalid/quorl/x.html");
      client->OnAddressChange(browser, browser->main_frame(), "about:blank");
    }));
    const auto entries = framework::GetCrossOriginWhitelist();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0], (framework::CrossOriginWhitelistEntry{"https://static.quorl.invalid", "http",
                                                                "quorl-shell", false}));
    EXPECT_EQ(entries[7], (framework::CrossOriginWhitelistEntry{"https://static.quorl.invalid", "https",
                                                                "api.quorl.invalid", true}));
  }
  EXPECT_THAT(shown, ElementsAre("https://elsewhere.invalid/page", "https://static.quorl.invalid/quorl/x.html",
                                 "about:blank"));
  platform_.SetAddressBarSetter(nullptr);
}

// Idle means more than 5000 ms since the last activity on the client's clock: 5000 ms after the
// console message is still active, 5001 ms is idle.
TEST_F(ClientTest, IdleAfterFiveQuietSeconds) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);
  client->clock = 50000;
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] { client->OnConsoleMessage(browser, "x", "", 0); }));
  client->clock = 55000;
  EXPECT_FALSE(client->IsIdle());
  client->clock = 55001;
  EXPECT_TRUE(client->IsIdle());
  // Every request of any browser counts as activity.
  framework::RefPtr<framework::Request> request = framework::Request::Create();
  // A request from any browser, even to an unrelated address, resets the activity time to the
  // current clock, so the client is active again at 55001.
  request->SetURL("https://elsewhere.invalid/");
  RefPtr<DoubleBrowser> popup = CreateBrowser(client);
  framework_->DeliverRequest(popup, popup->main_frame(), request);
  EXPECT_FALSE(client->IsIdle());
}

TEST_F(ClientTest, RenderProcessEndIsLogged) {
  RefPtr<TestClient> client = MakeClient();
  RefPtr<DoubleBrowser> browser = CreateBrowser(client);
  ASSERT_TRUE(framework_->RunOn(framework::TID_UI, [&] {
    client->OnRenderProcessTerminated(browser, framework::TS_PROCESS_CRASHED);
  }));
  // A crashed render process is logged at level 'F' with the termination status as a number.
  const auto entries = log_->Entries();
  EXPECT_THAT(entries, Contains(test_support::LogCapture::Entry{'F', "Render process terminated. status=2"}));
}

// Browsers a test decides: which launches succeed, and what was asked.
class PreviewStandIn : public cef_objects::PreviewManagerBase {
 public:
  // An empty list is given to the base; every launch path except LaunchInBrowser and
  // LaunchWithDefaultHandler fails outright, so only those two can succeed, as the test's flags
  // decide.
  PreviewStandIn() : PreviewManagerBase({}) {}
  bool GetBrowserList(std::string*) override { return false; }
  // Records the browser name and address of each attempt so the test can check the order of
  // fallbacks.
  cef_objects::PreviewLaunchResult LaunchInBrowser(const std::string& url, const std::string& name) override {
    asked.push_back(name + " " + url);
    return strata ? cef_objects::kPreviewLaunched : cef_objects::kPreviewBrowserNotFound;
  }
  cef_objects::PreviewLaunchResult OpenWithDefaultApp(const std::string&, const std::string&) override {
    return cef_objects::kPreviewLaunchFailed;
  }
  bool MakeFileUrl(const std::string&, std::string*) override { return false; }
  cef_objects::PreviewLaunchResult LaunchWithDefaultHandler(const std::string& url) override {
    asked.push_back("default " + url);
    return defaultBrowser ? cef_objects::kPreviewLaunched : cef_objects::kPreviewLaunchFailed;
  }
  bool strata = false;
  bool defaultBrowser = false;
  std::vector<std::string> asked;
};

// The order is the browser named "strata" first, then the default handler, and only when both fail
// the shell's own developer tools window.
TEST_F(ClientTest, DeveloperToolsOpenInABrowserThatExists) {
  struct Case {
    const char* name;
    bool strata;
    bool defaultBrowser;
    std::vector<std::string> asked;
    size_t toolsWindows;
  };
  const std::string url = "http://localhost:9333";
  const Case cases[] = {
      {"strata installed", true, false, {"strata " + url}, 0},
      {"default browser", false, true, {"strata " + url, "default " + url}, 0},
      {"no browser: the shell's own tools window", false, false, {"strata " + url, "default " + url}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewStandIn previews;
    previews.strata = c.strata;
    previews.defaultBrowser = c.defaultBrowser;
    RefPtr<TestClient> client = new TestClient(file_io_, &previews, &platform_, preferences_.get(), 9333, true);
    RefPtr<DoubleBrowser> browser = CreateBrowser(client);
    // Calls are cleared after the browser is created, so ShowDevTools is counted only for this
    // OpenDevTools call.
    framework_->calls().Clear();
    client->OpenDevTools();
    EXPECT_EQ(previews.asked, c.asked);
    EXPECT_EQ(framework_->calls().Count("ShowDevTools"), c.toolsWindows);
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::client_test
