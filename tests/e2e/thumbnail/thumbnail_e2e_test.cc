// Thumbnails and window screenshots in real Chromium: a page of a windowed
// browser POSTs HTML to /api/thumbnail, which the real ThumbnailHandler answers
// with the real off-screen browser; the answers come back to the test through
// another intercepted request. The screenshot test captures the windowed
// browser's own X window.
//
// Needs an X display (the test command runs it under Xvfb) and Debian's
// Chromium. Each program run has a private HOME.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/cef_objects/offscreen_browser.h"
#include "shell/cef_objects/thumbnail_handler.h"
#include "shell/core/png_writer.h"
#include "shell/framework/backend.h"
#include "shell/framework/base64.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/chromium/chromium_backend.h"
#include "shell/framework/process.h"
#include "shell/framework/task.h"
#include "shell/framework/url.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/screen_capture.h"
#include "tests/support/png_reader.h"
#include "tests/support/scoped_temp_dir.h"

// Xlib's macros clash with other headers: last.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace quorl_authoring_tool_shell {
namespace {

using namespace std::chrono_literals;
using cef_objects::OffscreenBrowser;
using cef_objects::ThumbnailHandler;
using framework::RefPtr;
using test_support::DecodedPng;

// Expected pixel values, compared with what DecodedPng::Pixel returns; kRed, kGreen and kBlue are
// the opaque colours the test pages paint with rgb(...).
constexpr uint32_t kWhite = 0xffffffff;  // 0xRRGGBBAA
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kGreen = 0x00ff00ff;
constexpr uint32_t kBlue = 0x0000ffff;
// Default limit for PumpUntil, and so for RunInPage and the environment's start-up, and for the
// screenshot loop.
constexpr auto kDeadline = 60s;

// ---- The UI thread's loop ----

std::mutex g_pumpMutex;
// g_pumpWoken is set under g_pumpMutex, so a wakeup that arrives before PumpUntil starts waiting
// is still seen by the wait's predicate and is not lost.
std::condition_variable g_pumpWake;
bool g_pumpWoken = false;

// Called from browser callbacks (load end, console message, report) and registered as the
// framework's UI-task wakeup, so the pump stops sleeping as soon as something may have changed.
void WakePump() {
  std::lock_guard<std::mutex> lock(g_pumpMutex);
  g_pumpWoken = true;
  g_pumpWake.notify_all();
}

// Runs UI tasks until the condition holds; false at the deadline.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline) {
  // Each round runs the pending UI tasks first and then tests `done`, so a task that meets the
  // condition is seen before any sleep. The deadline is checked only after `done`, so a condition
  // met in the last round still returns true.
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int64_t next = -1;
    framework::RunPendingUiTasks(&next);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::unique_lock<std::mutex> lock(g_pumpMutex);
    // Sleeps until the next delayed task, but for at most 50 ms: next = 20 waits 20 ms, next = 200
    // waits 50 ms, and next = -1 (no delayed task) waits 50 ms.
    g_pumpWake.wait_for(lock, std::chrono::milliseconds(next >= 0 ? std::min<int64_t>(next, 50) : 50),
                        [] { return g_pumpWoken; });
    // Clears the flag so the next round sleeps again unless a new wakeup comes.
    g_pumpWoken = false;
  }
}

// ---- Handlers of the test's own requests ----

