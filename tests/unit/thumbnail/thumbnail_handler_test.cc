// /api/thumbnail on the framework's test double: requests driven through the
// handler the way the framework does, the capture by the real off-screen
// browser with the page played by the double.
#include "shell/cef_objects/thumbnail_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deployment_values.h"
#include "shell/framework/base64.h"
#include "shell/linux/file_io_manager.h"
#include "tests/support/log_capture.h"
#include "tests/unit/thumbnail/page_simulator.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

using framework_double::MakeRequest;
using framework_double::RequestOptions;
using framework_double::RequestResult;
using framework_double::ResourceOutcome;
using test_support::LogCapture;

// The handler is driven directly, so this address only has to carry the query. kInvalidSize must
// match the handler's log line word for word.
constexpr char kApiUrl[] = "https://quorl-shell/api/thumbnail";
constexpr char kInvalidSize[] = "Thumbnail request called with invalid width and height values";

// Returns -1 when the text does not match the fixed GMT form, including the "(none)" used for a
// missing header. timegm reads the fields as UTC, so two header dates can be subtracted in
// seconds.
time_t ParseHttpDate(const std::string& text) {
  std::tm parts{};
  if (!strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts)) return -1;
  return timegm(&parts);
}

// Fixture with one off-screen browser and one file manager, shared by every handler a test sends.
// The PageSimulator needs both the framework double and the browser, so it is made only after
// Create succeeds.
class ThumbnailHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    offscreen_ = new OffscreenBrowser();
    ASSERT_TRUE(offscreen_->Create());
    page_ = std::make_unique<PageSimulator>(&framework_, offscreen_.get());
    fileIOManager_ = new FileIOManager();
    // Drops calls recorded during setup, so tests that count LoadString calls or all calls see
    // only what their own requests caused.
    framework_.calls().Clear();
  }
  // Releases the simulator explicitly, while the framework double and the browser it points to
  // still exist.
  void TearDown() override { page_.reset(); }

  // Sends the request to a new handler while this (UI) thread plays the page.
  RequestResult Send(const std::string& query, const std::string& body, RequestOptions options = {}) {
    // A new handler per request, so no request state carries over between calls in one test.
    framework::RefPtr<ThumbnailHandler> handler(new ThumbnailHandler(offscreen_, fileIOManager_));
    framework::RefPtr<framework::Request> request =
        MakeRequest(std::string(kApiUrl) + (query.empty() ? "" : "?" + query), body.empty() ? "GET" : "POST", body);
    // The result and the flag are shared pointers captured by value, so the client thread never
    // writes into Send's own stack frame. Notify wakes the UI pump to re-check the flag.
    auto result = std::make_shared<RequestResult>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    FrameworkDouble* framework = &framework_;
    // The client's 20-second deadline is shorter than the pump's 30 seconds, so the client thread
    // can end before the pump gives up.
    options.deadline = std::chrono::seconds(20);
    std::thread client([=] {
      *result = framework_double::RunResourceHandler(handler, request, options);
      *done = true;
      framework->Notify();
    });
    // The page is played on this thread, so it must keep pumping until done is set. Joining first
    // would leave the handler waiting on a page that never runs.
    bool finished = framework_.PumpUiUntil([done] { return done->load(); }, std::chrono::seconds(30));
    client.join();
    EXPECT_TRUE(finished);
    return *result;
  }

  // LoadString calls record the HTML in text and the base URL in text2.
  std::vector<RecordedCall> Loads() { return framework_.calls().Calls("LoadString"); }

  FrameworkDouble framework_;
  framework::RefPtr<OffscreenBrowser> offscreen_;
  framework::RefPtr<FileIOManager> fileIOManager_;
  std::unique_ptr<PageSimulator> page_;
};

TEST_F(ThumbnailHandlerTest, AnswersWithTheBase64TextOfThePicture) {
  RequestResult result = Send("width=320&height=200", "<p>green</p>");
  ASSERT_EQ(result.outcome, ResourceOutcome::kCompleted);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.mime_type, "image/png");
  std::string png;
  ASSERT_TRUE(framework::Base64Decode(result.body, &png));
  ExpectPicture(png, 320, 200, kGreen);

  auto header = [&result](const char* name) {
    auto it = result.headers.find(name);
    return it == result.headers.end() ? std::string("(none)") : it->second;
  };
  // The body is the base64 text, not the decoded PNG. response_length, the Content-Length header
  // and the body size must therefore all equal the length of that text.
  EXPECT_EQ(result.response_length, static_cast<int64_t>(result.body.size()));
  EXPECT_EQ(header("Content-Length"), std::to_string(result.body.size()));
  EXPECT_EQ(header("Content-Encoding"), "base64");
  EXPECT_EQ(header("Cache-Control"), "max-age=0, no-cache, no-store");
  // Expires must fall exactly one second after Date. Both are parsed to seconds, so a missing or
  // malformed header shows up as -1.
  const time_t date = ParseHttpDate(header("Date"));
  EXPECT_NE(date, -1);
  EXPECT_EQ(ParseHttpDate(header("Expires")), date + 1);

  // The HTML went to the browser as it was posted, with the deployment's base URL.
  std::vector<RecordedCall> loads = Loads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].text, "<p>green</p>");
  EXPECT_EQ(loads[0].text2, deployment::kThumbnailBaseUrl);
}

