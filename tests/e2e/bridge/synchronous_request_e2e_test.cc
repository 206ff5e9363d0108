// A synchronous request answered by the page, on real Chromium: the page-bridge
// side (QuorlCefApp, QuorlShellV8Handler) and the browser side
// (ShellMessageProtocol, SynchronousIPCMessage) as the program uses them, with
// a small client that serves the probe page and forwards messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/cef_objects/quorl_cef_app.h"
#include "shell/cef_objects/shell_message_handler.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/chromium/chromium_backend.h"
#include "shell/framework/client.h"
#include "shell/framework/process.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/response.h"
#include "shell/framework/task.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_temp_dir.h"

namespace quorl_authoring_tool_shell::e2e {
namespace {

using framework::RefPtr;

constexpr char kPageUrl[] = "https://static.quorl.invalid/e2e/bridge/probe.html?lookup";

// State shared by WakePump and PumpUntil. The flag latches a wake under the mutex, so a wake sent
// before the pump starts waiting is not lost. The predicate form of wait_for also ignores spurious
// wakeups.
std::mutex g_pumpMutex;
std::condition_variable g_pumpWake;
bool g_pumpWoken = false;

// Called from the console and process-message callbacks, the waiter thread and the framework's UI
// task wakeup, so the pump re-checks its condition as soon as something may have changed.
void WakePump() {
  std::lock_guard<std::mutex> lock(g_pumpMutex);
  g_pumpWoken = true;
  g_pumpWake.notify_all();
}

// Runs UI tasks on this (the UI) thread until |done| holds; false at the deadline.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // Each pass runs the due UI tasks and then tests |done|, so a condition met by a task is seen
  // without another sleep. The sleep lasts until the deadline, shortened to the next delayed
  // task's delay when one is reported (next >= 0). For example, with 30 s left and next = 5, it
  // sleeps at most 5 ms.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int64_t next = -1;
    framework::RunPendingUiTasks(&next);
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto wait = deadline - now;
    if (next >= 0) wait = std::min<std::chrono::steady_clock::duration>(wait, std::chrono::milliseconds(next));
    std::unique_lock<std::mutex> lock(g_pumpMutex);
    g_pumpWake.wait_for(lock, wait, [] { return g_pumpWoken; });
    // Cleared after each wait so the next sleep needs a new wake. A wake that arrives after this
    // point sets the flag again and ends the next wait at once.
    g_pumpWoken = false;
  }
}

