// What pages may reach through the framework layer on real Chromium: pop-ups
// open as browsers of their own only when the client allows them, the page
// bridge exists only in the main browser's main frame, and pages of an
// untrusted origin (a server on loopback) get nothing from the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "shell/framework/browser_host.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "tests/e2e/framework/chromium_harness.h"
#include "tests/e2e/framework/hosted_browser_test.h"
#include "tests/e2e/framework/loopback_server.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

using TrustE2ETest = HostedBrowserTest;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Reports whether the page (and its window) can see anything of the bridge.
const char kBridgeReport[] =
    "<script>console.log('SEES ' + location.search.slice(1) + ' ' + typeof window.quorlShell + ' ' +"
    " Object.getOwnPropertyNames(window).filter(k => k.startsWith('__qsb')).length)</script>";

RefPtr<Browser> CreatedPopup(RecordingClient* client, size_t index) {
  std::lock_guard<std::mutex> lock(client->mutex);
  size_t seen = 0;
  for (const RefPtr<Browser>& b : client->created) {
    if (b->IsPopup() && seen++ == index) return b;
  }
  return nullptr;
}

TEST_F(TrustE2ETest, PopupsOpenAsTheirOwnBrowsersOnlyWhenAllowed) {
  LoopbackServer untrusted;
  untrusted.Serve("/refused.html", {"200 OK", "", kBridgeReport});
  client_->refuse_popup = [](const std::string& url) { return url.find("127.0.0.1") != std::string::npos; };
  AddPage("opener.html", "<body><script>console.log('OPENER')</script></body>");
  AddPage("popup.html", kBridgeReport);
  RefPtr<Browser> opener = OpenHosted("opener.html");
  ASSERT_TRUE(opener);
  ASSERT_TRUE(client_->WaitForConsole("OPENER", nullptr, kDeadlineMs));
  const struct {
    const char* kind;
    const char* script;  // {url} is replaced
  } ways[] = {
      {"open", "window.open('{url}')"},
      {"noopener", "window.open('{url}', '_blank', 'noopener')"},
      {"link", "{ const a = document.createElement('a'); a.href = '{url}'; a.target = '_blank';"
               " document.body.appendChild(a); a.click(); }"},
  };
  size_t popups = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.kind);
    // Refused first: if it opened at all, it would be seen before the allowed one.
    opener->GetMainFrame()->ExecuteJavaScript(
        Replace(way.script, "{url}", untrusted.origin() + "/refused.html?" + way.kind), "", 0);
    ASSERT_TRUE(RunUntil(
        [&] {
          std::lock_guard<std::mutex> lock(client_->mutex);
          return client_->popup_urls.size() == 2 * popups + 1;
        },
        kDeadlineMs));
    opener->GetMainFrame()->ExecuteJavaScript(
        Replace(way.script, "{url}", std::string(kApp) + "popup.html?" + way.kind), "", 0);
    std::string seen;
    ASSERT_TRUE(client_->WaitForConsole(std::string("SEES ") + way.kind + " ", &seen, kDeadlineMs))
        << [&] {
             std::lock_guard<std::mutex> lock(client_->mutex);
             std::string all;
             for (auto& u : client_->popup_urls) all += u + " ";
             for (auto& c : client_->console) all += "[" + c.message + "]";
             return all + " created " + std::to_string(client_->created.size());
           }();
    EXPECT_EQ(seen, "undefined 0");  // no bridge in a pop-up
    RefPtr<Browser> popup = CreatedPopup(client_.get(), popups++);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetMainFrame()->GetURL(), std::string(kApp) + "popup.html?" + way.kind);
    popup->GetHost()->CloseBrowser(true);
    const int id = popup->GetIdentifier();
    ASSERT_TRUE(RunUntil(
        [&] {
          std::lock_guard<std::mutex> lock(client_->mutex);
          return std::count(client_->closed.begin(), client_->closed.end(), id) == 1;
        },
        kDeadlineMs));
  }
  std::lock_guard<std::mutex> lock(client_->mutex);
  // Every pop-up was asked about, each refused one never loaded anything.
  EXPECT_EQ(client_->popup_urls.size(), 2 * std::size(ways));
  EXPECT_EQ(client_->created.size(), 1 + std::size(ways));
  for (const std::string& path : untrusted.asked()) EXPECT_EQ(path.find("refused"), std::string::npos) << path;
}

