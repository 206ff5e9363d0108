// End-to-end harness for the browser framework layer on real Chromium: an X
// display (the one given in DISPLAY, else a private Xvfb), a private HOME, the
// Chromium backend initialised once per test program, a recording client, and
// a UI-thread pump that waits for events with a deadline.
#ifndef QUORL_TESTS_E2E_FRAMEWORK_CHROMIUM_HARNESS_H_
#define QUORL_TESTS_E2E_FRAMEWORK_CHROMIUM_HARNESS_H_

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/app.h"
#include "shell/framework/client.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::e2e {

using namespace framework;

// Runs UI tasks on the calling (UI) thread until |done| holds or the deadline passes.
bool RunUntil(const std::function<bool()>& done, int timeout_ms);
// Wakes RunUntil to look at its condition again (from any thread).
void WakeUiPump();

// A handler answering with fixed parts.
class StaticHandler : public ResourceHandler {
 public:
  StaticHandler(int status, std::string mime, HeaderMap headers, std::string body);
  bool ProcessRequest(RefPtr<Request> request, RefPtr<Callback> callback) override;
  void GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string& redirect) override;
  bool ReadResponse(void* data, int bytes_to_read, int& bytes_read, RefPtr<Callback> callback) override;
  void Cancel() override {}

 private:
  int status_;
  std::string mime_;
  HeaderMap headers_;
  std::string body_;
  size_t offset_ = 0;
};

// A long body produced on demand: byte i is PatternByte(i). Every other read
// answers later from the FILE thread, as a file handler does.
class PatternHandler : public ResourceHandler {
 public:
  explicit PatternHandler(int64_t size) : size_(size) {}
  static unsigned char PatternByte(int64_t i) { return static_cast<unsigned char>((i * 7 + i / 4096) & 0xFF); }
  bool ProcessRequest(RefPtr<Request> request, RefPtr<Callback> callback) override;
  void GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string& redirect) override;
  bool ReadResponse(void* data, int bytes_to_read, int& bytes_read, RefPtr<Callback> callback) override;
  void Cancel() override { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  int64_t size_;
  int64_t offset_ = 0;
  bool pending_ready_ = false;
  int reads_ = 0;
  std::atomic<bool> cancelled_{false};
};

struct ConsoleLine {
  int browser_id;
  std::string message;
};

struct HandledRequest {
  int browser_id;
  std::string url;
  std::string method;
  std::string frame_name;
  bool frame_is_main;
  int64_t frame_id;
  int64_t parent_frame_id;  // 0 for none
  std::string body;
};