// Serves one in-memory body as a 200 text/html response; offset_ records how much of it earlier
// ReadResponse calls already delivered.
class PageHandler : public framework::ResourceHandler {
 public:
  explicit PageHandler(std::string body) : body_(std::move(body)) {}
  // The body is already in memory, so the request can proceed at once.
  bool ProcessRequest(RefPtr<framework::Request>, RefPtr<framework::Callback> callback) override {
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(RefPtr<framework::Response> response, int64_t& length, std::string&) override {
    response->SetStatus(200);
    response->SetMimeType("text/html");
    length = static_cast<int64_t>(body_.size());
  }
  bool ReadResponse(void* data, int bytesToRead, int& bytesRead, RefPtr<framework::Callback>) override {
    // Sends the remaining bytes, capped at the caller's buffer. A 10000-byte body read in
    // 4096-byte chunks gives 4096, 4096 and 1808, then 0, and returning false ends the response.
    const size_t n = std::min(body_.size() - offset_, static_cast<size_t>(bytesToRead));
    bytesRead = static_cast<int>(n);
    if (n == 0) return false;
    std::memcpy(data, body_.data() + offset_, n);
    offset_ += n;
    return true;
  }
  void Cancel() override {}

 private:
  std::string body_;
  size_t offset_ = 0;
};

// Serves the probe pages, forwards the page's messages to the protocol and
// notes the page's console lines.
class ProbeClient : public framework::Client,
                    public framework::RequestHandler,
                    public framework::DisplayHandler,
                    public cef_objects::ShellMessageClient {
 public:
  // The protocol gets this object as its ShellMessageClient, so the page's requests are answered
  // by the stubs below.
  ProbeClient() : protocol(this) {}

  RefPtr<framework::RequestHandler> GetRequestHandler() override { return this; }
  RefPtr<framework::DisplayHandler> GetDisplayHandler() override { return this; }
  bool OnProcessMessageReceived(RefPtr<framework::Browser> browser, framework::ProcessId source,
                                RefPtr<framework::ProcessMessage> message) override {
    // Every message from the page goes to the protocol. That includes the answer to the
    // synchronous request.
    const bool handled = protocol.OnProcessMessageReceived(browser, source, message);
    WakePump();
    return handled;
  }
  RefPtr<framework::ResourceHandler> GetResourceHandler(RefPtr<framework::Browser>, RefPtr<framework::Frame>,
                                                        RefPtr<framework::Request> request) override {
    const std::string url = request->GetURL();
    const std::string base = "https://static.quorl.invalid/e2e/bridge/";
    // rfind at position 0 is a prefix test; any other URL gets no handler from this client.
    if (url.rfind(base, 0) != 0) return nullptr;
    std::string name = url.substr(base.size());
    // The query only matters to the page: "probe.html?lookup" becomes "probe.html", and only the
    // two probe pages are served.
    name = name.substr(0, name.find('?'));
    if (name != "probe.html" && name != "child.html") return nullptr;
    return new PageHandler(
        test_support::ReadFile(std::string(QUORL_SOURCE_DIR) + "/tests/e2e/bridge/pages/" + name));
  }
  bool OnConsoleMessage(RefPtr<framework::Browser>, const std::string& message, const std::string&,
                        int) override {
    {
      // The list is guarded because HasConsole may read it while a callback appends to it.
      std::lock_guard<std::mutex> lock(mutex);
      console.push_back(message);
    }
    WakePump();
    return true;
  }
  // Needs an exact match of the whole console message, not a substring.
  bool HasConsole(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(console.begin(), console.end(), text) != console.end();
  }

  // ShellMessageClient: only what the probe page uses here.
  bool CloseMainBrowser() override { return false; }
  void ClearAwaitingCloseAcknowledgement() override {}
  void SetWebAppLoaded(bool) override {}
  void OpenTemplate(const std::string&) override {}
  void SetCloseTimeout(int) override {}
  std::string GetDevToolsUrl() override { return std::string(); }
  preferences::PreferenceManagerBase* GetPreferenceManager() override { return nullptr; }
  // The frame request handling stubs all report failure; the lookup request in this test does not
  // use them.
  bool SetupFrameRequestHandling(int64_t, const std::string&, const std::string&, const std::string&) override {
    return false;
  }
  bool ModifyFrameRequestHandling(const std::string&, const std::string&) override { return false; }
  bool SetFrameRequestHandlingStarted(const std::string&, bool) override { return false; }
  bool RemoveFrameRequestHandling(const std::string&) override { return false; }
  RefPtr<framework::ProcessMessage> CreateProcessMessage(const std::string& name) override {
    return framework::ProcessMessage::Create(name);
  }

  // Sends the synchronous request and routes the page's answer back to it.
  cef_objects::ShellMessageProtocol protocol;
  std::mutex mutex;
  std::vector<std::string> console;
};

TEST(SynchronousRequestE2eTest, PageAnswerWakesTheWaitingThread) {
  const char* display = std::getenv("DISPLAY");
  // Chromium needs an X display here; this test does not start one itself.
  if (!display || !*display) GTEST_SKIP() << "no X display (the test command provides one)";
  test_support::ScopedTempDir home;
  // HOME and the XDG folders point into a temporary directory, so any per-user files found through
  // these variables are created there.
  test_support::ScopedEnvironment environment({{"HOME", home.path()},
                                               {"XDG_CONFIG_HOME", home.Child("config")},
                                               {"XDG_CACHE_HOME", home.Child("cache")},
                                               {"XDG_DATA_HOME", home.Child("data")}});

  // The backend must be chosen before CheckRuntime and Initialize use it.
  framework::SetBackend(&framework::chromium::ChromiumBackendInstance());
  framework::Settings settings;
  std::string problem;
  ASSERT_TRUE(framework::CheckRuntime(settings, &problem)) << problem;
  RefPtr<cef_objects::QuorlCefApp> app = new cef_objects::QuorlCefApp(nullptr, false);
  ASSERT_TRUE(framework::Initialize(framework::MainArgs{}, settings, app));
  // Posted UI tasks wake the pump, so it need not sleep until a deadline to run them.
  framework::SetUiTaskWakeup([] { WakePump(); });

  RefPtr<ProbeClient> client = new ProbeClient;
  RefPtr<framework::Browser> browser = framework::BrowserHost::CreateBrowserSync(
      framework::WindowInfo(), client, kPageUrl, framework::BrowserSettings());
  ASSERT_TRUE(browser);
  // The request is sent only once the page reports it has loaded and can answer.
  ASSERT_TRUE(PumpUntil([&] { return client->HasConsole("bridge loaded internal=false"); },
                        std::chrono::seconds(30)));

  // The waiter runs on its own thread, as automation does; the UI thread keeps
  // delivering messages meanwhile.
  cef_objects::SynchronousIPCMessage request(
      framework::ProcessMessage::Create("initiateControlLookup"));
  // Argument 0 names the control; the answer echoes it back as its own argument 0.
  request.GetRequest()->GetArgumentList()->SetString(0, "okButton");
  std::atomic<bool> done{false};
  // The waiter blocks on Wait until an answer or a timeout. It then removes the request, which
  // lives on this stack frame, from the protocol's pending list before the test goes on.
  std::thread waiter([&] {
    client->protocol.SendSynchronousMessage(browser, &request);
    request.Wait();
    client->protocol.RemovePendingSynchronousMessage(&request);
    done = true;
    WakePump();
  });
  const bool finished = PumpUntil([&] { return done.load(); }, std::chrono::seconds(30));
  // Joined before the ASSERT: leaving the test with a joinable std::thread would call
  // std::terminate.
  waiter.join();
  ASSERT_TRUE(finished);

  EXPECT_TRUE(request.IsReceived());
  EXPECT_FALSE(request.IsTimedOut());
  RefPtr<framework::ProcessMessage> response = request.GetResponse();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->GetName(), "controlLookupCompleted");
  RefPtr<framework::ListValue> args = response->GetArgumentList();
  // Six arguments: the control name, four integers made from the page's numbers, and the message
  // id.
  ASSERT_EQ(args->GetSize(), 6u);
  EXPECT_EQ(args->GetString(0), "okButton");
  EXPECT_EQ(args->GetInt(1), 10);  // 10.9 truncated
  EXPECT_EQ(args->GetInt(2), -2);  // -2.7 truncated toward zero
  EXPECT_EQ(args->GetInt(3), 300);
  EXPECT_EQ(args->GetInt(4), 40);
  // The last argument carries the request's message id, which ties the answer to this request.
  EXPECT_EQ(args->GetInt(5), request.GetMessageId());
  EXPECT_TRUE(client->HasConsole("bridge lookup okButton " + std::to_string(request.GetMessageId())));

  // Teardown goes in reverse order of setup: close the browser, shut the framework down, then drop
  // the wakeup hook and the backend.
  browser->GetHost()->CloseBrowser(true);
  framework::Shutdown();
  framework::SetUiTaskWakeup({});
  framework::SetBackend(nullptr);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::e2e
