// Plays the page of the off-screen browser on the framework's test double:
// answers the browser's LoadString, LoadURL and Invalidate with load callbacks
// and painted BGRA frames on the UI thread, the way the framework does.
#ifndef QUORL_TESTS_UNIT_THUMBNAIL_PAGE_SIMULATOR_H_
#define QUORL_TESTS_UNIT_THUMBNAIL_PAGE_SIMULATOR_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/cef_objects/offscreen_browser.h"
#include "tests/framework_double/framework_double.h"
#include "tests/support/png_reader.h"

namespace quorl_authoring_tool_shell::cef_objects {

using framework::RefPtr;
using framework_double::DoubleBrowser;
using framework_double::FrameworkDouble;
using framework_double::RecordedCall;

inline constexpr uint32_t kRed = 0xff0000ff;    // 0xRRGGBBAA
inline constexpr uint32_t kGreen = 0x00ff00ff;
inline constexpr uint32_t kBlue = 0x0000ffff;
inline constexpr uint32_t kOrange = 0xff8000ff;
inline constexpr char kLoaded[] = "Off-screen browser page loaded with http status code 200";
inline constexpr char kLoadFailed[] = "Failed to load page for image capture";
inline constexpr char kBaseUrl[] = "https://static.example/";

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

  // What happened, in order: the browser's calls by name and the frames
  // painted ("paint WxH").
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(call.what);
    }
    if (call.what == "WasResized") {
      // The page shown so far repaints at the new size.
      PostUi([this, browser] { Paint(browser, kOrange, 0, 0); });
      return;
    }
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back("paint " + std::to_string(width) + "x" + std::to_string(height));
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
  std::vector<std::string> events_;
};

// Checks that png is a picture of width x height in one colour (0xRRGGBBAA).
inline void ExpectPicture(const std::string& png, int width, int height, uint32_t colour) {
  test_support::DecodedPng decoded;
  std::string error;
  ASSERT_TRUE(test_support::DecodePng(png, &decoded, &error)) << error;
  EXPECT_EQ(decoded.width, width);
  EXPECT_EQ(decoded.height, height);
  EXPECT_TRUE(decoded.hasAlpha);
  EXPECT_EQ(decoded.Pixel(0, 0), colour);
  EXPECT_EQ(decoded.Pixel(width - 1, height - 1), colour);
}

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_TESTS_UNIT_THUMBNAIL_PAGE_SIMULATOR_H_
