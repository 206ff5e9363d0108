// The local API in real Chromium, each figure beside its reference in one run:
//  - /api/file?method=read of a 200 MB file (XHR into an array buffer) beside
//    the same file read by the same Chromium from its own file:// URL;
//  - small-request latency of /api/file?method=exists (p50, p99) beside the
//    same request answered by a bare interception returning a constant.
// Run on an X display (for example under xvfb-run).
#include <json/reader.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/cef_objects/file_resource_handler.h"
#include "shell/framework/backend.h"
#include "shell/framework/browser_host.h"
#include "shell/framework/chromium/chromium_backend.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "shell/framework/message_loop.h"
#include "shell/framework/process.h"
#include "shell/framework/task.h"
#include "shell/linux/file_io_manager.h"
#include "shell/linux/platform_utils.h"
#include "tests/e2e/framework/chromium_harness.h"

namespace {

using namespace quorl_authoring_tool_shell;
using namespace quorl_authoring_tool_shell::e2e;

// The origin of the timing pages. Pages under it are answered only by client->serve, from the
// pages map.
constexpr char kPage[] = "https://bench.invalid/";
// 200 MiB, written below as 200 blocks of 1 MiB and divided back to MB for the report.
constexpr int64_t kBigSize = 200ll * 1024 * 1024;

// Lets the reference page read file:// URLs.
class BenchApp : public framework::App {
 public:
  // The switch is appended only for an empty processType.
  void OnBeforeCommandLineProcessing(const std::string& processType,
                                     framework::RefPtr<framework::CommandLine> commandLine) override {
    if (processType.empty()) commandLine->AppendSwitch("allow-file-access-from-files");
  }
};

// The timing page: runs `script` and logs "RESULT <json>".
std::string Page(const std::string& script) {
  // xhrRead and timeRead are shared by every script. Any rejection becomes a RESULT line carrying
  // an error object, so WaitForResult still returns, and main's isArray check stops the read
  // figures.
  return "<!DOCTYPE html><meta charset=utf-8><script>\n"
         "const xhrRead = (url) => new Promise((resolve, reject) => {\n"
         "  const x = new XMLHttpRequest(); x.open('GET', url); x.responseType = 'arraybuffer';\n"
         "  x.onload = () => resolve(x.response.byteLength); x.onerror = () => reject(new Error(url));\n"
         "  x.send(); });\n"
         "const timeRead = async (url) => { const t = performance.now(); const n = await xhrRead(url);\n"
         "  return { ms: performance.now() - t, bytes: n }; };\n"
         "(async () => {\n" + script + "\n})().catch(e => console.log('RESULT {\"error\":\"' + e + '\"}'));\n"
         "</script>";
}

// Waits up to 600 000 ms for a console line starting with "RESULT ", and exits the process with 1
// if none arrives. The console is then cleared under the client's mutex, so the next call starts
// from an empty console.
std::string WaitForResult(RecordingClient* client, const std::string& label) {
  std::string result;
  if (!client->WaitForConsole("RESULT ", &result, 600000)) {
    std::cerr << label << ": no result\n";
    exit(1);
  }
  std::lock_guard<std::mutex> lock(client->mutex);
  client->console.clear();
  return result;
}

// Parses the whole text with jsoncpp. It returns false on malformed JSON, and the error text is
// not used.
bool ParseJson(const std::string& text, Json::Value* value) {
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

// Takes the median by sorting: index 1 of 3 rounds, or the upper middle element for an even count.
// An empty array gives 0.
double MedianMs(const Json::Value& rounds) {
  std::vector<double> ms;
  for (const Json::Value& round : rounds) ms.push_back(round["ms"].asDouble());
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

}  // namespace

int main() {
  // DISPLAY must be set and non-empty. Exit code 2 keeps this case apart from the start-up
  // failures, which return 1.
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::cerr << "needs an X display: run under xvfb-run\n";
    return 2;
  }
  // mkdtemp rewrites the XXXXXX inside folder's own buffer, so folder names the created folder
  // afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "quorl-api-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  const std::string home = folder + "/home";
  std::filesystem::create_directories(home);
  // HOME and the XDG folders point into the temporary folder, so anything written under them is
  // removed with it by remove_all at the end.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  const std::string big = folder + "/big.bin";
  {
    std::ofstream out(big, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (int64_t written = 0; written < kBigSize; written += static_cast<int64_t>(block.size())) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((written + i) * 131 >> 7);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const std::string small = folder + "/small.txt";
  // A one-byte file. The latency requests only ask whether it exists.
  std::ofstream(small) << "x";

  framework::SetBackend(&framework::chromium::ChromiumBackendInstance());
  framework::Settings settings;
  std::string problem;
  framework::RefPtr<BenchApp> app(new BenchApp());
  // Initialize runs only if CheckRuntime succeeds, so problem may be empty when Initialize is the
  // one that fails.
  if (!framework::CheckRuntime(settings, &problem) || !framework::Initialize(framework::MainArgs(), settings, app)) {
    std::cerr << "Chromium did not start: " << problem << "\n";
    return 1;
  }
  // Routes framework UI task wakeups to the harness pump. It is unset again before Shutdown.
  framework::SetUiTaskWakeup([] { WakeUiPump(); });
  framework::AddCrossOriginWhitelistEntry("https://bench.invalid", "https", "quorl-shell", false);

  framework::RefPtr<file_io::FileIOManagerBase> files(new FileIOManager());
  PlatformUtils platformUtils;
  std::mutex pagesMutex;
  std::map<std::string, std::string> pages;
  framework::RefPtr<RecordingClient> client(new RecordingClient());
  // Called for each intercepted request. The path drops the query, so
  // ".../api/file?method=read&file=..." matches /api/file. Each request gets a fresh handler, and
  // an unknown path returns nullptr.
  client->serve = [&](framework::RefPtr<framework::Request> request) -> framework::RefPtr<framework::ResourceHandler> {
    const std::string url = request->GetURL();
    const std::string path = url.substr(0, url.find('?'));
    if (path == "https://quorl-shell/api/file") {
      return new cef_objects::FileResourceHandler(files, &platformUtils);
    }
    // The reference: the same kind of request, answered with a constant.
    if (path == "https://quorl-shell/constant") return new StaticHandler(200, "text/json", {}, "");
    // main fills pages under pagesMutex, while this callback may run on another thread.
    std::lock_guard<std::mutex> lock(pagesMutex);
    auto it = pages.find(path);
    return it == pages.end() ? nullptr : new StaticHandler(200, "text/html", {}, it->second);
  };
  auto open = [&](const std::string& url) {
    framework::WindowInfo info;
    framework::BrowserHost::CreateBrowser(info, client, url, framework::BrowserSettings());
  };
  const std::string encodedBig = "file=" + big;  // only "/" and letters: no escaping needed
  const std::string encodedSmall = "file=" + small;

  // 1. Throughput: API read, then the same file from file://, three rounds each.
  {
    std::lock_guard<std::mutex> lock(pagesMutex);
    pages[std::string(kPage) + "read.html"] = Page(
        "const rounds = []; for (let i = 0; i < 3; ++i) rounds.push(await timeRead("
        "'https://quorl-shell/api/file?method=read&" + encodedBig + "'));\n"
        "console.log('RESULT ' + JSON.stringify(rounds));");
  }
  std::ofstream(folder + "/read.html") << Page(
      "const rounds = []; for (let i = 0; i < 3; ++i) rounds.push(await timeRead('file://" + big + "'));\n"
      "console.log('RESULT ' + JSON.stringify(rounds));");
  open(std::string(kPage) + "read.html");
  const std::string apiRead = WaitForResult(client.get(), "api read");
  open("file://" + folder + "/read.html");
  const std::string fileRead = WaitForResult(client.get(), "file read");

  // 2. Latency: 2000 sequential requests each, measured alternately in blocks.
  {
    std::lock_guard<std::mutex> lock(pagesMutex);
    // 50 warm-up pairs are discarded, then 20 blocks of 100 alternating pairs give 2000 samples
    // per URL, so slow drift affects both sides alike. pct takes index round(p*(n-1)): with 2000
    // samples, p50 is index 1000 and p99 is index round(1979.01) = 1979.
    pages[std::string(kPage) + "latency.html"] = Page(
        "const sample = async (url) => { const t = performance.now(); const r = await fetch(url);\n"
        "  await r.arrayBuffer(); return performance.now() - t; };\n"
        "const api = [], constant = [];\n"
        "for (let i = 0; i < 50; ++i) { await sample('https://quorl-shell/api/file?method=exists&" + encodedSmall +
        "'); await sample('https://quorl-shell/constant?method=exists&" + encodedSmall + "'); }\n"
        "for (let block = 0; block < 20; ++block) for (let i = 0; i < 100; ++i) {\n"
        "  api.push(await sample('https://quorl-shell/api/file?method=exists&" + encodedSmall + "'));\n"
        "  constant.push(await sample('https://quorl-shell/constant?method=exists&" + encodedSmall + "')); }\n"
        "const pct = (a, p) => { const s = a.slice().sort((x, y) => x - y); return s[Math.round(p * (s.length - 1))]; };\n"
        "console.log('RESULT ' + JSON.stringify({ api: [pct(api, 0.5), pct(api, 0.99)],"
        " constant: [pct(constant, 0.5), pct(constant, 0.99)] }));");
  }
  open(std::string(kPage) + "latency.html");
  const std::string latency = WaitForResult(client.get(), "latency");

  Json::Value apiRounds, fileRounds, latencies;
  // Only the two read results are checked for shape. A missing latency field reads as 0.0 through
  // asDouble.
  if (!ParseJson(apiRead, &apiRounds) || !ParseJson(fileRead, &fileRounds) || !ParseJson(latency, &latencies) ||
      !apiRounds.isArray() || !fileRounds.isArray()) {
    std::cerr << "unexpected results: " << apiRead << " " << fileRead << " " << latency << "\n";
    return 1;
  }
  const double apiMs = MedianMs(apiRounds);
  const double fileMs = MedianMs(fileRounds);
  const double mb = static_cast<double>(kBigSize) / (1024 * 1024);
  std::cout << "Local API in Chromium\n"
            << "  read of a " << mb << " MB file (median of 3):\n"
            << "    /api/file?method=read: " << apiMs << " ms, " << mb * 1000 / apiMs << " MB/s\n"
            << "    file:// (reference):   " << fileMs << " ms, " << mb * 1000 / fileMs << " MB/s\n"
            << "    throughput ratio api / file://: " << fileMs / apiMs << "\n"
            << "  method=exists latency over 2000 requests each:\n"
            << "    /api/file:             p50 " << latencies["api"][0].asDouble() << " ms, p99 "
            << latencies["api"][1].asDouble() << " ms\n"
            << "    constant (reference):  p50 " << latencies["constant"][0].asDouble() << " ms, p99 "
            << latencies["constant"][1].asDouble() << " ms\n"
            << "    ratio p50: " << latencies["api"][0].asDouble() / latencies["constant"][0].asDouble()
            << ", p99: " << latencies["api"][1].asDouble() / latencies["constant"][1].asDouble() << "\n";

  // The wakeup hook set after Initialize is cleared before Shutdown.
  framework::SetUiTaskWakeup(nullptr);
  framework::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
