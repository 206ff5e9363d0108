// The browser framework layer on real Chromium under X: hosting, interception,
// streaming, navigation policy, pop-ups, the page bridge, input, off-screen
// painting and the absence of a control port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "shell/framework/browser_host.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "shell/framework/task.h"
#include "tests/e2e/framework/chromium_harness.h"
#include "tests/e2e/framework/hosted_browser_test.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

using FrameworkE2ETest = HostedBrowserTest;

TEST_F(FrameworkE2ETest, PageLoadsInHostedWindow) {
  AddPage("hosted.html", "<title>hosted</title><script>console.log('READY ' + innerWidth)</script>");
  RefPtr<Browser> browser = OpenHosted("hosted.html");
  ASSERT_TRUE(browser);
  ASSERT_TRUE(client_->WaitForLoad(std::string(kApp) + "hosted.html", kDeadlineMs));
  std::string width;
  // WaitForConsole matches a line by its prefix and fills width with the rest of that line, here
  // innerWidth. The test only needs the line to appear, because that shows the script ran in the
  // hosted page.
  ASSERT_TRUE(client_->WaitForConsole("READY ", &width, kDeadlineMs));
  unsigned long window = browser->GetHost()->GetWindowHandle();
  ASSERT_NE(window, 0u);
  // OpenHosted passed host_ to SetAsChild, so the browser's own X window must have that window as
  // its parent.
  EXPECT_EQ(ChromiumEnvironment::Get().ParentOfWindow(window), host_);
  EXPECT_FALSE(browser->IsPopup());
  EXPECT_EQ(browser->GetMainFrame()->GetURL(), std::string(kApp) + "hosted.html");
}

TEST_F(FrameworkE2ETest, RequestsReachHandlerWithTheirFrame) {
  AddPage("frames.html",
          "<iframe name='inner' src='inner.html'></iframe>"
          "<script>fetch('main-data').then(r => r.text()).then(t => console.log('MAIN ' + t))</script>");
  AddPage("inner.html", "<script>fetch('inner-data').then(r => r.text())"
                        ".then(t => console.log('INNER ' + t))</script>");
  // Every request that is not a page gets the same "ok" body. The test does not check bodies; it
  // checks which frame each request was made for.
  api_ = [](RefPtr<Request> request) -> RefPtr<ResourceHandler> {
    return new StaticHandler(200, "text/plain", HeaderMap(), "ok");
  };
  ASSERT_TRUE(OpenHosted("frames.html"));
  ASSERT_TRUE(client_->WaitForConsole("MAIN ok", nullptr, kDeadlineMs));
  ASSERT_TRUE(client_->WaitForConsole("INNER ok", nullptr, kDeadlineMs));
  // The request list is read under the client's mutex, like every other read of the recorder's
  // lists in these tests.
  std::lock_guard<std::mutex> lock(client_->mutex);
  auto find = [&](const std::string& suffix) {
    return std::find_if(client_->requests.begin(), client_->requests.end(),
                        [&](const HandledRequest& r) { return r.url == kApp + suffix; });
  };
  auto main_request = find("main-data");
  auto inner_request = find("inner-data");
  ASSERT_NE(main_request, client_->requests.end());
  ASSERT_NE(inner_request, client_->requests.end());
  EXPECT_TRUE(main_request->frame_is_main);
  // The main frame has an empty name, and the inner frame takes its name from the iframe's name
  // attribute.
  EXPECT_EQ(main_request->frame_name, "");
  EXPECT_FALSE(inner_request->frame_is_main);
  EXPECT_EQ(inner_request->frame_name, "inner");
  // The parent id links the two frames: the inner frame's parent must be the very frame that made
  // the main fetch.
  EXPECT_EQ(inner_request->parent_frame_id, main_request->frame_id);
}

