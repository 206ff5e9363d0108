// Latency of a 1600x900 thumbnail capture beside the browser's own screenshot
// of the same page in the same (off-screen) Chromium, measured in one run.
//
//   xvfb-run -a build/tests/bench/thumbnail/thumbnail_bench [iterations]
//
// The thumbnail is timed as the thumbnail route runs it: CaptureImage on the
// FILE thread with the route's default settling (3 paints, 50 ms apart at
// most), from the start of the load to the return to "about:blank". The reference is Page.captureScreenshot of the
// same page, already loaded, in a second off-screen browser of the same
// Chromium. A capture with no pre-paint settling is shown too, since the
// settling waits for paints that a still page may never send.
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/cef_objects/offscreen_browser.h"
#include "shell/cef_objects/thumbnail_handler.h"
#include "shell/core/logging.h"
#include "shell/core/png_writer.h"
#include "shell/core/utils.h"
#include "shell/framework/backend.h"
#include "shell/framework/base64.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/chromium/chromium_backend.h"
#include "shell/framework/chromium/chromium_browser.h"
#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/process.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell {
namespace {

using Clock = std::chrono::steady_clock;
using framework::RefPtr;

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr char kBaseUrl[] = "https://bench.invalid/";
// The load and capture waits are deadlines, not delays: long ones keep a busy
// machine from failing a capture without changing what is measured.
constexpr int kDeadlineMs = 15000;

// A page with text, boxes and a gradient over the whole view.
std::string BenchPage() {
  std::string html =
      "<!DOCTYPE html><html><head><title>bench</title><style>"
      "html,body{margin:0;width:1600px;height:900px;font:16px sans-serif;"
      "background:linear-gradient(135deg,#1e3c72,#2a5298 40%,#e8eef8)}"
      ".card{display:inline-block;width:360px;height:180px;margin:20px;border-radius:12px;"
      "background:rgba(255,255,255,.85);box-shadow:0 4px 12px rgba(0,0,0,.3);padding:12px;box-sizing:border-box}"
      "h2{margin:0 0 8px}</style></head><body>";
  for (int i = 0; i < 12; ++i) {
    html += "<div class=card><h2>Page " + std::to_string(i + 1) +
            "</h2><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
            "incididunt ut labore et dolore magna aliqua.</p></div>";
  }
  return html + "</body></html>";
}

// The UI thread's loop: runs UI tasks until the condition holds or the time is up.
std::mutex g_pumpMutex;
std::condition_variable g_pumpWake;
bool g_pumpWoken = false;

void WakePump() {
  std::lock_guard<std::mutex> lock(g_pumpMutex);
  g_pumpWoken = true;
  g_pumpWake.notify_all();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    int64_t next = -1;
    framework::RunPendingUiTasks(&next);
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::unique_lock<std::mutex> lock(g_pumpMutex);
    g_pumpWake.wait_for(lock, std::chrono::milliseconds(next >= 0 ? std::min<int64_t>(next, 20) : 20),
                        [] { return g_pumpWoken; });
    g_pumpWoken = false;
  }
}

// Runs the function on the FILE thread while the UI thread keeps running.
bool RunOnFileThread(std::function<void()> function, std::chrono::milliseconds deadline) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  framework::PostTask(framework::TID_FILE, [function, done] {
    function();
    *done = true;
    WakePump();
  });
  return PumpUntil([done] { return done->load(); }, deadline);
}

// A plain off-screen browser for the reference: its view is the bench size.
class ReferenceClient : public framework::Client, public framework::RenderHandler, public framework::LoadHandler {
 public:
  RefPtr<framework::RenderHandler> GetRenderHandler() override { return this; }
  RefPtr<framework::LoadHandler> GetLoadHandler() override { return this; }
  bool GetViewRect(RefPtr<framework::Browser>, framework::Rect& rect) override {
    rect = framework::Rect{0, 0, kWidth, kHeight};
    return true;
  }
  void OnPaint(RefPtr<framework::Browser>, framework::PaintElementType, const std::vector<framework::Rect>&,
               const void*, int, int) override {}
  void OnLoadEnd(RefPtr<framework::Browser>, RefPtr<framework::Frame> frame, int) override {
    if (frame && frame->IsMain()) ++loads;
    WakePump();
  }
  std::atomic<int> loads{0};
};

