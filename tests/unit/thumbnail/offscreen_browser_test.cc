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
#include "tests/unit/thumbnail/page_simulator.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework::RefPtr;
using framework_double::DoubleBrowser;
using framework_double::FrameworkDouble;
using framework_double::RecordedCall;
using test_support::LogCapture;

// Arguments of one CaptureImage call. The defaults are a valid capture of a red page at 320x200
// with both outputs, and each refusal case changes a single field.
struct CaptureParams {
  std::string html = "<p>red</p>";
  std::string baseUrl = kBaseUrl;
  int width = 320;
  int height = 200;
  // Zero for any of the three waits, or a negative prePaintCount, is refused before anything
  // loads.
  int pageLoadWait = 5000;
  int prePaintCount = 0;
  int prePaintWait = 50;
  int pageCaptureWait = 5000;
  // A false flag makes Capture pass a null output pointer; clearing both flags is refused.
  bool wantPng = true;
  bool wantBase64 = true;
};

// finished is false when the UI pump gave up before CaptureImage returned.
struct CaptureOutcome {
  bool finished = false;
  bool result = false;
  std::string png;
  std::string base64;
};

class OffscreenBrowserTest : public ::testing::Test {
 protected:
  // The simulator hooks the recorded calls only after Create, and the list is then cleared, so
  // tests see just the calls their captures make.
  void SetUp() override {
    offscreen_ = new OffscreenBrowser();
    ASSERT_TRUE(offscreen_->Create());
    page_ = std::make_unique<PageSimulator>(&framework_, offscreen_.get());
    framework_.calls().Clear();
  }
  // Removes the simulator's call hook before the fixture's members go away.
  void TearDown() override { page_.reset(); }

  // Runs CaptureImage on the FILE thread while this (UI) thread delivers the
  // page's callbacks.
  CaptureOutcome Capture(const CaptureParams& p) {
    // Shared pointers let the task keep writing if the pump times out and this function returns
    // first.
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
    // This thread delivers the page's UI-thread callbacks until done is set or 30 seconds pass;
    // finished records which of the two happened.
    outcome->finished = framework_.PumpUiUntil([done] { return done->load(); }, std::chrono::seconds(30));
    return *outcome;
  }

  // Names of the recorded framework calls in order, for comparing call sequences.
  std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const RecordedCall& call : framework_.calls().Calls()) names.push_back(call.what);
    return names;
  }

  FrameworkDouble framework_;
  // The browser under test, created once in SetUp; each capture task takes its own RefPtr copy.
  RefPtr<OffscreenBrowser> offscreen_;
  std::unique_ptr<PageSimulator> page_;
};

TEST_F(OffscreenBrowserTest, CapturesTheNextPaintAfterLoadingAndReturnsToBlank) {
  LogCapture log;
  CaptureParams p;
  p.html = "<p style='color:green'>green</p>";
  // 320x200 differs from the initial square view, so this first capture resizes before loading.
  CaptureOutcome out = Capture(p);
  ASSERT_TRUE(out.finished);
  ASSERT_TRUE(out.result);
  // Green was painted on request; the orange frames painted while loading
  // were not taken. The PNG is RGBA: the BGRA frame's channels are swapped.
  ExpectPicture(out.png, 320, 200, kGreen);
  EXPECT_EQ(out.base64, framework::Base64Encode(out.png));

  std::vector<RecordedCall> calls = framework_.calls().Calls();
  // The document is loaded and a paint requested, then about:blank is loaded so the browser is
  // left on an empty page.
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"WasResized", "LoadString", "Invalidate", "LoadURL"}));
  EXPECT_EQ(calls[1].text, p.html);
  EXPECT_EQ(calls[1].text2, kBaseUrl);
  EXPECT_EQ(calls[3].text, "about:blank");
  // One load message for the document and one for the blank page after it.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{kLoaded, kLoaded}));
  // The old page's frame at the new size came before the new page was loaded.
  std::vector<std::string> events = page_->Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"WasResized", "paint 320x200", "LoadString"}));

  // The same size again: no resize. Only the Base64 text asked for.
  framework_.calls().Clear();
  // ColourOf finds "blue" in the text, so the simulator paints blue.
  p.html = "blue";
  p.wantPng = false;
  out = Capture(p);
  ASSERT_TRUE(out.result);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"LoadString", "Invalidate", "LoadURL"}));
  std::string png;
  // The Base64 text decodes to a full PNG even when no PNG output was requested.
  ASSERT_TRUE(framework::Base64Decode(out.base64, &png));
  ExpectPicture(png, 320, 200, kBlue);
}

