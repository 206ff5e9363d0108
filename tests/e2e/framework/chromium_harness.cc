/*
 * Runs a real Chromium backend for end-to-end tests and records what it reports. A process-wide
 * singleton environment creates a private HOME, attaches to an X display (starting Xvfb when
 * DISPLAY is unset or empty), initialises the framework once, and routes UI-task wakeups into one
 * shared condition variable. Browser callbacks land in RecordingClient, which appends to
 * mutex-guarded vectors and signals the same condition variable, so RunUntil on the UI thread
 * re-checks a test's predicate after each event. Resource handlers serve fixed or generated
 * bodies, and small /proc readers report sockets and memory.
 */
#include "tests/e2e/framework/chromium_harness.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/framework/backend.h"
#include "shell/framework/chromium/chromium_backend.h"
#include "shell/framework/process.h"
#include "shell/framework/task.h"
#include "shell/framework/v8_context.h"

namespace quorl_authoring_tool_shell::e2e {

namespace {

// Shared by every waker and by RunUntil: any thread sets pump_woken through NotifyPump, and
// RunUntil clears it after each wait, so a notify that comes before the wait begins is not lost.
std::mutex pump_mutex;
std::condition_variable pump_cv;
bool pump_woken = false;

// The flag is set under the lock so a waiter between its predicate check and its sleep cannot miss
// the wakeup.
void NotifyPump() {
  std::lock_guard<std::mutex> lock(pump_mutex);
  pump_woken = true;
  pump_cv.notify_all();
}

}  // namespace

void WakeUiPump() { NotifyPump(); }

// Each round runs pending UI tasks before testing done, so a condition made true by a task is seen
// in the same round; after the deadline one final round still runs tasks and checks done before
// returning false.
bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int64_t next = -1;
    RunPendingUiTasks(&next);
    if (done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto wait = deadline - now;
    // RunPendingUiTasks reports the delay to its next delayed task through next (left at -1 when
    // none); the sleep is capped by both that delay and the deadline, e.g. timeout 1000 ms, 300 ms
    // gone, next 50 waits at most 50 ms.
    if (next >= 0) wait = std::min<std::chrono::steady_clock::duration>(wait, std::chrono::milliseconds(next));
    std::unique_lock<std::mutex> lock(pump_mutex);
    pump_cv.wait_for(lock, wait, [] { return pump_woken; });
    // Wakeups coalesce: several events before this point cause a single extra round, which is
    // enough because done re-reads all state.
    pump_woken = false;
  }
}

// ---- handlers ----

StaticHandler::StaticHandler(int status, std::string mime, HeaderMap headers, std::string body)
    : status_(status), mime_(std::move(mime)), headers_(std::move(headers)), body_(std::move(body)) {}

// Headers and body already exist, so the request continues at once on the calling thread.
bool StaticHandler::ProcessRequest(RefPtr<Request>, RefPtr<Callback> callback) {
  callback->Continue();
  return true;
}

// The full body length is known up front; the redirect out-parameter is left untouched.
void StaticHandler::GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string&) {
  response->SetStatus(status_);
  response->SetMimeType(mime_);
  response->SetHeaderMap(headers_);
  length = static_cast<int64_t>(body_.size());
}

// Copies the next chunk from offset_ and returns false with bytes_read 0 once the body is used up;
// e.g. a 10-byte body read 4 at a time gives 4, 4, 2, then false.
bool StaticHandler::ReadResponse(void* data, int bytes_to_read, int& bytes_read, RefPtr<Callback>) {
  size_t n = std::min(body_.size() - offset_, static_cast<size_t>(bytes_to_read));
  bytes_read = static_cast<int>(n);
  if (n == 0) return false;
  memcpy(data, body_.data() + offset_, n);
  offset_ += n;
  return true;
}

// Unlike StaticHandler, continuing is posted to the FILE thread, so headers are fetched only after
// an asynchronous hop.
bool PatternHandler::ProcessRequest(RefPtr<Request>, RefPtr<Callback> callback) {
  PostTask(TID_FILE, [callback] { callback->Continue(); });
  return true;
}