TEST_F(FrameworkE2ETest, HandlerAnswerArrivesInPageAcrossOrigins) {
  // The page's origin may read the API host's answers (whitelist); every way of
  // asking must see the handler's status, header, MIME type and body, and POST
  // bodies must reach the handler.
  ClearCrossOriginWhitelist();
  ASSERT_TRUE(AddCrossOriginWhitelistEntry("https://app.test", "https", "api.test", false));
  api_ = [](RefPtr<Request> request) -> RefPtr<ResourceHandler> {
    HeaderMap headers;
    headers.emplace("X-Quorl", "yes");
    // The handler echoes the request back as "METHOD:" followed by all post bytes joined together.
    // For example, the fetch POST of {"a":1} gives POST:{"a":1}, and a GET has no post data and
    // gives "GET:".
    std::string body = request->GetMethod() + ":";
    if (RefPtr<PostData> post = request->GetPostData()) {
      PostData::ElementVector elements;
      post->GetElements(elements);
      for (auto& e : elements) {
        // The string is sized to the element's byte count, and GetBytes then fills it in place.
        std::string bytes(e->GetBytesCount(), '\0');
        e->GetBytes(bytes.size(), bytes.data());
        body += bytes;
      }
    }
    return new StaticHandler(201, "application/json", headers, body);
  };
  AddPage("cors.html", R"(<script>
    const report = (how, status, header, type, body) =>
        console.log('ANSWER ' + how + ' ' + status + ' ' + header + ' ' + type + ' ' + body);
    const viaFetch = (how, init) => fetch('https://api.test/echo', init).then(async r =>
        report(how, r.status, r.headers.get('X-Quorl'), r.headers.get('Content-Type'), await r.text()))
        .catch(e => console.log('ANSWER ' + how + ' failed ' + e));
    const viaXhr = (how, method, body) => { const x = new XMLHttpRequest();
        x.open(method, 'https://api.test/echo');
        if (body) x.setRequestHeader('Content-Type', 'application/json');
        x.onload = () => report(how, x.status, x.getResponseHeader('X-Quorl'),
                                x.getResponseHeader('Content-Type'), x.responseText);
        x.onerror = () => console.log('ANSWER ' + how + ' failed');
        x.send(body); };
    viaFetch('fetch-get', {});
    viaFetch('fetch-post', {method: 'POST', headers: {'Content-Type': 'application/json'},
                            body: '{"a":1}'});
    viaXhr('xhr-get', 'GET', null);
    viaXhr('xhr-post', 'POST', '{"b":2}');
  </script>)");
  ASSERT_TRUE(OpenHosted("cors.html"));
  const struct {
    const char* how;
    const char* expected;
  } cases[] = {
      {"fetch-get", "201 yes application/json GET:"},
      {"fetch-post", "201 yes application/json POST:{\"a\":1}"},
      {"xhr-get", "201 yes application/json GET:"},
      {"xhr-post", "201 yes application/json POST:{\"b\":2}"},
  };
  for (const auto& c : cases) {
    std::string answer;
    // The trailing space in the prefix keeps one case's label from matching a longer one. The text
    // after it must hold the status, the custom header, the MIME type and the echoed body.
    ASSERT_TRUE(client_->WaitForConsole(std::string("ANSWER ") + c.how + " ", &answer, kDeadlineMs))
        << c.how;
    EXPECT_EQ(answer, c.expected) << c.how;
  }
  // Preflights are answered by the layer; the handler sees only real requests.
  std::lock_guard<std::mutex> lock(client_->mutex);
  // Both POSTs set Content-Type application/json, which makes a browser send a CORS preflight.
  // None of those OPTIONS requests may appear among the ones the handler recorded.
  for (const HandledRequest& r : client_->requests) EXPECT_NE(r.method, "OPTIONS") << r.url;
  // The entry is removed again so that later tests in the same process start without it, just as
  // this test cleared the list before adding it.
  ClearCrossOriginWhitelist();
}

