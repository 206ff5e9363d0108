// The off-screen capture on the framework's test double: the double plays the
// page (load callbacks and painted frames on the UI thread, answering the
// browser's LoadString, LoadURL and Invalidate), the capture runs on the FILE
// thread as it does for a thumbnail request.
#include "shell/cef_objects/offscreen_browser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/framework/base64.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/png_reader.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework::RefPtr;
using framework_double::DoubleBrowser;
using framework_double::FrameworkDouble;
using framework_double::RecordedCall;
using test_support::DecodedPng;
using test_support::LogCapture;

constexpr uint32_t kRed = 0xff0000ff;    // 0xRRGGBBAA
constexpr uint32_t kGreen = 0x00ff00ff;
constexpr uint32_t kBlue = 0x0000ffff;
constexpr uint32_t kOrange = 0xff8000ff;
constexpr char kLoaded[] = "Off-screen browser page loaded with http status code 200";
constexpr char kLoadFailed[] = "Failed to load page for image capture";
constexpr char kBaseUrl[] = "https://static.example/";

// The page as the framework would show it. Documents are named by their HTML
// text: "fail" fails to load, "hang" never finishes loading; any other
// document paints in the colour its text names (see ColourOf).
class PageSimulator {
 public:
  PageSimulator(FrameworkDouble* framework, OffscreenBrowser* offscreen)
      : framework_(framework), offscreen_(offscreen) {
    framework_->calls().SetHook([this](const RecordedCall& call) { OnCall(call); });
  }
  ~PageSimulator() { framework_->calls().SetHook(nullptr); }

  // Invalidate gets no paint (a browser that stopped painting).
  void SetPaintOnRequest(bool paint) { paintOnRequest_ = paint; }
  // Invalidate is first answered with a frame of this stale size.
  void SetStaleFrameBeforeCapture(int width, int height) {
    staleWidth_ = width;
    staleHeight_ = height;
  }

  static uint32_t ColourOf(const std::string& html) {
    if (html.find("green") != std::string::npos) return kGreen;
    if (html.find("blue") != std::string::npos) return kBlue;
    return kRed;
  }

 private:
  void OnCall(const RecordedCall& call) {
    RefPtr<DoubleBrowser> browser = framework_->browser(call.browser_id);
    if (!browser) return;
    if (call.what == "LoadString" || call.what == "LoadURL") {
      const std::string document = call.text;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        colour_ = ColourOf(document);
      }
      if (document == "hang") return;
      PostUi([this, browser, document] {
        RefPtr<framework::Frame> frame = browser->main_frame();
        if (document == "fail") {
          offscreen_->OnLoadError(browser, frame, framework::ERR_NAME_NOT_RESOLVED,
                                  "net::ERR_NAME_NOT_RESOLVED", kBaseUrl);
          return;
        }
        offscreen_->OnLoadStart(browser, frame);
        // The page paints while it loads, in orange: these frames come
        // before any capture is asked for and must never be the capture.
        Paint(browser, kOrange, 0, 0);
        offscreen_->OnLoadEnd(browser, frame, 200);
      });
    } else if (call.what == "Invalidate" && paintOnRequest_) {
      uint32_t colour;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        colour = colour_;
      }
      PostUi([this, browser, colour] {
        if (staleWidth_ > 0) Paint(browser, kOrange, staleWidth_, staleHeight_);
        Paint(browser, colour, 0, 0);
      });
    }
  }

  // A BGRA frame of the given size (0: the view's current size).
  void Paint(const RefPtr<DoubleBrowser>& browser, uint32_t rgba, int width, int height) {
    framework::Rect view;
    offscreen_->GetViewRect(browser, view);
    if (width == 0) {
      width = view.width;
      height = view.height;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = static_cast<uint8_t>(rgba >> 8);
      pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
      pixels[i + 2] = static_cast<uint8_t>(rgba >> 24);
      pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    offscreen_->OnPaint(browser, framework::PET_VIEW, {framework::Rect{0, 0, width, height}}, pixels.data(), width,
                        height);
  }

  void PostUi(std::function<void()> task) { framework::PostTask(framework::TID_UI, std::move(task)); }

  FrameworkDouble* framework_;
  OffscreenBrowser* offscreen_;
  std::atomic<bool> paintOnRequest_{true};
  std::atomic<int> staleWidth_{0};
  std::atomic<int> staleHeight_{0};
  std::mutex mutex_;
  uint32_t colour_ = kRed;
};