// Answers with a fixed body.
class FixedHandler : public framework::ResourceHandler {
 public:
  // Each request needs its own instance, because offset_ records how much of the body has already
  // been read.
  FixedHandler(int status, std::string mimeType, std::string body)
      : status_(status), mimeType_(std::move(mimeType)), body_(std::move(body)) {}
  bool ProcessRequest(RefPtr<framework::Request>, RefPtr<framework::Callback> callback) override {
    // Answers at once; the body is already in memory.
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(RefPtr<framework::Response> response, int64_t& length, std::string&) override {
    response->SetStatus(status_);
    response->SetMimeType(mimeType_);
    // The full length is announced up front, so the browser knows when the body ends.
    length = static_cast<int64_t>(body_.size());
  }
  bool ReadResponse(void* data, int bytesToRead, int& bytesRead, RefPtr<framework::Callback>) override {
    // Copies at most what is left: a 10-byte body read with bytesToRead 8 gives 8 bytes, then 2,
    // then 0. A read of 0 returns false, which ends the response; an empty body (the 204 answer)
    // ends on the first read.
    bytesRead = static_cast<int>(std::min<size_t>(bytesToRead, body_.size() - offset_));
    if (bytesRead <= 0) return false;
    std::memcpy(data, body_.data() + offset_, bytesRead);
    offset_ += bytesRead;
    return true;
  }
  void Cancel() override {}

 private:
  int status_;
  std::string mimeType_;
  std::string body_;
  size_t offset_ = 0;
};

// Accepts the request and never answers it (until the browser cancels it).
class NeverHandler : public framework::ResourceHandler {
 public:
  // Returns true but never calls the callback, so the request stays pending and the page that
  // asked for it never finishes loading.
  bool ProcessRequest(RefPtr<framework::Request>, RefPtr<framework::Callback>) override { return true; }
  void GetResponseHeaders(RefPtr<framework::Response>, int64_t& length, std::string&) override { length = 0; }
  bool ReadResponse(void*, int, int& bytesRead, RefPtr<framework::Callback>) override {
    bytesRead = 0;
    return false;
  }
  void Cancel() override {}
};

// What the page reported for one thumbnail request.
struct Report {
  // status stays 0 when the page's fetch threw; the page then reports "0", an empty encoding and
  // the error text.
  int status = 0;
  std::string contentEncoding;
  std::string body;
};

// The page's browser: serves the page, routes /api/thumbnail to the real
// handler and collects the page's reports.
class AppClient : public framework::Client,
                  public framework::RequestHandler,
                  public framework::LoadHandler,
                  public framework::DisplayHandler {
 public:
  // The off-screen browser and file manager are handed to every ThumbnailHandler this client
  // creates.
  AppClient(RefPtr<OffscreenBrowser> offscreen, RefPtr<file_io::FileIOManagerBase> fileIOManager)
      : offscreen_(std::move(offscreen)), fileIOManager_(std::move(fileIOManager)) {}

  RefPtr<framework::RequestHandler> GetRequestHandler() override { return this; }
  RefPtr<framework::LoadHandler> GetLoadHandler() override { return this; }
  RefPtr<framework::DisplayHandler> GetDisplayHandler() override { return this; }

  RefPtr<framework::ResourceHandler> GetResourceHandler(RefPtr<framework::Browser>, RefPtr<framework::Frame>,
                                                        RefPtr<framework::Request> request) override {
    framework::UrlParts url;
    // Requests to any other host get nullptr, which leaves them to the browser's own handling.
    if (!framework::ParseUrl(request->GetURL(), &url) || url.host != "quorl-shell") return nullptr;
    // A new handler for each request, so concurrent thumbnail requests do not share state.
    if (url.path == "/api/thumbnail") return new ThumbnailHandler(offscreen_, fileIOManager_);
    if (url.path == "/app.html") return new FixedHandler(200, "text/html", page_);
    if (url.path == "/report") {
      std::string body;
      // The report body may arrive as several POST elements; they are joined in order, and each
      // copy is trimmed to the byte count actually returned.
      if (RefPtr<framework::PostData> post = request->GetPostData()) {
        framework::PostData::ElementVector elements;
        post->GetElements(elements);
        for (const auto& element : elements) {
          std::string bytes(element->GetBytesCount(), '\0');
          bytes.resize(element->GetBytes(bytes.size(), bytes.data()));
          body += bytes;
        }
      }
      // "<id>\n<status>\n<content-encoding>\n<body>"
      Report report;
      // Splits off three lines: id, status and encoding; the rest is the body. Example:
      // "one\n200\nbase64\niVBO" gives parts {"one", "200", "base64"} and body "iVBO".
      std::vector<std::string> parts;
      size_t start = 0;
      for (int i = 0; i < 3; ++i) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        parts.push_back(body.substr(start, end - start));
        // Clamping keeps start within the text when a newline is missing. Missing parts become
        // empty, atoi("") gives status 0, and the body is empty.
        start = std::min(end + 1, body.size());
      }
      report.status = atoi(parts[1].c_str());
      report.contentEncoding = parts[2];
      report.body = body.substr(start);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reports are keyed by id; a second report with the same id replaces one that has not been
        // taken yet.
        reports_[parts[0]] = std::move(report);
      }
      // Wakes the pump so RunInPage sees the report without waiting out its sleep.
      WakePump();
      // The page's report fetch gets an empty 204 answer.
      return new FixedHandler(204, "text/plain", "");
    }
    // Any other path on this host is answered 404.
    return new FixedHandler(404, "text/plain", "");
  }

  void OnLoadEnd(RefPtr<framework::Browser>, RefPtr<framework::Frame> frame, int) override {
    // Only main-frame loads are counted; loads_ is atomic because it is written from browser
    // callbacks.
    if (frame && frame->IsMain()) ++loads_;
    WakePump();
  }
  bool OnConsoleMessage(RefPtr<framework::Browser>, const std::string& message, const std::string&, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Console lines are recorded so the environment can wait for "app ready", which kAppPage logs
    // once its script has run.
    console_.push_back(message);
    WakePump();
    return false;
  }

  void SetPage(const std::string& html) { page_ = html; }
  int loads() const { return loads_; }
  bool HasConsole(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(console_.begin(), console_.end(), text) != console_.end();
  }
  // Removes the report it returns, so each report is consumed once.
  bool TakeReport(const std::string& id, Report* report) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = reports_.find(id);
    if (it == reports_.end()) return false;
    *report = std::move(it->second);
    reports_.erase(it);
    return true;
  }

 private:
  RefPtr<OffscreenBrowser> offscreen_;
  RefPtr<file_io::FileIOManagerBase> fileIOManager_;
  std::string page_;
  std::atomic<int> loads_{0};
  // mutex_ guards reports_ and console_; both are filled from browser callbacks and read from the
  // test thread.
  std::mutex mutex_;
  std::map<std::string, Report> reports_;
  std::vector<std::string> console_;
};

