// Timing harness for the browser framework layer on real Chromium (not a test:
// it prints figures). Every figure is measured beside its reference in the same
// run and page, and reported as a ratio:
//   page-bridge round trip (call -> handler -> process message -> DOM event)
//     vs a postMessage round trip inside the page;
//   small intercepted request (fetch answered by a resource handler)
//     vs the same fetch of a blob: URL that never leaves the renderer;
//   200 MB body streamed by a resource handler through the layer
//     vs the same file loaded by the same Chromium from its file:// URL.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/framework/browser_host.h"
#include "shell/framework/task.h"
#include "tests/e2e/framework/chromium_harness.h"

using namespace quorl_authoring_tool_shell;
using namespace quorl_authoring_tool_shell::e2e;

namespace {

// Five minutes for each awaited console line.
constexpr int kDeadlineMs = 300000;

// Serves a file in 64 KiB reads, as a file handler does.
class FileHandler : public ResourceHandler {
 public:
  // If open fails, fd_ holds -1, and ProcessRequest then returns false.
  explicit FileHandler(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileHandler() override {
    if (fd_ >= 0) close(fd_);
  }
  // The file is already open, so the request continues at once.
  bool ProcessRequest(RefPtr<Request>, RefPtr<Callback> callback) override {
    if (fd_ < 0) return false;
    callback->Continue();
    return true;
  }
  // The length comes from seeking to the end, then the offset goes back to 0 so ReadResponse
  // starts at the first byte. The "*" origin header lets any page read the body.
  void GetResponseHeaders(RefPtr<Response> response, int64_t& length, std::string&) override {
    response->SetStatus(200);
    response->SetMimeType("application/octet-stream");
    HeaderMap headers;
    headers.emplace("Access-Control-Allow-Origin", "*");
    response->SetHeaderMap(headers);
    length = lseek(fd_, 0, SEEK_END);
    lseek(fd_, 0, SEEK_SET);
  }
  // Reads straight into the framework's buffer. End of file (0) and errors (-1) both report 0
  // bytes and return false, which ends the body.
  bool ReadResponse(void* data, int bytes_to_read, int& bytes_read, RefPtr<Callback>) override {
    ssize_t n = read(fd_, data, static_cast<size_t>(bytes_to_read));
    bytes_read = n > 0 ? static_cast<int>(n) : 0;
    return n > 0;
  }
  void Cancel() override {}

 private:
  int fd_;
};

class BenchApp : public BridgeApp {
 public:
  void OnBeforeCommandLineProcessing(const std::string&, RefPtr<CommandLine> command_line) override {
    // The file:// reference page reads its neighbour file.
    command_line->AppendSwitch("allow-file-access-from-files");
  }
};

// Returns the rest of the first console line that starts with prefix, or "timed out", which Field
// then reads as 0.
std::string Result(RefPtr<RecordingClient> client, const std::string& prefix) {
  std::string rest;
  if (!client->WaitForConsole(prefix, &rest, kDeadlineMs)) return "timed out";
  return rest;
}

// Returns the whitespace-separated number at index: Field("1.2 3.4 5.6", 1) is 3.4. A failed
// extraction stores 0, so text past the end, or text that is not a number, gives 0.
double Field(const std::string& text, int index) {
  std::istringstream in(text);
  double value = 0;
  for (int i = 0; i <= index; ++i) in >> value;
  return value;
}

}  // namespace

int main() {
  // UseApp is called before the first Get.
  ChromiumEnvironment::UseApp(new BenchApp);
  ChromiumEnvironment& env = ChromiumEnvironment::Get();
  if (!env.ready()) {
    fprintf(stderr, "Chromium not ready: %s\n", env.problem().c_str());
    return 1;
  }

  char dir_template[] = "/tmp/quorl-bench-XXXXXX";
  // mkdtemp fills dir_template in place and returns that same buffer.
  std::string dir = mkdtemp(dir_template);
  const int64_t kSize = 200ll * 1024 * 1024;
  {
    std::ofstream big(dir + "/big.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    // kSize / 1 MiB = 200 writes of the same block.
    for (int i = 0; i < kSize / (1 << 20); ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const char* kXhrLoad = R"(<body>bench<script>
    const runs = [];
    const once = () => new Promise((resolve, reject) => {
      const x = new XMLHttpRequest(); const t0 = performance.now();
      x.open('GET', 'big.bin'); x.responseType = 'arraybuffer';
      x.onload = () => resolve([performance.now() - t0, x.response.byteLength]);
      x.onerror = () => reject('failed'); x.send(); });
    (async () => { const times = []; let bytes = 0;
      for (let i = 0; i < 3; i++) { const [ms, n] = await once(); times.push(ms); bytes = n; }
      times.sort((a, b) => a - b);
      console.log('LOADED ' + times[1].toFixed(1) + ' ' + bytes);
    })().catch(e => console.log('LOADED failed ' + e));
  </script></body>)";
  {
    std::ofstream ref(dir + "/ref.html");
    ref << kXhrLoad;
  }

  RefPtr<RecordingClient> client = new RecordingClient;
  const std::string big_path = dir + "/big.bin";
  client->serve = [&](RefPtr<Request> request) -> RefPtr<ResourceHandler> {
    std::string url = request->GetURL();
    if (url == "https://app.test/big.bin") return new FileHandler(big_path);
    if (url == "https://app.test/small") return new StaticHandler(200, "text/plain", HeaderMap(), "ok");
    if (url == "https://app.test/stream.html") return new StaticHandler(200, "text/html", HeaderMap(), kXhrLoad);
    // The page routes quorlShell.dispatchEvent to its own target and waits there for 'echoed'. It
    // runs 20 warm-up rounds of each kind, then 500 bridge and postMessage pairs and 300 small and
    // blob pairs, alternating. pct takes index floor(n*p): p99 of 500 samples is index 495. Each
    // stats line prints p50, p95 and p99.
    if (url == "https://app.test/bench.html")
      return new StaticHandler(200, "text/html", HeaderMap(), R"(<body>bench<script>
        const pct = (a, p) => a[Math.min(a.length - 1, Math.floor(a.length * p))];
        const stats = a => { a.sort((x, y) => x - y); return pct(a, 0.5).toFixed(3) + ' ' + pct(a, 0.95).toFixed(3) + ' ' + pct(a, 0.99).toFixed(3); };
        const target = new EventTarget();
        window.quorlShell.dispatchEvent = e => target.dispatchEvent(e);
        const bridgeOnce = () => new Promise(r => { const t0 = performance.now();
          target.addEventListener('echoed', () => r(performance.now() - t0), {once: true});
          window.quorlShell.echo('x'); });
        const postOnce = () => new Promise(r => { const t0 = performance.now();
          window.addEventListener('message', () => r(performance.now() - t0), {once: true});
          window.postMessage('x', '*'); });
        const fetchOnce = async url => { const t0 = performance.now(); await (await fetch(url)).text(); return performance.now() - t0; };
        (async () => {
          const blobUrl = URL.createObjectURL(new Blob(['ok']));
          for (let i = 0; i < 20; i++) { await bridgeOnce(); await postOnce(); await fetchOnce('small'); await fetchOnce(blobUrl); }
          const b = [], p = [], s = [], l = [];
          for (let i = 0; i < 500; i++) { b.push(await bridgeOnce()); p.push(await postOnce()); }
          for (let i = 0; i < 300; i++) { s.push(await fetchOnce('small')); l.push(await fetchOnce(blobUrl)); }
          console.log('BRIDGE ' + stats(b)); console.log('POST ' + stats(p));
          console.log('SMALL ' + stats(s)); console.log('BLOB ' + stats(l));
        })();
      </script></body>)");
    return nullptr;
  };
  // Answers each 'echo' message by sending 'echoAnswer', carrying the same first string, back to
  // the renderer: the middle leg of the bridge round trip.
  client->on_message = [](RefPtr<Browser> browser, RefPtr<ProcessMessage> message) {
    if (message->GetName() != "echo") return;
    RefPtr<ProcessMessage> answer = ProcessMessage::Create("echoAnswer");
    answer->GetArgumentList()->SetString(0, message->GetArgumentList()->GetString(0));
    browser->SendProcessMessage(PID_RENDERER, answer);
  };

  // An 800x600 host window; the browser is created as a child that fills it.
  unsigned long host = env.CreateHostWindow(800, 600);
  WindowInfo info;
  info.SetAsChild(host, Rect{0, 0, 800, 600});
  BrowserHost::CreateBrowser(info, client, "https://app.test/bench.html", BrowserSettings());
  // The four lines are awaited in the order the page prints them.
  std::string bridge = Result(client, "BRIDGE ");
  std::string post = Result(client, "POST ");
  std::string small = Result(client, "SMALL ");
  std::string blob = Result(client, "BLOB ");
  // The ratios use p50 (Field 0). The 0.001 ms floor keeps a reference of 0 from being a divisor.
  printf("page-bridge round trip  ms p50/p95/p99: %s   postMessage: %s   ratio p50 %.1f\n",
         bridge.c_str(), post.c_str(), Field(bridge, 0) / std::max(Field(post, 0), 0.001));
  printf("small intercepted fetch ms p50/p95/p99: %s   blob: fetch: %s   ratio p50 %.1f\n",
         small.c_str(), blob.c_str(), Field(small, 0) / std::max(Field(blob, 0), 0.001));

  RefPtr<Browser> browser;
  {
    std::lock_guard<std::mutex> lock(client->mutex);
    // The first created browser is reused for both 200 MB loads.
    browser = client->created.empty() ? nullptr : client->created.front();
  }
  if (!browser) return 1;
  // Clears the console before navigating, so the previous page's LOADED line is not matched again.
  auto measure = [&](const std::string& url) {
    {
      std::lock_guard<std::mutex> lock(client->mutex);
      client->console.clear();
    }
    browser->GetMainFrame()->LoadURL(url);
    return Result(client, "LOADED ");
  };
  std::string streamed = measure("https://app.test/stream.html");
  std::string local = measure("file://" + dir + "/ref.html");
  double mb = kSize / 1048576.0;
  // MB/s = 200 / (ms / 1000), so 400 ms gives 500 MB/s. A "timed out" or "failed" line reads as 0
  // ms, which makes the rate infinite.
  double stream_rate = mb / (Field(streamed, 0) / 1000.0);
  double file_rate = mb / (Field(local, 0) / 1000.0);
  printf("200 MB body (median of 3): streamed %.0f ms (%.0f MB/s, %s)   file:// %.0f ms (%.0f MB/s)   ratio %.2f\n",
         Field(streamed, 0), stream_rate,
         static_cast<int64_t>(Field(streamed, 1)) == kSize ? "all bytes" : "SHORT",
         Field(local, 0), file_rate, stream_rate / file_rate);
  env.Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