TEST_F(ThumbnailHandlerTest, BaseUrlParameterIsUsedAsGiven) {
  // The url parameter reaches LoadString without percent-decoding, so %20 stays as it is.
  RequestResult result = Send("width=100&height=50&url=https://pages.example/a%20b/c.html", "<p>blue</p>");
  EXPECT_EQ(result.status, 200);
  std::vector<RecordedCall> loads = Loads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].text2, "https://pages.example/a%20b/c.html");
}

// Per this table, width 3..1600 and height 3..900 are accepted, so 2, 1601 and 901 fail. A missing
// width, a unit suffix, a minus sign and an overly large number are also refused, and each logs
// the size line. A missing query or a missing body is refused with no log line.
TEST_F(ThumbnailHandlerTest, RefusesRequestsItCannotServe) {
  struct Case {
    const char* query;
    const char* body;
    bool logged;  // the size line
  } cases[] = {
      {"width=2&height=100", "<p>x</p>", true},
      {"width=1601&height=900", "<p>x</p>", true},
      {"width=1600&height=901", "<p>x</p>", true},
      {"width=100&height=2", "<p>x</p>", true},
      {"height=100", "<p>x</p>", true},
      {"width=100px&height=100", "<p>x</p>", true},
      {"width=-100&height=100", "<p>x</p>", true},
      {"width=99999999999&height=100", "<p>x</p>", true},
      {"", "<p>x</p>", false},
      {"width=100&height=100", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " / " + c.body);
    LogCapture log;
    RequestResult result = Send(c.query, c.body);
    EXPECT_EQ(result.outcome, ResourceOutcome::kRefused);
    EXPECT_EQ(log.Messages(), c.logged ? std::vector<std::string>{kInvalidSize} : std::vector<std::string>{});
  }
  // Summed over every case, a refused request never reaches the browser: no framework call is
  // recorded.
  EXPECT_EQ(framework_.calls().Count(), 0u);
}

// Both ends of the range are accepted: 1600x900 and 3x3.
TEST_F(ThumbnailHandlerTest, SizeLimitsAreInclusive) {
  for (const char* query : {"width=1600&height=900", "width=3&height=3"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(Send(query, "<p>red</p>").status, 200);
  }
}

// A failed capture still completes the request, with status 500 and an empty body. Unparsable or
// negative wait and paint values fail the same way as a page that does not load. The final request
// uses accepted values and checks that the shared browser then captures the new page.
TEST_F(ThumbnailHandlerTest, FailedCaptureAnswers500WithoutBodyAndTheNextSucceeds) {
  struct Case {
    const char* query;
    const char* body;
  } cases[] = {
      {"width=320&height=200", "fail"},                       // the page does not load
      {"width=320&height=200&page-load-wait=soon", "<p>x</p>"},  // a wait that is no number
      {"width=320&height=200&pre-paint-count=-1", "<p>x</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    RequestResult result = Send(c.query, c.body);
    ASSERT_EQ(result.outcome, ResourceOutcome::kCompleted);
    EXPECT_EQ(result.status, 500);
    EXPECT_EQ(result.response_length, 0);
    EXPECT_EQ(result.body, "");
  }
  RequestResult result = Send("width=320&height=200&pre-paint-count=0&page-capture-wait=2000", "<p>blue</p>");
  EXPECT_EQ(result.status, 200);
  std::string png;
  ASSERT_TRUE(framework::Base64Decode(result.body, &png));
  ExpectPicture(png, 320, 200, kBlue);
}

// A read size of body.size()-1 leaves exactly one byte for a second read, and size 1 reads byte by
// byte. Both must reassemble the same text as the default read.
TEST_F(ThumbnailHandlerTest, BodyMatchesContentLengthWhateverTheReadSize) {
  const std::string query = "width=40&height=30";
  RequestResult first = Send(query, "<p>red</p>");
  ASSERT_EQ(first.status, 200);
  // More than 2 bytes, so body.size()-1 is at least 2 and differs from the one-byte case.
  ASSERT_GT(first.body.size(), 2u);
  // Reads that leave exactly one byte for the last one, and one byte at a time.
  for (size_t readSize : {first.body.size() - 1, size_t{1}}) {
    SCOPED_TRACE(readSize);
    RequestOptions options;
    options.read_size = readSize;
    RequestResult result = Send(query, "<p>red</p>", options);
    EXPECT_EQ(result.outcome, ResourceOutcome::kCompleted);
    EXPECT_EQ(result.body, first.body);
  }
}

// A handler missing either its browser or its file manager refuses the request and logs one line.
// This test runs without the fixture or a UI pump, because nothing should reach the browser.
TEST(ThumbnailHandlerSetupTest, RefusesWithoutBrowserOrFileManager) {
  FrameworkDouble framework;
  framework::RefPtr<OffscreenBrowser> offscreen(new OffscreenBrowser());
  framework::RefPtr<FileIOManager> fileIOManager(new FileIOManager());
  for (bool withBrowser : {false, true}) {
    LogCapture log;
    framework::RefPtr<ThumbnailHandler> handler(
        withBrowser ? new ThumbnailHandler(offscreen, nullptr) : new ThumbnailHandler(nullptr, fileIOManager));
    RequestResult result =
        framework_double::RunResourceHandler(handler, MakeRequest(std::string(kApiUrl) + "?width=9&height=9", "POST", "x"));
    EXPECT_EQ(result.outcome, ResourceOutcome::kRefused);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Off-screen browser or file manager not set in ThumbnailHandler"}));
  }
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::cef_objects