TEST_F(FrameworkE2ETest, LongBodyStreamsWithFlatMemory) {
  // This is 200 MiB, which is 209,715,200 bytes.
  constexpr int64_t kSize = 200ll * 1024 * 1024;
  RefPtr<PatternHandler> stream;
  // The handler is held in stream outside the lambda, so it stays referenced after api_ returns
  // it.
  api_ = [&](RefPtr<Request> request) -> RefPtr<ResourceHandler> {
    // Only big.bin gets the pattern body. The page resolves 'big.bin' against kApp, so the full
    // URL is compared.
    if (request->GetURL() != std::string(kApp) + "big.bin") return nullptr;
    stream = new PatternHandler(kSize);
    return stream;
  };
  // The page checks every byte against the same pattern.
  AddPage("stream.html", R"(<script>
    (async () => {
      const r = await fetch('big.bin');
      const reader = r.body.getReader();
      let offset = 0, bad = -1;
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        for (let k = 0; k < value.length && bad < 0; k++) {
          const i = offset + k;
          if (value[k] !== ((i * 7 + Math.floor(i / 4096)) & 255)) bad = i;
        }
        offset += value.length;
      }
      console.log('STREAMED ' + offset + ' ' + bad);
    })().catch(e => console.log('STREAMED failed ' + e));
  </script>)");
  // The memory baselines are taken before the page opens, so the growth measured afterwards
  // includes the whole transfer.
  long rss_before = ResidentBytes();
  long peak_before = PeakResidentBytes();
  ASSERT_TRUE(OpenHosted("stream.html"));
  std::string result;
  // The deadline is 120 s rather than kDeadlineMs, because the script checks all 200 MiB byte by
  // byte. The expected text is the byte count followed by -1, meaning no byte differed.
  ASSERT_TRUE(client_->WaitForConsole("STREAMED ", &result, 120000));
  EXPECT_EQ(result, std::to_string(kSize) + " -1");
  // The shell never holds the body: its memory stays well below the body's size.
  long growth = std::max(PeakResidentBytes() - peak_before, ResidentBytes() - rss_before);
  EXPECT_LT(growth, 64l * 1024 * 1024) << "grew by " << growth;
}

TEST_F(FrameworkE2ETest, CancelledNavigationKeepsThePage) {
  // The predicate returns true for any URL containing "forbidden"; both attempts below use such
  // URLs.
  client_->cancel_navigation = [](const std::string& url) {
    return url.find("forbidden") != std::string::npos;
  };
  api_ = [](RefPtr<Request> request) -> RefPtr<ResourceHandler> {
    return new StaticHandler(200, "text/plain", HeaderMap(), "alive");
  };
  AddPage("keep.html", R"(<script>window.marker = 'kept';</script>
    <iframe name='sub' src='about:blank'></iframe>)");
  RefPtr<Browser> browser = OpenHosted("keep.html");
  ASSERT_TRUE(browser);
  ASSERT_TRUE(client_->WaitForLoad(std::string(kApp) + "keep.html", kDeadlineMs));
  // The attempts are one main-frame navigation and one navigation of the 'sub' iframe.
  const char* attempts[] = {"location.href = 'https://app.test/forbidden.html'",
                            "frames.sub.location.href = 'https://app.test/forbidden-sub.html'"};
  for (const char* attempt : attempts) {
    // The count is taken before each attempt, so the wait below ends only when this attempt has
    // reached the policy.
    size_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(client_->mutex);
      seen = client_->browse_urls.size();
    }
    browser->GetMainFrame()->ExecuteJavaScript(attempt, "", 0);
    // This waits only until the policy has been asked; the later checks show what the outcome was.
    ASSERT_TRUE(RunUntil(
        [&] {
          std::lock_guard<std::mutex> lock(client_->mutex);
          return client_->browse_urls.size() > seen;
        },
        kDeadlineMs));
  }
  // The old document still runs: it can still ask and report.
  browser->GetMainFrame()->ExecuteJavaScript(
      "fetch('check').then(r => r.text()).then(t => console.log('STATE ' + window.marker + ' ' + "
      "location.pathname + ' ' + t))",
      "", 0);
  std::string state;
  ASSERT_TRUE(client_->WaitForConsole("STATE ", &state, kDeadlineMs));
  EXPECT_EQ(state, "kept /keep.html alive");
  std::lock_guard<std::mutex> lock(client_->mutex);
  // No forbidden URL may have loaded in any frame or have reached the request handler.
  for (const std::string& u : client_->loaded_urls) EXPECT_EQ(u.find("forbidden"), std::string::npos) << u;
  for (const HandledRequest& r : client_->requests) EXPECT_EQ(r.url.find("forbidden"), std::string::npos);
}