TEST_F(TrustE2ETest, UntrustedPagesAndSubFramesAreNotHeard) {
  RefPtr<BridgeApp> app = ChromiumEnvironment::Get().app();
  LoopbackServer untrusted;
  untrusted.Serve("/page.html", {"200 OK", "", kBridgeReport});
  AddPage("main.html", R"(<iframe name='sub' srcdoc='<script>console.log("SEES sub " +
      typeof window.quorlShell + " " + Object.getOwnPropertyNames(window).filter(k =>
      k.startsWith("__qsb")).length)</script>'></iframe><script>console.log('MAIN ' + typeof window.quorlShell)</script>)");
  RefPtr<Browser> main = OpenHosted("main.html");
  ASSERT_TRUE(main);
  std::string text;
  ASSERT_TRUE(client_->WaitForConsole("MAIN ", &text, kDeadlineMs));
  EXPECT_EQ(text, "object");
  ASSERT_TRUE(client_->WaitForConsole("SEES sub ", &text, kDeadlineMs));
  EXPECT_EQ(text, "undefined 0");
  const int executes_before = app->executes.load();
  main->GetMainFrame()->ExecuteJavaScript("window.open('" + untrusted.origin() + "/page.html?popup')", "", 0);
  ASSERT_TRUE(client_->WaitForConsole("SEES popup ", &text, kDeadlineMs));
  EXPECT_EQ(text, "undefined 0");
  // The pop-up's page tries the names the bridge would use; nothing reaches the application.
  RefPtr<Browser> popup = CreatedPopup(client_.get(), 0);
  ASSERT_TRUE(popup);
  popup->GetMainFrame()->ExecuteJavaScript(
      "for (const k of Object.getOwnPropertyNames(window)) if (typeof window[k] === 'function' &&"
      " k.startsWith('__')) try { window[k]('{}'); } catch (e) {} console.log('TRIED')",
      "", 0);
  ASSERT_TRUE(client_->WaitForConsole("TRIED", nullptr, kDeadlineMs));
  // The main page still reaches the application afterwards: its call is the only one heard.
  main->GetMainFrame()->ExecuteJavaScript("window.quorlShell.echo('main')", "", 0);
  ASSERT_TRUE(RunUntil([&] { return app->executes.load() > executes_before; }, kDeadlineMs));
  EXPECT_EQ(app->executes.load(), executes_before + 1);
  popup->GetHost()->CloseBrowser(true);
}


// Documents the browser makes without a request still reach the policy; the
// refused ones leave the application's page where it was.
TEST_F(TrustE2ETest, MainFrameDocumentsWithoutRequestCannotReplaceTheApplication) {
  const std::string app = std::string(kApp) + "stay.html";
  client_->cancel_navigation = [](const std::string& url) { return url.rfind(kApp, 0) != 0; };
  AddPage("stay.html", "<title>stay</title><script>console.log('STAY')</script>");
  RefPtr<Browser> main = OpenHosted("stay.html");
  ASSERT_TRUE(main);
  ASSERT_TRUE(client_->WaitForConsole("STAY", nullptr, kDeadlineMs));
  const struct {
    const char* kind;
    const char* script;  // empty: |url| is loaded by the shell
    const char* url;     // what the policy is asked about
  } ways[] = {
      {"blank", "location.href = 'about:blank#blank'", "about:blank#blank"},
      {"replaced", "location.replace('about:blank#replaced')", "about:blank#replaced"},
      {"data", "", "data:text/html,<title>data</title>"},
  };
  size_t stays = 1;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.kind);
    if (*way.script)
      main->GetMainFrame()->ExecuteJavaScript(way.script, "", 0);
    else
      main->GetMainFrame()->LoadURL(way.url);
    ASSERT_TRUE(RunUntil(
        [&] {
          std::lock_guard<std::mutex> lock(client_->mutex);
          return std::count(client_->browse_urls.begin(), client_->browse_urls.end(), way.url) > 0;
        },
        kDeadlineMs));
    // The application's page runs again (from the history or loaded anew) and is where it was.
    ++stays;
    ASSERT_TRUE(RunUntil([&] { return client_->CountConsole("STAY") == stays; }, kDeadlineMs));
    const std::string probe = "WHERE" + std::to_string(stays) + " ";
    main->GetMainFrame()->ExecuteJavaScript(
        "console.log('" + probe + "' + location.href + ' ' + document.title)", "", 0);
    std::string where;
    const bool back = client_->WaitForConsole(probe, &where, kDeadlineMs) && where == app + " stay";
    EXPECT_TRUE(back) << where << [&] {
      std::lock_guard<std::mutex> lock(client_->mutex);
      std::string all;
      for (auto& c : client_->console) all += "[" + c.message + "]";
      return all;
    }();
  }
}