// The page: thumb(id, query, html) POSTs the HTML and reports the answer.
constexpr char kAppPage[] = R"(<!DOCTYPE html><html><body><script>
async function thumb(id, query, html) {
  let report;
  try {
    const answer = await fetch('/api/thumbnail?' + query, {method: 'POST', body: html, cache: 'no-store'});
    report = answer.status + '\n' + (answer.headers.get('Content-Encoding') || '') + '\n' + await answer.text();
  } catch (error) {
    report = '0\n\n' + error;
  }
  await fetch('/report', {method: 'POST', body: id + '\n' + report});
}
console.log('app ready');
</script></body></html>)";

// A page with a white background, a red box at (10, 20) of 50 x 40 and a blue
// 30 x 30 box in the bottom-right corner of the view.
constexpr char kBoxesPage[] =
    "<!DOCTYPE html><html><body style='margin:0;background:#fff'>"
    "<div style='position:absolute;left:10px;top:20px;width:50px;height:40px;background:rgb(255,0,0)'></div>"
    "<div style='position:fixed;right:0;bottom:0;width:30px;height:30px;background:rgb(0,0,255)'></div>"
    "</body></html>";

// One X display connection, the Chromium backend, the file manager, the
// off-screen browser and the page's browser, for the whole program.
class Environment {
 public:
  // Built on the first call and shared by every test. It is never deleted, so no browser teardown
  // runs at exit.
  static Environment& Get() {
    static Environment* environment = new Environment();
    return *environment;
  }