TEST_F(FrameworkE2ETest, PopupRefusedOrAllowedByUrl) {
  // Any URL containing "refused" is turned away.
  client_->refuse_popup = [](const std::string& url) { return url.find("refused") != std::string::npos; };
  AddPage("opener.html", "<script>console.log('OPENER')</script>");
  AddPage("allowed-popup.html", "<script>console.log('POPUP LOADED')</script>");
  AddPage("refused-popup.html", "<script>console.log('REFUSED LOADED')</script>");
  RefPtr<Browser> opener = OpenHosted("opener.html");
  ASSERT_TRUE(opener);
  ASSERT_TRUE(client_->WaitForConsole("OPENER", nullptr, kDeadlineMs));
  opener->GetMainFrame()->ExecuteJavaScript("window.open('https://app.test/refused-popup.html')", "", 0);
  // The refused window.open must still reach the pop-up decision: one URL is recorded, and nothing
  // loads.
  ASSERT_TRUE(RunUntil(
      [&] {
        std::lock_guard<std::mutex> lock(client_->mutex);
        return client_->popup_urls.size() == 1;
      },
      kDeadlineMs));
  opener->GetMainFrame()->ExecuteJavaScript("window.open('https://app.test/allowed-popup.html')", "", 0);
  ASSERT_TRUE(client_->WaitForConsole("POPUP LOADED", nullptr, kDeadlineMs));
  // The allowed pop-up is the second URL the client was asked about.
  ASSERT_TRUE(RunUntil(
      [&] {
        std::lock_guard<std::mutex> lock(client_->mutex);
        return client_->popup_urls.size() == 2;
      },
      kDeadlineMs));
  std::lock_guard<std::mutex> lock(client_->mutex);
  // Refused pop-ups create no browser, so only two are recorded, and created[1] is the pop-up.
  ASSERT_EQ(client_->created.size(), 2u);  // the opener and the allowed pop-up
  EXPECT_TRUE(client_->created[1]->IsPopup());
  EXPECT_EQ(client_->created[1]->GetMainFrame()->GetURL(), "https://app.test/allowed-popup.html");
  // The refused page's script never ran, and its URL never reached the request handler.
  for (const ConsoleLine& line : client_->console) EXPECT_NE(line.message, "REFUSED LOADED");
  for (const HandledRequest& r : client_->requests) EXPECT_EQ(r.url.find("refused"), std::string::npos);
}