void PatternHandler::GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string&) {
  response->SetStatus(200);
  response->SetMimeType("application/octet-stream");
  length = size_;
}

bool PatternHandler::ReadResponse(void* data, int bytes_to_read, int& bytes_read,
                                  RefPtr<Callback> callback) {
  bytes_read = 0;
  // End of body is checked before any deferral, so a finished stream never posts another Continue.
  if (offset_ >= size_) return false;
  // reads_ counts every call: odd calls produce data, even calls return true with bytes_read 0 and
  // post Continue from the FILE thread, unless a deferral is still pending.
  if (++reads_ % 2 == 0 && !pending_ready_) {
    // Not ready yet: the data "arrives" from the FILE thread.
    pending_ready_ = true;
    PostTask(TID_FILE, [callback] { callback->Continue(); });
    return true;
  }
  pending_ready_ = false;
  // Each chunk is capped at 32768 bytes and at the remainder; e.g. size 100000 with 65536-byte
  // reads yields 32768, 32768, 32768, then 1696.
  int64_t n = std::min<int64_t>(std::min(bytes_to_read, 32768), size_ - offset_);
  auto* out = static_cast<unsigned char*>(data);
  // Bytes depend only on absolute position, so any chunking produces the same stream and a test
  // can check it with PatternByte.
  for (int64_t i = 0; i < n; ++i) out[i] = PatternByte(offset_ + i);
  offset_ += n;
  bytes_read = static_cast<int>(n);
  return true;
}

// ---- recording client ----

void RecordingClient::OnAfterCreated(RefPtr<Browser> browser) {
  // Every recording callback follows this pattern: append under the record mutex, then wake the
  // pump so a waiting RunUntil re-checks its condition.
  std::lock_guard<std::mutex> lock(mutex);
  created.push_back(browser);
  NotifyPump();
}

void RecordingClient::OnBeforeClose(RefPtr<Browser> browser) {
  std::lock_guard<std::mutex> lock(mutex);
  closed.push_back(browser->GetIdentifier());
  NotifyPump();
}

bool RecordingClient::OnBeforePopup(RefPtr<Browser>, RefPtr<Frame>, const std::string& url,
                                    const std::string&, WindowOpenDisposition, bool,
                                    const PopupFeatures&, WindowInfo&, RefPtr<Client>&,
                                    BrowserSettings&, bool*) {
  std::lock_guard<std::mutex> lock(mutex);
  popup_urls.push_back(url);
  NotifyPump();
  // Returns true only when refuse_popup is set and answers true for this URL; an empty
  // refuse_popup always gives false.
  return refuse_popup && refuse_popup(url);
}

void RecordingClient::OnLoadEnd(RefPtr<Browser>, RefPtr<Frame> frame, int) {
  std::lock_guard<std::mutex> lock(mutex);
  // Only main-frame load ends are recorded, so WaitForLoad ignores subframes.
  if (frame->IsMain()) loaded_urls.push_back(frame->GetURL());
  NotifyPump();
}

void RecordingClient::OnLoadError(RefPtr<Browser>, RefPtr<Frame>, ErrorCode, const std::string&,
                                  const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex);
  // Errors from any frame share loaded_urls with an "error:" prefix, so WaitForLoad("error:" +
  // url) waits for a failed load.
  loaded_urls.push_back("error:" + url);
  NotifyPump();
}

void RecordingClient::OnAddressChange(RefPtr<Browser>, RefPtr<Frame>, const std::string&) {}

bool RecordingClient::OnConsoleMessage(RefPtr<Browser> browser, const std::string& message,
                                       const std::string&, int) {
  std::lock_guard<std::mutex> lock(mutex);
  console.push_back({browser->GetIdentifier(), message});
  NotifyPump();
  return true;
}

bool RecordingClient::OnBeforeBrowse(RefPtr<Browser>, RefPtr<Frame>, RefPtr<Request> request, bool) {
  std::lock_guard<std::mutex> lock(mutex);
  browse_urls.push_back(request->GetURL());
  NotifyPump();
  // Returns true only when cancel_navigation is set and answers true for the request's URL.
  return cancel_navigation && cancel_navigation(request->GetURL());
}