struct Figures {
  double median = 0;
  double p90 = 0;
  double min = 0;
};

Figures Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Figures f;
  if (ms.empty()) return f;
  f.median = ms[ms.size() / 2];
  f.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
  f.min = ms.front();
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-46s median %7.1f ms   p90 %7.1f ms   min %7.1f ms\n", name, f.median, f.p90, f.min);
}

// Width, height and the colour of one pixel of a PNG, for the sanity check.
bool PngSize(const std::string& png, int* width, int* height) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return false;
  auto be32 = [&png](size_t at) {
    return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
                            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

int Run(int iterations) {
  framework::SetBackend(&framework::chromium::ChromiumBackendInstance());
  framework::SetUiTaskWakeup([] { WakePump(); });
  framework::Settings settings;
  std::string problem;
  if (!framework::CheckRuntime(settings, &problem)) {
    std::fprintf(stderr, "Chromium is not available: %s\n", problem.c_str());
    return 2;
  }
  if (!framework::Initialize(framework::MainArgs(), settings, nullptr)) {
    std::fprintf(stderr, "framework initialisation failed\n");
    return 2;
  }

  const std::string page = BenchPage();
  int status = 0;
  {
    RefPtr<cef_objects::OffscreenBrowser> offscreen(new cef_objects::OffscreenBrowser());
    RefPtr<ReferenceClient> referenceClient(new ReferenceClient());
    RefPtr<framework::Browser> reference;
    if (!offscreen->Create()) {
      std::fprintf(stderr, "no off-screen browser\n");
      status = 1;
    } else {
      framework::WindowInfo windowless;
      windowless.SetAsWindowless(0, false);
      reference = framework::BrowserHost::CreateBrowserSync(windowless, referenceClient, "about:blank",
                                                            framework::BrowserSettings());
    }
    auto* chromiumReference = dynamic_cast<framework::chromium::ChromiumBrowser*>(reference.get());
    if (status == 0 && !chromiumReference) {
      std::fprintf(stderr, "no reference browser\n");
      status = 1;
    }

    auto capture = [&](int prePaintCount, std::string* png) {
      bool ok = false;
      RunOnFileThread(
          [&] {
            ok = offscreen->CaptureImage(page, kBaseUrl, kWidth, kHeight, kDeadlineMs, prePaintCount,
                                         cef_objects::kDefaultPrePaintWaitMs, kDeadlineMs, png, nullptr);
          },
          std::chrono::seconds(20));
      return ok;
    };

    // Warm-up, and a check that the capture shows the page.
    std::string png;
    int width = 0, height = 0;
    bool warm = status == 0 && capture(cef_objects::kDefaultPrePaintCount, &png);
    if (status == 0 && !warm) {
      std::fprintf(stderr, "note: the first capture of the new off-screen browser failed; trying again\n");
      warm = capture(cef_objects::kDefaultPrePaintCount, &png);
    }
    if (status == 0 && (!warm || !PngSize(png, &width, &height) || width != kWidth || height != kHeight)) {
      std::fprintf(stderr, "the warm-up thumbnail failed (%dx%d)\n", width, height);
      status = 1;
    }

    std::vector<double> thumbnail, unsettled, screenshot;
    for (int i = 0; status == 0 && i < iterations; ++i) {
      for (auto [prePaints, into] : {std::pair{cef_objects::kDefaultPrePaintCount, &thumbnail}, std::pair{0, &unsettled}}) {
        const auto start = Clock::now();
        if (!capture(prePaints, &png)) {
          std::fprintf(stderr, "thumbnail %d failed\n", i);
          status = 1;
          break;
        }
        into->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }

    if (status == 0) {
      const int before = referenceClient->loads;
      chromiumReference->GetMainFrame()->LoadString(page, kBaseUrl);
      // Loaded, and the document is the bench page.
      framework::chromium::ProtocolReply title;
      Json::Value evaluate;
      evaluate["expression"] = "document.readyState + ' ' + document.title";
      evaluate["returnByValue"] = true;
      bool shown = PumpUntil([&] { return referenceClient->loads > before; }, std::chrono::seconds(20));
      shown = shown && RunOnFileThread(
                           [&] {
                             chromiumReference->instance()->client()->Call(
                                 "Runtime.evaluate", evaluate, chromiumReference->session_id(), &title, 10000);
                           },
                           std::chrono::seconds(20));
      if (!shown || title.result["result"]["value"].asString() != "complete bench") {
        std::fprintf(stderr, "the reference page did not load (%s)\n", title.result.toStyledString().c_str());
        status = 1;
      }
    }
    for (int i = 0; status == 0 && i <= iterations; ++i) {
      framework::chromium::ProtocolReply reply;
      Json::Value params;
      params["format"] = "png";
      const auto start = Clock::now();
      bool ok = false;
      RunOnFileThread(
          [&] {
            ok = chromiumReference->instance()->client()->Call("Page.captureScreenshot", params,
                                                               chromiumReference->session_id(), &reply, 10000);
          },
          std::chrono::seconds(20));
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      std::string bytes;
      if (!ok || !reply.ok || !framework::Base64Decode(reply.result["data"].asString(), &bytes) ||
          !PngSize(bytes, &width, &height) || width != kWidth || height != kHeight) {
        std::fprintf(stderr, "reference screenshot %d failed\n", i);
        status = 1;
        break;
      }
      if (i > 0) screenshot.push_back(ms);  // the first one warms up
    }

    // The share of the PNG encoding in a capture: the captured picture, as the
    // BGRA frame it came from, encoded again.
    std::vector<double> encoding;
    if (status == 0) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      std::vector<uint8_t> bgra;
      if (png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        image.format = PNG_FORMAT_BGRA;
        bgra.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) bgra.clear();
      }
      for (int i = 0; !bgra.empty() && i < iterations; ++i) {
        std::string encoded;
        const auto start = Clock::now();
        core::WritePngToString(bgra.data(), kWidth, kHeight, kWidth * 4, core::PixelLayout::kBgra, &encoded);
        encoding.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }

    if (status == 0) {
      Figures t = Summarise(thumbnail), u = Summarise(unsettled), s = Summarise(screenshot);
      std::printf("%d iterations, %dx%d page, PNG %zu bytes\n", iterations, kWidth, kHeight, png.size());
      Print("thumbnail (route defaults: 3 pre-paints)", t);
      Print("thumbnail without pre-paint settling", u);
      Print("reference: Page.captureScreenshot", s);
      Print("PNG encoding of one captured frame", Summarise(encoding));
      std::printf("ratio thumbnail / reference (median): %.2f\n", t.median / s.median);
      std::printf("ratio unsettled thumbnail / reference (median): %.2f\n", u.median / s.median);
    }
    offscreen->Close();
    if (reference) reference->GetHost()->CloseBrowser(true);
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  framework::Shutdown();
  return status;
}

}  // namespace
}  // namespace quorl_authoring_tool_shell

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X display: run it under xvfb-run -a\n");
    return 2;
  }
  // A private home for everything Chromium writes.
  std::string home = (std::filesystem::temp_directory_path() / "quorl-bench-home-XXXXXX").string();
  if (!mkdtemp(home.data())) return 2;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  // The shell's log, shown when something fails.
  quorl_authoring_tool_shell::core::InitLoggingWithOptions("browser", quorl_authoring_tool_shell::core::LOG_INFO,
                                                           1 << 24, home);
  int status = quorl_authoring_tool_shell::Run(iterations);
  quorl_authoring_tool_shell::core::ShutdownLogging();
  if (status != 0) {
    std::ifstream in(home + "/browser.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    std::fprintf(stderr, "--- log ---\n%s\n", quorl_authoring_tool_shell::core::ToUtf8(text).c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