TEST_F(FrameworkE2ETest, PageBridgeRoundTripAndSynchronousRefusal) {
  RefPtr<BridgeApp> app = ChromiumEnvironment::Get().app();
  // Each "echo" message is answered with "echoAnswer", carrying its first string argument with "!"
  // appended; for example, 'hello' comes back as 'hello!'. The page receives that answer as the
  // detail of its 'echoed' event.
  client_->on_message = [](RefPtr<Browser> browser, RefPtr<ProcessMessage> message) {
    if (message->GetName() != "echo") return;
    RefPtr<ProcessMessage> answer = ProcessMessage::Create("echoAnswer");
    answer->GetArgumentList()->SetString(0, message->GetArgumentList()->GetString(0) + "!");
    browser->SendProcessMessage(PID_RENDERER, answer);
  };
  // The srcdoc child logs through parent.console. Its "undefined" shows that the bridge object is
  // not present in a sub-frame.
  AddPage("bridge.html", R"(<iframe name='child' srcdoc='<script>parent.console.log("CHILD " +
      typeof window.quorlShell)</script>'></iframe><script>
    const shell = window.quorlShell;
    const target = new EventTarget();
    shell.dispatchEvent = e => target.dispatchEvent(e);
    target.addEventListener('echoed', e => console.log('EVENT ' + e.detail));
    const hidden = Object.getOwnPropertyNames(window).filter(k => k.startsWith('__qsb')).length;
    console.log('PROPS ' + shell.version + ' ' + shell.bits + ' ' + hidden);
    let thrown = 'none';
    try { shell.echo(5); } catch (e) { thrown = e.message; }
    console.log('THROWN ' + thrown);
    console.log('RETURNED ' + shell.echo('hello'));
  </script>)");
  ASSERT_TRUE(OpenHosted("bridge.html"));
  const struct {
    const char* prefix;
    const char* expected;
  } cases[] = {
      {"PROPS ", "1.2.3.4 64 0"},
      {"THROWN ", "echo needs one non-empty string"},
      {"RETURNED ", "true"},
      {"EVENT ", "hello!"},
      {"CHILD ", "undefined"},
  };
  // Each line is waited for by its prefix. The expected texts are the bridge's version and bits,
  // no window property starting with __qsb, the refusal message for a non-string, true for a valid
  // call, the echoed event and the child's view of the bridge.
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(client_->WaitForConsole(c.prefix, &text, kDeadlineMs)) << c.prefix;
    EXPECT_EQ(text, c.expected) << c.prefix;
  }
  // The refused call still reached the handler (which logs it) with the refusal.
  EXPECT_TRUE(RunUntil([&] { return app->refused.load() >= 1; }, kDeadlineMs));
}

TEST_F(FrameworkE2ETest, SynthesizedInputArrivesInPage) {
  AddPage("input.html", R"(<body style='margin:0;height:100vh'>Input target<script>
    const mods = e => (e.altKey ? 'A' : '') + (e.ctrlKey ? 'C' : '') + (e.metaKey ? 'M' : '') + (e.shiftKey ? 'S' : '');
    addEventListener('keydown', e => console.log('KEY down ' + e.key + ' ' + e.code + ' ' + mods(e) + ' ' + e.isTrusted));
    addEventListener('keyup', e => console.log('KEY up ' + e.key + ' ' + e.code + ' ' + mods(e)));
    addEventListener('mousedown', e => console.log('MOUSE down ' + e.clientX + ',' + e.clientY + ' ' + e.button + ' ' + e.detail + ' ' + mods(e)));
    addEventListener('dblclick', e => console.log('MOUSE dblclick ' + e.clientX + ',' + e.clientY + ' ' + mods(e)));
    addEventListener('contextmenu', e => console.log('MOUSE context ' + e.clientX + ',' + e.clientY));
    // Chromium takes input once the page has painted content.
    addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(
        () => console.log('INPUT READY'))));
  </script></body>)");
  RefPtr<Browser> browser = OpenHosted("input.html");
  ASSERT_TRUE(browser);
  // The page logs INPUT READY two animation frames after load. Input sent before that may not
  // reach it.
  ASSERT_TRUE(client_->WaitForConsole("INPUT READY", nullptr, kDeadlineMs));
  RefPtr<BrowserHost> host = browser->GetHost();
  KeyEvent key;
  // A raw key-down with Windows key code 'A' and Shift+Alt. The page should see key "A", code
  // "KeyA", modifiers "AS" (in the order A, C, M, S) and isTrusted true.
  key.type = KEYEVENT_RAWKEYDOWN;
  key.windows_key_code = 'A';
  key.modifiers = EVENTFLAG_SHIFT_DOWN | EVENTFLAG_ALT_DOWN;
  host->SendKeyEvent(key);
  // The same struct is reused. Key code 0x0D with Control arrives as a keyup of Enter with
  // modifier "C".
  key.type = KEYEVENT_KEYUP;
  key.windows_key_code = 0x0D;
  key.modifiers = EVENTFLAG_CONTROL_DOWN;
  host->SendKeyEvent(key);
  MouseEvent mouse;
  mouse.x = 50;
  mouse.y = 60;
  mouse.modifiers = EVENTFLAG_CONTROL_DOWN;
  // A press and release with click count 1 and Control gives mousedown detail 1 with "C".
  host->SendMouseClickEvent(mouse, MBT_LEFT, false, 1);
  host->SendMouseClickEvent(mouse, MBT_LEFT, true, 1);
  mouse.modifiers = EVENTFLAG_COMMAND_DOWN;
  // Count 2 with the command flag gives detail 2 with "M" and also fires dblclick.
  host->SendMouseClickEvent(mouse, MBT_LEFT, false, 2);
  host->SendMouseClickEvent(mouse, MBT_LEFT, true, 2);
  mouse.x = 7;
  mouse.y = 9;
  mouse.modifiers = 0;
  // A right-button press alone gives button 2 with no modifiers, so the expected line ends in a
  // space.
  host->SendMouseClickEvent(mouse, MBT_RIGHT, false, 1);
  const char* expected[] = {
      "KEY down A KeyA AS true", "KEY up Enter Enter C", "MOUSE down 50,60 0 1 C",
      "MOUSE down 50,60 0 2 M",  "MOUSE dblclick 50,60 M", "MOUSE down 7,9 2 1 ",
  };
  // rfind(prefix, 0) == 0 is a starts-with test. "MOUSE context" and later "MOUSE up"-style lines
  // are not counted; only the six lines in expected are.
  ASSERT_TRUE(RunUntil(
      [&] {
        std::lock_guard<std::mutex> lock(client_->mutex);
        int n = 0;
        for (const ConsoleLine& line : client_->console)
          if (line.message.rfind("KEY", 0) == 0 || line.message.rfind("MOUSE down", 0) == 0 ||
              line.message.rfind("MOUSE dblclick", 0) == 0)
            ++n;
        return n >= 6;
      },
      kDeadlineMs));
  std::vector<std::string> got;
  {
    std::lock_guard<std::mutex> lock(client_->mutex);
    for (const ConsoleLine& line : client_->console)
      if (line.message.rfind("KEY", 0) == 0 || line.message.rfind("MOUSE down", 0) == 0 ||
          line.message.rfind("MOUSE dblclick", 0) == 0)
        got.push_back(line.message);
  }
  // Exactly six lines, in the order sent. Any extra key or mousedown line would shift every later
  // comparison.
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]);
}