struct CaptureParams {
  std::string html = "<p>red</p>";
  std::string baseUrl = kBaseUrl;
  int width = 320;
  int height = 200;
  int pageLoadWait = 5000;
  int prePaintCount = 0;
  int prePaintWait = 50;
  int pageCaptureWait = 5000;
  bool wantPng = true;
  bool wantBase64 = true;
};

struct CaptureOutcome {
  bool finished = false;
  bool result = false;
  std::string png;
  std::string base64;
};

class OffscreenBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    offscreen_ = new OffscreenBrowser();
    ASSERT_TRUE(offscreen_->Create());
    page_ = std::make_unique<PageSimulator>(&framework_, offscreen_.get());
    framework_.calls().Clear();
  }
  void TearDown() override { page_.reset(); }

  // Runs CaptureImage on the FILE thread while this (UI) thread delivers the
  // page's callbacks.
  CaptureOutcome Capture(const CaptureParams& p) {
    auto outcome = std::make_shared<CaptureOutcome>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    RefPtr<OffscreenBrowser> offscreen = offscreen_;
    FrameworkDouble* framework = &framework_;
    framework::PostTask(framework::TID_FILE, [=] {
      outcome->result = offscreen->CaptureImage(p.html, p.baseUrl, p.width, p.height, p.pageLoadWait,
                                                p.prePaintCount, p.prePaintWait, p.pageCaptureWait,
                                                p.wantPng ? &outcome->png : nullptr,
                                                p.wantBase64 ? &outcome->base64 : nullptr);
      *done = true;
      framework->Notify();
    });
    outcome->finished = framework_.PumpUiUntil([done] { return done->load(); }, std::chrono::seconds(30));
    return *outcome;
  }

  std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const RecordedCall& call : framework_.calls().Calls()) names.push_back(call.what);
    return names;
  }

  static void ExpectPicture(const std::string& png, int width, int height, uint32_t colour) {
    DecodedPng decoded;
    std::string error;
    ASSERT_TRUE(test_support::DecodePng(png, &decoded, &error)) << error;
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_TRUE(decoded.hasAlpha);
    EXPECT_EQ(decoded.Pixel(0, 0), colour);
    EXPECT_EQ(decoded.Pixel(width - 1, height - 1), colour);
  }

  FrameworkDouble framework_;
  RefPtr<OffscreenBrowser> offscreen_;
  std::unique_ptr<PageSimulator> page_;
};

TEST_F(OffscreenBrowserTest, CapturesTheNextPaintAfterLoadingAndReturnsToBlank) {
  LogCapture log;
  CaptureParams p;
  p.html = "<p style='color:green'>green</p>";
  CaptureOutcome out = Capture(p);
  ASSERT_TRUE(out.finished);
  ASSERT_TRUE(out.result);
  // Green was painted on request; the orange frames painted while loading
  // were not taken. The PNG is RGBA: the BGRA frame's channels are swapped.
  ExpectPicture(out.png, 320, 200, kGreen);
  EXPECT_EQ(out.base64, framework::Base64Encode(out.png));

  std::vector<RecordedCall> calls = framework_.calls().Calls();
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"WasResized", "LoadString", "Invalidate", "LoadURL"}));
  EXPECT_EQ(calls[1].text, p.html);
  EXPECT_EQ(calls[1].text2, kBaseUrl);
  EXPECT_EQ(calls[3].text, "about:blank");
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{kLoaded, kLoaded}));

  // The same size again: no resize. Only the Base64 text asked for.
  framework_.calls().Clear();
  p.html = "blue";
  p.wantPng = false;
  out = Capture(p);
  ASSERT_TRUE(out.result);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"LoadString", "Invalidate", "LoadURL"}));
  std::string png;
  ASSERT_TRUE(framework::Base64Decode(out.base64, &png));
  ExpectPicture(png, 320, 200, kBlue);
}