RefPtr<ResourceHandler> RecordingClient::GetResourceHandler(RefPtr<Browser> browser,
                                                            RefPtr<Frame> frame,
                                                            RefPtr<Request> request) {
  // The record is built before taking the mutex; with a null frame the name is empty, is_main
  // false and both ids 0.
  HandledRequest record;
  record.browser_id = browser->GetIdentifier();
  record.url = request->GetURL();
  record.method = request->GetMethod();
  record.frame_name = frame ? frame->GetName() : std::string();
  record.frame_is_main = frame && frame->IsMain();
  record.frame_id = frame ? frame->GetIdentifier() : 0;
  RefPtr<Frame> parent = frame ? frame->GetParent() : nullptr;
  record.parent_frame_id = parent ? parent->GetIdentifier() : 0;
  if (RefPtr<PostData> post = request->GetPostData()) {
    PostData::ElementVector elements;
    post->GetElements(elements);
    for (auto& e : elements) {
      // The buffer is sized from GetBytesCount before GetBytes fills it; all elements are appended
      // in order into one body string.
      std::string bytes(e->GetBytesCount(), '\0');
      e->GetBytes(bytes.size(), bytes.data());
      record.body += bytes;
    }
  }
  // serve runs outside the lock, so it may itself read the records without deadlocking on the
  // non-recursive mutex; a null serve or null result returns no handler.
  RefPtr<ResourceHandler> handler = serve ? serve(request) : nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  requests.push_back(record);
  NotifyPump();
  return handler;
}

bool RecordingClient::OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId,
                                               RefPtr<ProcessMessage> message) {
  // No lock is held while on_message runs, so the callback must take mutex itself to touch the
  // records.
  if (on_message) on_message(browser, message);
  NotifyPump();
  return true;
}

bool RecordingClient::GetViewRect(RefPtr<Browser>, Rect& rect) {
  std::lock_guard<std::mutex> lock(mutex);
  // view is read under the lock, so a test may change it while rendering continues.
  rect = view;
  return true;
}

void RecordingClient::OnPaint(RefPtr<Browser>, PaintElementType, const std::vector<Rect>&,
                              const void* buffer, int width, int height) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  // Copies width * height * 4 bytes; the size_t cast before multiplying keeps the product out of
  // int, e.g. 320x200 copies 256000 bytes.
  paints.push_back({width, height, std::vector<unsigned char>(bytes, bytes + size_t(width) * height * 4)});
  NotifyPump();
}

bool RecordingClient::HasConsole(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& line : console)
    if (line.message.rfind(prefix, 0) == 0) return true;
  return false;
}

size_t RecordingClient::CountConsole(const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex);
  return std::count_if(console.begin(), console.end(),
                       [&](const ConsoleLine& line) { return line.message == message; });
}

bool RecordingClient::WaitForConsole(const std::string& prefix, std::string* rest, int timeout_ms) {
  bool found = RunUntil([&] { return HasConsole(prefix); }, timeout_ms);
  // rest receives the text after the prefix from the earliest matching line, which may not be the
  // one that ended the wait.
  if (found && rest) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& line : console)
      if (line.message.rfind(prefix, 0) == 0) {
        *rest = line.message.substr(prefix.size());
        break;
      }
  }
  return found;
}

bool RecordingClient::WaitForLoad(const std::string& url, int timeout_ms) {
  return RunUntil(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& u : loaded_urls)
          if (u == url) return true;
        return false;
      },
      timeout_ms);
}

// ---- bridge application ----