TEST_F(FrameworkE2ETest, OffscreenCaptureHasTheRequestedSize) {
  // The client is set to windowless before the browser is created.
  client_->windowless = true;
  WindowInfo info;
  info.SetAsWindowless(0, false);
  RefPtr<Browser> browser =
      BrowserHost::CreateBrowserSync(info, client_, "about:blank", BrowserSettings());
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->GetHost()->IsWindowRenderingDisabled());
  const struct {
    int width, height;
  } sizes[] = {{320, 200}, {401, 37}};
  for (const auto& size : sizes) {
    {
      std::lock_guard<std::mutex> lock(client_->mutex);
      // The new view rectangle is stored under the lock before WasResized. Old paints and loads
      // are dropped so that the waits below see only this size's results.
      client_->view = Rect{0, 0, size.width, size.height};
      client_->paints.clear();
      client_->loaded_urls.clear();
    }
    browser->GetHost()->WasResized();
    browser->GetMainFrame()->LoadString(
        "<html style='background: rgb(255, 0, 0)'><body></body></html>", "https://thumb.test/");
    ASSERT_TRUE(client_->WaitForLoad("https://thumb.test/", kDeadlineMs));
    {
      std::lock_guard<std::mutex> lock(client_->mutex);
      // Paints from the load are dropped, so the paint checked below is one made after Invalidate
      // at the current size.
      client_->paints.clear();
    }
    browser->GetHost()->Invalidate(PET_VIEW);
    ASSERT_TRUE(RunUntil(
        [&] {
          std::lock_guard<std::mutex> lock(client_->mutex);
          return !client_->paints.empty();
        },
        kDeadlineMs));
    std::lock_guard<std::mutex> lock(client_->mutex);
    const RecordingClient::Paint& paint = client_->paints.back();
    EXPECT_EQ(paint.width, size.width);
    EXPECT_EQ(paint.height, size.height);
    // Four bytes per pixel: 320×200 gives 256,000 bytes and 401×37 gives 59,348. The odd 401×37
    // size catches rounding or stride mistakes.
    ASSERT_EQ(paint.pixels.size(), size_t(size.width) * size.height * 4);
    // Red in B, G, R, A order.
    EXPECT_EQ(paint.pixels[0], 0);
    EXPECT_EQ(paint.pixels[1], 0);
    EXPECT_EQ(paint.pixels[2], 255);
    EXPECT_EQ(paint.pixels[3], 255);
  }
  // Forces the close; the browser is not hosted in the fixture's window.
  browser->GetHost()->CloseBrowser(true);
}