TEST_F(OffscreenBrowserTest, SizesFromSmallestToLargest) {
  for (auto [width, height] : {std::pair{3, 3}, std::pair{1600, 900}, std::pair{3, 900}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    CaptureParams p;
    p.width = width;
    p.height = height;
    p.wantBase64 = false;
    CaptureOutcome out = Capture(p);
    ASSERT_TRUE(out.result);
    ExpectPicture(out.png, width, height, kRed);
  }
}

TEST_F(OffscreenBrowserTest, FrameOfTheOldSizeIsNotTheCapture) {
  page_->SetStaleFrameBeforeCapture(kInitialViewSize, kInitialViewSize);
  CaptureOutcome out = Capture(CaptureParams());
  ASSERT_TRUE(out.result);
  ExpectPicture(out.png, 320, 200, kRed);
}

TEST_F(OffscreenBrowserTest, LoadFailureFailsAndTheNextCaptureWorks) {
  {
    LogCapture log;
    CaptureParams p;
    p.html = "fail";
    CaptureOutcome out = Capture(p);
    ASSERT_TRUE(out.finished);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.png, "");
    EXPECT_EQ(out.base64, "");
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"WasResized", "LoadString", "LoadURL"}));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Off-screen browser failed to load html content. ErrorCode: -105"
                                        "Error text: net::ERR_NAME_NOT_RESOLVED",
                                        kLoadFailed, kLoaded}));
  }
  CaptureOutcome out = Capture(CaptureParams());
  ASSERT_TRUE(out.result);
  ExpectPicture(out.png, 320, 200, kRed);
}

TEST_F(OffscreenBrowserTest, LoadThatNeverEndsTimesOut) {
  LogCapture log;
  CaptureParams p;
  p.html = "hang";
  p.pageLoadWait = 200;
  CaptureOutcome out = Capture(p);
  ASSERT_TRUE(out.finished);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"WasResized", "LoadString", "LoadURL"}));
  EXPECT_EQ(framework_.calls().Calls().back().text, "about:blank");
  // The wait and the capture both report it; the blank page's own load
  // follows (not checked: it has the same short wait).
  std::vector<std::string> messages = log.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], kLoadFailed);
  EXPECT_EQ(messages[1], kLoadFailed);
}

TEST_F(OffscreenBrowserTest, NoPaintOnRequestTimesOut) {
  page_->SetPaintOnRequest(false);
  LogCapture log;
  CaptureParams p;
  p.pageCaptureWait = 100;
  CaptureOutcome out = Capture(p);
  ASSERT_TRUE(out.finished);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"WasResized", "LoadString", "Invalidate", "LoadURL"}));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{kLoaded, "Timed out waiting for OnPaint while capturing", kLoaded}));

  // The browser paints again: the next capture works.
  page_->SetPaintOnRequest(true);
  p.pageCaptureWait = 5000;
  p.html = "green";
  out = Capture(p);
  ASSERT_TRUE(out.result);
  ExpectPicture(out.png, 320, 200, kGreen);
}