  bool ready() const { return ready_; }
  const std::string& problem() const { return problem_; }
  RefPtr<AppClient> app() { return app_; }
  RefPtr<framework::Browser> appBrowser() { return appBrowser_; }
  Display* display() { return display_; }
  // Registers a body that the off-screen browser serves for this exact URL; a later call for the
  // same URL replaces the earlier one.
  void ServeAsset(const std::string& url, const std::string& mimeType, const std::string& body) {
    std::lock_guard<std::mutex> lock(assetsMutex_);
    assets_[url] = {mimeType, body};
  }
  // Returns a copy of the URLs served so far, in the order they were requested.
  std::vector<std::string> AssetRequests() {
    std::lock_guard<std::mutex> lock(assetsMutex_);
    return assetRequests_;
  }

 private:
  // Each step that fails sets problem_ and returns, leaving ready_ false, so every test skips with
  // that message.
  Environment() {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
      problem_ = "needs an X display (scripts/test.sh provides one)";
      return;
    }
    // mkdtemp replaces the trailing XXXXXX in place, which is why home_'s own buffer is passed;
    // home_ then holds the created folder's name.
    home_ = (std::filesystem::temp_directory_path() / "quorl-thumbnail-e2e-XXXXXX").string();
    if (!mkdtemp(home_.data())) {
      problem_ = "no private home";
      return;
    }
    // HOME and the XDG folders point into the private home before the framework starts, so its
    // profile and caches are written there.
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      problem_ = "cannot open the X display";
      return;
    }
    // The backend and the wakeup are installed before Initialize, so tasks posted during start-up
    // already wake the pump.
    framework::SetBackend(&framework::chromium::ChromiumBackendInstance());
    framework::SetUiTaskWakeup([] { WakePump(); });
    framework::Settings settings;
    // On failure CheckRuntime writes its own explanation into problem_.
    if (!framework::CheckRuntime(settings, &problem_)) return;
    if (!framework::Initialize(framework::MainArgs(), settings, nullptr)) {
      problem_ = "framework initialisation failed";
      return;
    }
    // Every resource the off-screen browser requests goes through Asset.
    offscreen_ = new OffscreenBrowser([this](RefPtr<framework::Request> request) { return Asset(request); });
    if (!offscreen_->Create()) {
      problem_ = "no off-screen browser";
      return;
    }
    app_ = new AppClient(offscreen_, RefPtr<file_io::FileIOManagerBase>(new FileIOManager()));
    app_->SetPage(kAppPage);
    // The 640 x 480 host window is mapped and synced so that it exists on the X server before the
    // browser is created as its child.
    host_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display_, host_);
    XSync(display_, False);
    framework::WindowInfo windowInfo;
    windowInfo.SetAsChild(host_, framework::Rect{0, 0, 640, 480});
    appBrowser_ = framework::BrowserHost::CreateBrowserSync(windowInfo, app_, "https://quorl-shell/app.html",
                                                            framework::BrowserSettings());
    // The browser counts as ready only after the page has logged "app ready", which means thumb()
    // is defined.
    if (!appBrowser_ || !PumpUntil([this] { return app_->HasConsole("app ready"); })) {
      problem_ = "the page's browser did not show its page";
      return;
    }
    ready_ = true;
  }

  RefPtr<framework::ResourceHandler> Asset(const RefPtr<framework::Request>& request) {
    // never.png is checked before the map, so it never gets an answer, whatever has been served.
    if (request->GetURL() == "https://assets.test/never.png") return new NeverHandler();
    std::lock_guard<std::mutex> lock(assetsMutex_);
    auto it = assets_.find(request->GetURL());
    // URLs that were never served get nullptr and are not recorded.
    if (it == assets_.end()) return nullptr;
    assetRequests_.push_back(request->GetURL());
    return new FixedHandler(200, it->second.first, it->second.second);
  }

  bool ready_ = false;
  std::string problem_;
  std::string home_;
  Display* display_ = nullptr;
  unsigned long host_ = 0;
  RefPtr<OffscreenBrowser> offscreen_;
  RefPtr<AppClient> app_;
  RefPtr<framework::Browser> appBrowser_;
  std::mutex assetsMutex_;
  std::map<std::string, std::pair<std::string, std::string>> assets_;
  std::vector<std::string> assetRequests_;
};