TEST_F(FrameworkE2ETest, ZoomReachesTheCurrentAndLaterDocuments) {
  // The protocol has no browser zoom: the layer zooms the root element, now and
  // for every later document, and clicks still land where the page draws.
  AddPage("zoom.html", R"(<body style='margin:0'><div id=box style='width:100px;height:100px'>z</div><script>
    addEventListener('mousedown', e => console.log('HIT ' + (e.target.id || 'none')));
    addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(
        () => console.log('ZOOM ' + getComputedStyle(document.documentElement).zoom))));
  </script></body>)");
  RefPtr<Browser> browser = OpenHosted("zoom.html");
  ASSERT_TRUE(browser);
  std::string zoom;
  ASSERT_TRUE(client_->WaitForConsole("ZOOM ", &zoom, kDeadlineMs));
  EXPECT_EQ(zoom, "1");
  // log(1.5)/log(1.2) is about 2.224. Since 1.2 raised to that level is 1.5, the level stands for
  // 150 %, assuming each level is a factor of 1.2.
  const double level = std::log(1.5) / std::log(1.2);  // 150 %
  browser->GetHost()->SetZoomLevel(level);
  EXPECT_DOUBLE_EQ(browser->GetHost()->GetZoomLevel(), level);
  {
    std::lock_guard<std::mutex> lock(client_->mutex);
    // The console is cleared so that the next ZOOM line comes from the reloaded document, not the
    // first document's "1".
    client_->console.clear();
  }
  // The reloaded document shows that the zoom reaches later documents as well as the current one.
  browser->Reload();
  ASSERT_TRUE(client_->WaitForConsole("ZOOM ", &zoom, kDeadlineMs));
  EXPECT_EQ(zoom, "1.5");
  // The 100 px box now covers 150 view pixels.
  MouseEvent inside;
  // The point (140, 140) is outside the unzoomed 100 px box but inside the 150 px zoomed one. A
  // hit on "box" therefore shows that clicks use the zoomed layout.
  inside.x = 140;
  inside.y = 140;
  browser->GetHost()->SendMouseClickEvent(inside, MBT_LEFT, false, 1);
  std::string hit;
  ASSERT_TRUE(client_->WaitForConsole("HIT ", &hit, kDeadlineMs));
  EXPECT_EQ(hit, "box");
}

TEST_F(FrameworkE2ETest, NoTcpPortIsOpenedForControl) {
  AddPage("quiet.html", "<script>console.log('QUIET')</script>");
  ASSERT_TRUE(OpenHosted("quiet.html"));
  ASSERT_TRUE(client_->WaitForConsole("QUIET", nullptr, kDeadlineMs));
  // These are the inodes of all listening TCP sockets, compared below with the sockets owned by
  // Chromium's browser process group.
  std::vector<unsigned long> listening = ListeningTcpInodes();
  std::vector<unsigned long> chromium = SocketInodesOfGroup(ChromiumEnvironment::Get().browser_pid());
  ASSERT_FALSE(chromium.empty());  // it has sockets (its own IPC), just no listening TCP one
  // A Chromium socket that shows up in the listening list means a TCP control port is open.
  for (unsigned long inode : chromium)
    EXPECT_EQ(std::count(listening.begin(), listening.end(), inode), 0) << "listening socket " << inode;
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