TEST_F(OffscreenBrowserTest, SizesFromSmallestToLargest) {
  // The smallest and largest accepted sizes and a mix of the two. The refusal test shows that
  // widths of 2 and 1601 and heights of 2 and 901 are refused.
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
  // The requested paint is preceded by an orange frame at the initial view size; the capture must
  // skip it and take the 320x200 red frame that follows.
  page_->SetStaleFrameBeforeCapture(kInitialViewSize, kInitialViewSize);
  CaptureOutcome out = Capture(CaptureParams());
  ASSERT_TRUE(out.result);
  ExpectPicture(out.png, 320, 200, kRed);
}

TEST_F(OffscreenBrowserTest, LoadFailureFailsAndTheNextCaptureWorks) {
  {
    LogCapture log;
    CaptureParams p;
    // The simulator answers "fail" with a load error, so no Invalidate is sent and only the blank
    // page is loaded after it.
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
  // A failed load leaves the browser usable: the default capture then succeeds in red.
  CaptureOutcome out = Capture(CaptureParams());
  ASSERT_TRUE(out.result);
  ExpectPicture(out.png, 320, 200, kRed);
}

TEST_F(OffscreenBrowserTest, LoadThatNeverEndsTimesOut) {
  LogCapture log;
  CaptureParams p;
  p.html = "hang";
  // The simulator never answers "hang", so the short load wait runs out.
  p.pageLoadWait = 200;
  CaptureOutcome out = Capture(p);
  ASSERT_TRUE(out.finished);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"WasResized", "LoadString", "LoadURL"}));
  // Even after a timed-out load, the browser is sent to about:blank.
  EXPECT_EQ(framework_.calls().Calls().back().text, "about:blank");
  // The wait and the capture both report it; the blank page's own load
  // follows (not checked: it has the same short wait).
  std::vector<std::string> messages = log.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], kLoadFailed);
  EXPECT_EQ(messages[1], kLoadFailed);
}

TEST_F(OffscreenBrowserTest, NoPaintOnRequestTimesOut) {
  // Invalidate now gets no frame, so after a normal load the short capture wait runs out.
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
  // With painting and the normal wait restored, a missed paint does not block the next capture.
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
  // No refused call reaches the framework: nothing is recorded across all the cases.
  EXPECT_EQ(framework_.calls().Count(), 0u);
}

TEST_F(OffscreenBrowserTest, ConcurrentCapturesRunOneAfterTheOther) {
  // One capture on the FILE thread, another on a thread of its own.
  auto second = std::make_shared<CaptureOutcome>();
  auto secondDone = std::make_shared<std::atomic<bool>>(false);
  RefPtr<OffscreenBrowser> offscreen = offscreen_;
  FrameworkDouble* framework = &framework_;
  // Started before Capture so the two calls can overlap; each must still get its own colour.
  std::thread other([=] {
    second->result =
        offscreen->CaptureImage("green", kBaseUrl, 320, 200, 5000, 0, 50, 5000, &second->png, nullptr);
    *secondDone = true;
    framework->Notify();
  });
  CaptureOutcome first = Capture(CaptureParams());
  // Keeps delivering UI callbacks until the second capture also returns.
  bool finished = framework_.PumpUiUntil([secondDone] { return secondDone->load(); }, std::chrono::seconds(30));
  // Joined before the checks so the thread's writes to second are complete.
  other.join();
  ASSERT_TRUE(finished);
  ASSERT_TRUE(first.result);
  ASSERT_TRUE(second->result);
  ExpectPicture(first.png, 320, 200, kRed);
  ExpectPicture(second->png, 320, 200, kGreen);

  // Each capture's load, paint request and blank page stay together.
  std::vector<std::string> names = CallNames();
  // WasResized is left out because where it falls depends on which capture runs first.
  names.erase(std::remove(names.begin(), names.end(), "WasResized"), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LoadString", "Invalidate", "LoadURL", "LoadString", "Invalidate",
                                             "LoadURL"}));
}

TEST_F(OffscreenBrowserTest, CreateOnceCloseAndCaptureWithoutBrowser) {
  LogCapture log;
  // A second Create on the same object fails.
  EXPECT_FALSE(offscreen_->Create());
  offscreen_->Close();
  // Closing twice sends a single CloseBrowser.
  offscreen_->Close();
  std::vector<RecordedCall> closes = framework_.calls().Calls("CloseBrowser");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_TRUE(closes[0].flag);  // forced
  // After Close, CaptureImage fails at once with its own message instead of loading.
  EXPECT_EQ(Capture(CaptureParams()).result, false);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Off-screen browser closed",
                                                      "Off-screen browser not created before CaptureImage call"}));
}

TEST(OffscreenBrowserCreateTest, CreatesAWindowlessBrowserShowingBlank) {
  // Uses a framework of its own, since the fixture clears the recorded calls after Create and
  // CreateBrowser would not be seen.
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
  // Before any capture, the view is the initial square size.
  EXPECT_TRUE(offscreen->GetViewRect(browser, view));
  EXPECT_EQ(view, (framework::Rect{0, 0, kInitialViewSize, kInitialViewSize}));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Off-screen browser created"}));
  offscreen->Close();
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