namespace {

// Counts each call in executes, and on an argument mismatch counts refused and sets the rule's
// exception with retval untouched; otherwise it sends the first argument to the browser process in
// a message named after the function and returns true to the page.
class EchoHandler : public V8Handler {
 public:
  explicit EchoHandler(BridgeApp* app) : app_(app) {}
  bool Execute(const std::string& name, RefPtr<V8Value>, const V8ValueList& arguments,
               RefPtr<V8Value>& retval, std::string& exception) override {
    ++app_->executes;
    std::optional<V8ArgumentRule> rule = GetArgumentRule(name);
    if (!ArgumentsMatchRule(*rule, arguments)) {
      ++app_->refused;
      exception = rule->exception;
      return true;
    }
    RefPtr<V8Context> context = V8Context::GetCurrentContext();
    RefPtr<ProcessMessage> message = ProcessMessage::Create(name);
    // Only the first argument is forwarded; any further arguments are dropped.
    message->GetArgumentList()->SetString(0, arguments[0]->GetStringValue());
    context->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
    retval = V8Value::CreateBool(true);
    return true;
  }
  std::optional<V8ArgumentRule> GetArgumentRule(const std::string&) override {
    V8ArgumentRule rule;
    rule.min_count = 1;
    rule.kinds = {V8ArgumentKind::kNonEmptyString};
    rule.exception = "echo needs one non-empty string";
    return rule;
  }

 private:
  BridgeApp* app_;
};

}  // namespace

void BridgeApp::OnContextCreated(RefPtr<Browser>, RefPtr<Frame> frame, RefPtr<V8Context> context) {
  // Only main frames get the bridge object; contexts of subframes are left as they are.
  if (!frame || !frame->IsMain()) return;
  RefPtr<V8Value> object = V8Value::CreateObject();
  object->SetValue("version", V8Value::CreateString("1.2.3.4"));
  object->SetValue("bits", V8Value::CreateInt(64));
  object->SetValue("echo", V8Value::CreateFunction("echo", new EchoHandler(this)));
  context->GetGlobal()->SetValue("quorlShell", object);
}

bool BridgeApp::OnProcessMessageReceived(RefPtr<Browser> browser, ProcessId,
                                         RefPtr<ProcessMessage> message) {
  // Any other message name returns false, leaving it unhandled here.
  if (message->GetName() != "echoAnswer") return false;
  std::string text = message->GetArgumentList()->GetString(0);
  browser->GetMainFrame()->ExecuteJavaScript(
      "window.quorlShell.dispatchEvent(new CustomEvent('echoed', {detail: '" + text + "'}));",
      browser->GetMainFrame()->GetURL(), 0);
  return true;
}

// ---- environment ----

namespace {
RefPtr<BridgeApp>& ChosenApp() {
  // Allocated once and never destroyed, so the reference stays valid during program exit; Get uses
  // the same idea.
  static RefPtr<BridgeApp>* app = new RefPtr<BridgeApp>;
  return *app;
}
}  // namespace

// Takes effect only before the first Get, since the constructor reads ChosenApp once.
void ChromiumEnvironment::UseApp(RefPtr<BridgeApp> app) { ChosenApp() = app; }

ChromiumEnvironment& ChromiumEnvironment::Get() {
  static ChromiumEnvironment* environment = new ChromiumEnvironment;
  return *environment;
}

// Each failure stores a reason in problem_ and returns with ready_ still false, skipping all later
// steps; tests are expected to check ready() and problem().
ChromiumEnvironment::ChromiumEnvironment() {
  // A private HOME (and profile, caches) for everything Chromium writes.
  char home[] = "/tmp/quorl-e2e-home-XXXXXX";
  if (!mkdtemp(home)) {
    problem_ = "no temporary home";
    return;
  }
  home_ = home;
  // These settings are process-wide and are made before the backend is initialised, so it sees
  // them.
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
  // An empty DISPLAY counts as unset.
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    // Our own virtual display; Xvfb writes its number to the pipe when ready.
    int fds[2];
    if (pipe(fds) != 0) {
      problem_ = "no pipe";
      return;
    }
    xvfb_pid_ = fork();
    if (xvfb_pid_ == 0) {
      // Xvfb gets its own process group so Shutdown can signal the whole group with kill(-pid).
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a crashed test
      // The pipe's write end becomes descriptor 3, the one named by -displayfd 3.
      dup2(fds[1], 3);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // _exit skips this copy's atexit handlers and stdio buffers if exec fails.
      _exit(127);
    }
    // Closing the parent's write end lets read see end of file if Xvfb exits without writing.
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
      problem_ = "Xvfb did not start";
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  display_ = XOpenDisplay(nullptr);
  if (!display_) {
    problem_ = "no X display";
    return;
  }
  SetBackend(&chromium::ChromiumBackendInstance());
  Settings settings;
  if (!CheckRuntime(settings, &problem_)) return;
  // The app given to UseApp if any, else a new BridgeApp.
  app_ = ChosenApp() ? ChosenApp() : RefPtr<BridgeApp>(new BridgeApp);
  MainArgs args;
  if (!Initialize(args, settings, app_)) {
    problem_ = "framework initialisation failed";
    return;
  }
  // UI tasks wake the pump that runs them.
  SetUiTaskWakeup([] { NotifyPump(); });
  ready_ = true;
}