// Records the callbacks; tests set the decisions.
class RecordingClient : public Client,
                        public LifeSpanHandler,
                        public LoadHandler,
                        public DisplayHandler,
                        public RequestHandler,
                        public RenderHandler {
 public:
  RefPtr<LifeSpanHandler> GetLifeSpanHandler() override { return this; }
  RefPtr<LoadHandler> GetLoadHandler() override { return this; }
  RefPtr<DisplayHandler> GetDisplayHandler() override { return this; }
  RefPtr<RequestHandler> GetRequestHandler() override { return this; }
  RefPtr<RenderHandler> GetRenderHandler() override { return windowless ? this : nullptr; }

  void OnAfterCreated(RefPtr<Browser> browser) override;
  void OnBeforeClose(RefPtr<Browser> browser) override;
  bool OnBeforePopup(RefPtr<Browser> browser, RefPtr<Frame> frame, const std::string& url,
                     const std::string& name, WindowOpenDisposition disposition, bool gesture,
                     const PopupFeatures& features, WindowInfo& info, RefPtr<Client>& client,
                     BrowserSettings& settings, bool* no_javascript_access) override;
  void OnLoadEnd(RefPtr<Browser> browser, RefPtr<Frame> frame, int status) override;
  void OnLoadError(RefPtr<Browser> browser, RefPtr<Frame> frame, ErrorCode code,
                   const std::string& text, const std::string& url) override;
  void OnAddressChange(RefPtr<Browser> browser, RefPtr<Frame> frame, const std::string& url) override;
  bool OnConsoleMessage(RefPtr<Browser> browser, const std::string& message,
                        const std::string& source, int line) override;
  bool OnBeforeBrowse(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<Request> request,
                      bool is_redirect) override;
  RefPtr<ResourceHandler> GetResourceHandler(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                             RefPtr<Request> request) override;
  bool OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId source,
                                RefPtr<ProcessMessage> message) override;
  bool GetViewRect(RefPtr<Browser> browser, Rect& rect) override;
  void OnPaint(RefPtr<Browser> browser, PaintElementType type, const std::vector<Rect>& dirty,
               const void* buffer, int width, int height) override;

  // Decisions (set before use).
  bool windowless = false;
  std::function<RefPtr<ResourceHandler>(RefPtr<Request>)> serve;  // by URL; null: network
  std::function<bool(const std::string& url)> refuse_popup;
  std::function<bool(const std::string& url)> cancel_navigation;
  std::function<void(RefPtr<Browser>, RefPtr<ProcessMessage>)> on_message;

  // Records.
  mutable std::mutex mutex;
  std::vector<RefPtr<Browser>> created;
  std::vector<int> closed;
  std::vector<std::string> popup_urls;
  std::vector<std::string> loaded_urls;  // main frames at load end
  std::vector<std::string> browse_urls;
  std::vector<ConsoleLine> console;
  std::vector<HandledRequest> requests;
  Rect view{0, 0, 320, 200};
  struct Paint {
    int width;
    int height;
    std::vector<unsigned char> pixels;
  };
  std::vector<Paint> paints;

  // Waits for a console line starting with |prefix| and returns the rest.
  bool WaitForConsole(const std::string& prefix, std::string* rest, int timeout_ms);
  bool WaitForLoad(const std::string& url, int timeout_ms);
  bool HasConsole(const std::string& prefix);
  // How many console lines were exactly |message|.
  size_t CountConsole(const std::string& message);
};

// The test application: describes a page-bridge object, and answers its calls.
class BridgeApp : public App, public RenderProcessHandler {
 public:
  RefPtr<RenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(RefPtr<Browser> browser, RefPtr<Frame> frame,
                        RefPtr<V8Context> context) override;
  bool OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId source,
                                RefPtr<ProcessMessage> message) override;
  std::atomic<int> executes{0};
  std::atomic<int> refused{0};
};

// The Chromium backend for this test program (initialised on first use).
class ChromiumEnvironment {
 public:
  static ChromiumEnvironment& Get();
  // The application the environment starts with (before the first Get).
  static void UseApp(RefPtr<BridgeApp> app);
  bool ready() const { return ready_; }
  const std::string& problem() const { return problem_; }
  RefPtr<BridgeApp> app() { return app_; }
  pid_t browser_pid() const;
  // A plain X window to host a browser in.
  unsigned long CreateHostWindow(int width, int height);
  unsigned long ParentOfWindow(unsigned long window);
  void Shutdown();

 private:
  ChromiumEnvironment();
  bool ready_ = false;
  std::string problem_;
  RefPtr<BridgeApp> app_;
  pid_t xvfb_pid_ = -1;
  void* display_ = nullptr;
  std::string home_;
};

// Socket inodes of listening TCP sockets (IPv4 and IPv6).
std::vector<unsigned long> ListeningTcpInodes();
// Socket inodes held open by the processes of a process group.
std::vector<unsigned long> SocketInodesOfGroup(pid_t group);
// Peak resident memory of this process in bytes.
long PeakResidentBytes();
// Resident memory of this process in bytes now.
long ResidentBytes();

}  // namespace quorl_authoring_tool_shell::e2e

#endif  // QUORL_TESTS_E2E_FRAMEWORK_CHROMIUM_HARNESS_H_