TEST_F(OffscreenBrowserTest, RefusesInvalidParametersBeforeLoading) {
  struct Case {
    const char* name;
    void (*change)(CaptureParams*);
  } cases[] = {
      {"empty html", [](CaptureParams* p) { p->html.clear(); }},
      {"empty base URL", [](CaptureParams* p) { p->baseUrl.clear(); }},
      {"width 2", [](CaptureParams* p) { p->width = 2; }},
      {"width 1601", [](CaptureParams* p) { p->width = 1601; }},
      {"height 2", [](CaptureParams* p) { p->height = 2; }},
      {"height 901", [](CaptureParams* p) { p->height = 901; }},
      {"page-load wait 0", [](CaptureParams* p) { p->pageLoadWait = 0; }},
      {"pre-paint count -1", [](CaptureParams* p) { p->prePaintCount = -1; }},
      {"pre-paint wait 0", [](CaptureParams* p) { p->prePaintWait = 0; }},
      {"capture wait 0", [](CaptureParams* p) { p->pageCaptureWait = 0; }},
      {"no output", [](CaptureParams* p) { p->wantPng = p->wantBase64 = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    CaptureParams p;
    c.change(&p);
    CaptureOutcome out = Capture(p);
    ASSERT_TRUE(out.finished);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid parameters for CaptureImage call"}));
  }
  EXPECT_EQ(framework_.calls().Count(), 0u);
}

TEST_F(OffscreenBrowserTest, ConcurrentCapturesRunOneAfterTheOther) {
  // One capture on the FILE thread, another on a thread of its own.
  auto second = std::make_shared<CaptureOutcome>();
  auto secondDone = std::make_shared<std::atomic<bool>>(false);
  RefPtr<OffscreenBrowser> offscreen = offscreen_;
  FrameworkDouble* framework = &framework_;
  std::thread other([=] {
    second->result =
        offscreen->CaptureImage("green", kBaseUrl, 320, 200, 5000, 0, 50, 5000, &second->png, nullptr);
    *secondDone = true;
    framework->Notify();
  });
  CaptureOutcome first = Capture(CaptureParams());
  bool finished = framework_.PumpUiUntil([secondDone] { return secondDone->load(); }, std::chrono::seconds(30));
  other.join();
  ASSERT_TRUE(finished);
  ASSERT_TRUE(first.result);
  ASSERT_TRUE(second->result);
  ExpectPicture(first.png, 320, 200, kRed);
  ExpectPicture(second->png, 320, 200, kGreen);

  // Each capture's load, paint request and blank page stay together.
  std::vector<std::string> names = CallNames();
  names.erase(std::remove(names.begin(), names.end(), "WasResized"), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LoadString", "Invalidate", "LoadURL", "LoadString", "Invalidate",
                                             "LoadURL"}));
}

TEST_F(OffscreenBrowserTest, CreateOnceCloseAndCaptureWithoutBrowser) {
  LogCapture log;
  EXPECT_FALSE(offscreen_->Create());
  offscreen_->Close();
  offscreen_->Close();
  std::vector<RecordedCall> closes = framework_.calls().Calls("CloseBrowser");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_TRUE(closes[0].flag);  // forced
  EXPECT_EQ(Capture(CaptureParams()).result, false);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Off-screen browser closed",
                                                      "Off-screen browser not created before CaptureImage call"}));
}

TEST(OffscreenBrowserCreateTest, CreatesAWindowlessBrowserShowingBlank) {
  FrameworkDouble framework;
  LogCapture log;
  RefPtr<OffscreenBrowser> offscreen(new OffscreenBrowser());
  ASSERT_TRUE(offscreen->Create());
  std::vector<RecordedCall> creations = framework.calls().Calls("CreateBrowser");
  ASSERT_EQ(creations.size(), 1u);
  EXPECT_EQ(creations[0].text, "about:blank");
  RefPtr<DoubleBrowser> browser = framework.browser(creations[0].browser_id);
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->window_info().windowless_rendering_enabled);
  EXPECT_FALSE(browser->window_info().transparent_painting_enabled);
  framework::Rect view;
  EXPECT_TRUE(offscreen->GetViewRect(browser, view));
  EXPECT_EQ(view, (framework::Rect{0, 0, kInitialViewSize, kInitialViewSize}));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Off-screen browser created"}));
  offscreen->Close();
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