pid_t ChromiumEnvironment::browser_pid() const {
  return chromium::ChromiumBackendInstance().browser_process_id();
}

unsigned long ChromiumEnvironment::CreateHostWindow(int width, int height) {
  Display* d = static_cast<Display*>(display_);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, 0, 0);
  XMapWindow(d, w);
  // XSync makes the server process the create and map requests before the window id is returned.
  XSync(d, False);
  return w;
}

unsigned long ChromiumEnvironment::ParentOfWindow(unsigned long window) {
  Display* d = static_cast<Display*>(display_);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // Returns 0 when the query fails; the child list is freed because only the parent is wanted.
  if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

void ChromiumEnvironment::Shutdown() {
  // Removing the wakeup first stops tasks from notifying during teardown; ready_, display_ and
  // xvfb_pid_ are reset so a second call skips those steps.
  SetUiTaskWakeup(nullptr);
  if (ready_) framework::Shutdown();
  ready_ = false;
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
  display_ = nullptr;
  if (xvfb_pid_ > 0) {
    // The negative pid signals the whole group created by setpgid; waitpid then reaps Xvfb.
    kill(-xvfb_pid_, SIGTERM);
    int status;
    waitpid(xvfb_pid_, &status, 0);
    xvfb_pid_ = -1;
  }
  if (!home_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(home_, ignored);
  }
}

// ---- process facts ----

std::vector<unsigned long> ListeningTcpInodes() {
  // The inode is the tenth whitespace-separated column; a file that cannot be opened adds nothing.
  std::vector<unsigned long> inodes;
  for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout;
      unsigned long inode = 0;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
      if (state == "0A") inodes.push_back(inode);  // LISTEN
    }
  }
  return inodes;
}

std::vector<unsigned long> SocketInodesOfGroup(pid_t group) {
  std::vector<unsigned long> inodes;
  DIR* proc = opendir("/proc");
  if (!proc) return inodes;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = atoi(entry->d_name);
    // Non-numeric entries give atoi 0 and are skipped, as are processes in other groups.
    if (pid <= 0 || getpgid(pid) != group) continue;
    std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(fd_dir.c_str());
    if (!fds) continue;
    while (dirent* fd = readdir(fds)) {
      char target[256];
      // readlink does not add a terminator, hence the size minus one and the explicit 0 after the
      // n bytes.
      ssize_t n = readlink((fd_dir + "/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = 0;
      unsigned long inode;
      // Only "socket:[N]" targets match; links to files, pipes and the like are skipped.
      if (sscanf(target, "socket:[%lu]", &inode) == 1) inodes.push_back(inode);
    }
    closedir(fds);
  }
  closedir(proc);
  return inodes;
}

namespace {

// atol skips the spaces after the key and stops at " kB", e.g. "VmRSS:   12345 kB" gives 12345; a
// missing key gives 0.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return atol(line.c_str() + strlen(key));
  return 0;
}

}  // namespace

// Kilobytes to bytes, e.g. 12345 kB becomes 12641280.
long PeakResidentBytes() { return StatusKb("VmHWM:") * 1024; }
long ResidentBytes() { return StatusKb("VmRSS:") * 1024; }

}  // namespace quorl_authoring_tool_shell::e2e