// A handler that counts the operations it ran, by method.
class CountingHandler : public StaticHandler {
 public:
  CountingHandler(std::map<std::string, int>* runs, std::mutex* mutex)
      : StaticHandler(200, "text/plain", HeaderMap(), "done"), runs_(runs), mutex_(mutex) {}
  bool ProcessRequest(RefPtr<Request> request, RefPtr<Callback> callback) override {
    {
      std::lock_guard<std::mutex> lock(*mutex_);
      ++(*runs_)[request->GetURL() + " " + request->GetMethod()];
    }
    return StaticHandler::ProcessRequest(request, callback);
  }

 private:
  std::map<std::string, int>* runs_;
  std::mutex* mutex_;
};

// A request that needs a preflight: the layer answers the preflight from the
// whitelist and no handler runs an operation for it, nor for a request whose
// origin the whitelist does not allow.
TEST_F(TrustE2ETest, PreflightsAndForeignOriginsRunNoOperation) {
  ASSERT_TRUE(AddCrossOriginWhitelistEntry("https://app.test", "https", "open-api.test", false));
  std::map<std::string, int> runs;
  std::mutex runs_mutex;
  api_ = [&](RefPtr<Request>) -> RefPtr<ResourceHandler> { return new CountingHandler(&runs, &runs_mutex); };
  AddPage("cors.html",
          "<script>for (const host of ['open-api.test', 'closed-api.test'])"
          " fetch('https://' + host + '/op', {method: 'PUT', headers: {'X-Operation': '1'}, body: 'x'})"
          " .then(r => r.text()).then(t => console.log('DONE ' + host + ' ' + t),"
          " () => console.log('DONE ' + host + ' refused'))</script>");
  ASSERT_TRUE(OpenHosted("cors.html"));
  const struct {
    const char* host;
    const char* outcome;  // what the page saw
    int puts;             // operations the handler ran
  } cases[] = {
      {"open-api.test", "done", 1},
      {"closed-api.test", "refused", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::string outcome;
    ASSERT_TRUE(client_->WaitForConsole(std::string("DONE ") + c.host + " ", &outcome, kDeadlineMs));
    EXPECT_EQ(outcome, c.outcome);
    const std::string url = std::string("https://") + c.host + "/op";
    std::lock_guard<std::mutex> lock(runs_mutex);
    EXPECT_EQ(runs[url + " PUT"], c.puts);
    EXPECT_EQ(runs[url + " OPTIONS"], 0);
  }
  RemoveCrossOriginWhitelistEntry("https://app.test", "https", "open-api.test", false);
}


// An authentication challenge gets no credentials and shows no prompt: the
// page answered with the challenge is shown as it is.
TEST_F(TrustE2ETest, AuthenticationChallengeIsCancelledWithoutPrompt) {
  LoopbackServer untrusted;
  untrusted.Serve("/auth", {"401 Unauthorized", "WWW-Authenticate: Basic realm=\"shell\"\r\n",
                            "<script>console.log('AUTH page shown')</script>"});
  AddPage("start.html", "<script>console.log('START')</script>");
  RefPtr<Browser> main = OpenHosted("start.html");
  ASSERT_TRUE(main);
  ASSERT_TRUE(client_->WaitForConsole("START", nullptr, kDeadlineMs));
  main->GetMainFrame()->LoadURL(untrusted.origin() + "/auth");
  std::string seen;
  ASSERT_TRUE(client_->WaitForConsole("AUTH ", &seen, kDeadlineMs));
  EXPECT_EQ(seen, "page shown");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