// Wraps text in single quotes, escaping quotes and backslashes and writing newlines as \n: the
// text it's<newline>ok becomes 'it\'s\nok'. No other character is changed.
std::string JsString(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return quoted + "'";
}

class ThumbnailE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Environment& environment = Environment::Get();
    // Without a working environment every test is skipped and reports why.
    if (!environment.ready()) GTEST_SKIP() << environment.problem();
    app_ = environment.app();
  }

  struct Job {
    std::string id;
    std::string query;
    std::string html;
  };

  // Starts the jobs at once in the page and collects their reports.
  std::map<std::string, Report> RunInPage(const std::vector<Job>& jobs) {
    // All the thumb() calls go into one script; each is async, so their requests are in flight
    // together.
    std::string script;
    for (const Job& job : jobs) script += "thumb(" + JsString(job.id) + "," + JsString(job.query) + "," + JsString(job.html) + ");";
    Environment::Get().appBrowser()->GetMainFrame()->ExecuteJavaScript(script, "https://quorl-shell/test.js", 1);
    std::map<std::string, Report> reports;
    // The count check stops an id that already has a report from being looked up again.
    PumpUntil([&] {
      for (const Job& job : jobs) {
        Report report;
        if (!reports.count(job.id) && app_->TakeReport(job.id, &report)) reports[job.id] = std::move(report);
      }
      return reports.size() == jobs.size();
    });
    // On timeout the reports that did arrive are still returned, so the caller's checks show which
    // were missing.
    EXPECT_EQ(reports.size(), jobs.size()) << "not every request was answered in time";
    return reports;
  }

  // Waits long enough for a loaded machine; a wait is a deadline, not a delay.
  static constexpr char kPatient[] = "&page-load-wait=15000&page-capture-wait=15000";

  Report RunOne(const std::string& query, const std::string& html) {
    std::map<std::string, Report> reports = RunInPage({{"one", query, html}});
    // A missing report default-constructs one with status 0 here, so Picture's expectations fail.
    return reports["one"];
  }

  // The PNG of a successful answer.
  static DecodedPng Picture(const Report& report) {
    // Uses EXPECT rather than ASSERT, so on failure it returns an empty picture, and the callers'
    // ASSERT_EQ on the width stops the test.
    DecodedPng png;
    EXPECT_EQ(report.status, 200);
    EXPECT_EQ(report.contentEncoding, "base64");
    std::string bytes, error;
    EXPECT_TRUE(framework::Base64Decode(report.body, &bytes)) << report.body.substr(0, 200);
    EXPECT_TRUE(test_support::DecodePng(bytes, &png, &error)) << error;
    return png;
  }

  RefPtr<AppClient> app_;
};

TEST_F(ThumbnailE2eTest, PostedPageComesBackAtTheRequestedSize) {
  // Pixel checks for 320 x 200: (5, 5) lies in the white background; (35, 40) is inside the red
  // box (x 10..59, y 20..59); (305, 185) is inside the blue 30 x 30 corner (x 290..319, y
  // 170..199); (280, 185) lies just left of it and is white.
  for (auto [width, height] : {std::pair{320, 200}, std::pair{1600, 900}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Report report = RunOne("width=" + std::to_string(width) + "&height=" + std::to_string(height) + kPatient, kBoxesPage);
    DecodedPng png = Picture(report);
    ASSERT_EQ(png.width, width);
    ASSERT_EQ(png.height, height);
    EXPECT_EQ(png.Pixel(5, 5), kWhite);
    EXPECT_EQ(png.Pixel(35, 40), kRed);
    EXPECT_EQ(png.Pixel(width - 15, height - 15), kBlue);
    EXPECT_EQ(png.Pixel(width - 40, height - 15), kWhite);
  }
}

TEST_F(ThumbnailE2eTest, RelativeReferencesResolveAgainstTheUrlParameter) {
  // 8 x 8 BGRA pixels with all bytes zero except green and alpha, giving an opaque green image.
  std::vector<uint8_t> greenPixels(8 * 8 * 4);
  for (size_t i = 0; i < greenPixels.size(); i += 4) {
    greenPixels[i + 1] = 0xff;  // B G R A
    greenPixels[i + 3] = 0xff;
  }
  std::string greenPng;
  ASSERT_EQ(core::WritePngToString(greenPixels.data(), 8, 8, 32, core::PixelLayout::kBgra, &greenPng),
            core::PngWriteStatus::kOk);
  // The page refers to style.css and img/green.png relatively; they can only be found by resolving
  // them against the url parameter below.
  Environment::Get().ServeAsset("https://assets.test/site/pages/img/green.png", "image/png", greenPng);
  Environment::Get().ServeAsset("https://assets.test/site/pages/style.css", "text/css",
                                "body{margin:0;background:rgb(0,0,255)}");
  const std::string html =
      "<!DOCTYPE html><html><head><link rel=stylesheet href='style.css'></head><body>"
      "<img src='img/green.png' style='position:absolute;left:0;top:0;width:100px;height:100px'>"
      "</body></html>";

  Report report = RunOne(std::string("width=320&height=200&url=https://assets.test/site/pages/") + kPatient, html);
  DecodedPng png = Picture(report);
  ASSERT_EQ(png.width, 320);
  // (50, 50) lies inside the 100 x 100 image. (200, 150) lies outside it and is blue only if the
  // stylesheet loaded.
  EXPECT_EQ(png.Pixel(50, 50), kGreen);
  EXPECT_EQ(png.Pixel(200, 150), kBlue);
  // The served-request log confirms that both relative references were fetched from the asset
  // host.
  std::vector<std::string> requests = Environment::Get().AssetRequests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "https://assets.test/site/pages/img/green.png"),
            requests.end());
  EXPECT_NE(std::find(requests.begin(), requests.end(), "https://assets.test/site/pages/style.css"), requests.end());
}

TEST_F(ThumbnailE2eTest, PageThatFailsToLoadAnswers500AndTheNextCaptureWorks) {
  // The page's image never arrives, so the page never finishes loading.
  const std::string html =
      "<!DOCTYPE html><html><body><img src='https://assets.test/never.png'></body></html>";
  // A 500 ms load limit against an image that never arrives makes the page time out, which gives
  // status 500 with an empty body.
  Report failed = RunOne("width=320&height=200&page-load-wait=500", html);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "");

  // A normal capture straight afterwards shows that the off-screen browser still works after the
  // failure.
  DecodedPng png = Picture(RunOne(std::string("width=320&height=200") + kPatient, kBoxesPage));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.Pixel(35, 40), kRed);
}

TEST_F(ThumbnailE2eTest, ConcurrentRequestsAreEachAnsweredCorrectly) {
  auto page = [](const char* colour) {
    return std::string("<!DOCTYPE html><html><body style='margin:0;background:") + colour + "'></body></html>";
  };
  // Three sizes and colours in one script; each answer is looked up by its id.
  std::map<std::string, Report> reports = RunInPage({
      {"red", std::string("width=320&height=200") + kPatient, page("rgb(255,0,0)")},
      {"green", std::string("width=640&height=360") + kPatient, page("rgb(0,255,0)")},
      {"blue", std::string("width=1600&height=900") + kPatient, page("rgb(0,0,255)")},
  });
  struct Expected {
    const char* id;
    int width;
    int height;
    uint32_t colour;
  } expected[] = {{"red", 320, 200, kRed}, {"green", 640, 360, kGreen}, {"blue", 1600, 900, kBlue}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    DecodedPng png = Picture(reports[e.id]);
    ASSERT_EQ(png.width, e.width);
    ASSERT_EQ(png.height, e.height);
    // Opposite corners in the job's own colour show that each answer has its own size and page.
    EXPECT_EQ(png.Pixel(0, 0), e.colour);
    EXPECT_EQ(png.Pixel(e.width - 1, e.height - 1), e.colour);
  }
}

TEST_F(ThumbnailE2eTest, ScreenshotOfTheBrowserWindowShowsThePage) {
  RefPtr<framework::Browser> browser = Environment::Get().appBrowser();
  Display* display = Environment::Get().display();
  // The browser's native X window; its attributes, read here, give the size the screenshot must
  // have.
  const unsigned long window = browser->GetHost()->GetWindowHandle();
  ASSERT_NE(window, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  int damageEvent = 0, damageError = 0;
  // damageEvent is the extension's event base; damage notifications arrive as damageEvent +
  // XDamageNotify.
  ASSERT_TRUE(XDamageQueryExtension(display, &damageEvent, &damageError));
  // Told whenever the browser draws into its window.
  Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);

  // The page turns red with a blue corner.
  browser->GetMainFrame()->ExecuteJavaScript(
      "document.body.style.cssText='margin:0;background:rgb(255,0,0)';"
      "const corner=document.createElement('div');"
      "corner.style.cssText='position:fixed;left:0;top:0;width:20px;height:20px;background:rgb(0,0,255)';"
      "document.body.appendChild(corner);",
      "https://quorl-shell/test.js", 1);

  test_support::ScopedTempDir folder;
  const std::string path = folder.Child("window.png");
  RefPtr<ScreenCapture> capture(new ScreenCapture());
  ASSERT_TRUE(capture->Initialize());
  // The screen shows the change once the browser has drawn it: capture after
  // each drawing until the picture shows it.
  DecodedPng png;
  // The width check comes first, so no pixels are read from an empty or tiny picture. (5, 5) lies
  // in the 20 x 20 blue corner; the centre and (width - 2, height - 2) must be red.
  auto showsThePage = [&png] {
    return png.width > 20 && png.Pixel(5, 5) == kBlue && png.Pixel(png.width / 2, png.height / 2) == kRed &&
           png.Pixel(png.width - 2, png.height - 2) == kRed;
  };
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    // Clears the damage gathered so far. With XDamageReportNonEmpty, a notification comes only
    // when the damage goes from empty to non-empty, so clearing before each capture makes a later
    // drawing notify again.
    XDamageSubtract(display, damage, 0, 0);
    XSync(display, False);
    ASSERT_TRUE(capture->TakeScreenshot(window, path));
    std::string error;
    ASSERT_TRUE(test_support::DecodePng(test_support::ReadFile(path), &png, &error)) << error;
    shown = showsThePage();
    // Waits for the browser's next drawing.
    bool drawn = false;
    // Reads every queued event, looking for a damage notification; when there is none, it waits on
    // the connection's socket for the time that remains.
    while (!shown && !drawn) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent + XDamageNotify) drawn = true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (drawn || left.count() <= 0) break;
      pollfd descriptor = {ConnectionNumber(display), POLLIN, 0};
      // poll returns when X data arrives or the time runs out; the loop then reads the data or
      // stops.
      poll(&descriptor, 1, static_cast<int>(left.count()));
    }
  }
  // Released after the loop, whether or not the page was shown.
  capture->Shutdown();
  XDamageDestroy(display, damage);

  EXPECT_TRUE(shown) << "the screenshot never showed the page";
  // The screenshot must cover the whole window, at the size read before the page changed.
  EXPECT_EQ(png.width, attributes.width);
  EXPECT_EQ(png.height, attributes.height);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
