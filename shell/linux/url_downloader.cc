/*
 * Runs HTTP(S) GET downloads, one std::thread per request, and hands each result to the caller's
 * completion on that thread. Download first tries ReadLocal, which serves the configured local
 * host from a folder, and otherwise uses libcurl with a proxy chosen from the shell's settings.
 * Shared settings are guarded by lock_ and copied out before use, so no transfer holds the lock.
 * abort_ is polled by the progress callback, so StopAll can end transfers before joining them.
 * Finished threads are joined by the next Start.
 */
#include "shell/linux/url_downloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "deployment_values.h"

namespace quorl_authoring_tool_shell {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;  // fail when less than a byte a second for this long
constexpr int kNotFound = 404;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string TrimSpaces(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

// The loop runs while start is at most size, so a trailing piece is included; empty and blank
// pieces are dropped. For example, "a; ;b;" split on ";" gives {"a","b"}.
std::vector<std::string> SplitAny(const std::string& text, const char* separators) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    std::string piece = TrimSpaces(text.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(piece);
    start = end + 1;
  }
  return pieces;
}

// A proxy rule's server in the transfer library's form; empty for "direct".
std::string CurlProxyServer(const std::string& server) {
  std::string lower = Lower(server);
  if (lower.rfind("direct://", 0) == 0) return std::string();
  if (lower.rfind("socks://", 0) == 0) return "socks4://" + server.substr(8);
  return server;
}

// Bypass entries become libcurl's comma-separated list: "<local>" becomes localhost, and schemes
// and leading "*" or "." are stripped. For example, "*.example.com;<local>" gives
// "example.com,localhost".
std::string CurlBypassList(const std::string& list) {
  std::string result;
  for (std::string host : SplitAny(list, ",; \t")) {
    if (host == "<local>") {
      host = "localhost";
    } else {
      size_t scheme = host.find("://");
      if (scheme != std::string::npos) host = host.substr(scheme + 3);
      while (!host.empty() && (host.front() == '*' || host.front() == '.')) host.erase(0, 1);
    }
    if (host.empty()) continue;
    if (!result.empty()) result += ",";
    result += host;
  }
  return result;
}

void EnsureCurlInitialized() {
  // Initializing a static local runs curl_global_init once, without races, when the first
  // downloader is built.
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialized;
}

// Shared by the write and progress callbacks of one transfer: data points at the outcome's buffer
// and abort points at the downloader's flag.
struct TransferState {
  std::string* data;
  const std::atomic<bool>* abort;
  bool tooLarge = false;
};

size_t OnData(char* bytes, size_t size, size_t count, void* context) {
  auto* state = static_cast<TransferState*>(context);
  size_t length = size * count;
  // The size is checked before appending, so the stored body never exceeds kMaximumBody; with 64
  // MiB already stored, even a 1-byte chunk fails.
  if (state->data->size() + length > UrlDownloader::kMaximumBody) {
    state->tooLarge = true;
    return 0;  // ends the transfer with an error
  }
  state->data->append(bytes, length);
  return length;
}

int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl abort the transfer, so StopAll also ends a stalled download.
  return static_cast<TransferState*>(context)->abort->load() ? 1 : 0;
}

}  // namespace

// Rules look like "http=h:80;socks=s:1080", or a bare server that applies to every scheme. The
// first rule of each kind wins, and the precedence is scheme rule, then bare server, then socks.
// For scheme https, "http=a:1;b:2" gives b:2; for ftp with only "http=a:1", the proxy is set
// empty, so no proxy is used even if the environment names one.
CurlProxyChoice ChooseCurlProxy(const core::ProxySettings& proxy, const std::string& urlScheme) {
  CurlProxyChoice choice;
  if (proxy.noProxyServer) {
    choice.setProxy = true;  // empty: direct, whatever the environment says
    return choice;
  }
  if (!proxy.proxyServer.empty()) {
    std::string scheme = Lower(urlScheme);
    std::string forScheme, general, socks;
    bool haveScheme = false, haveGeneral = false, haveSocks = false;
    for (const std::string& rule : SplitAny(proxy.proxyServer, ";")) {
      size_t equals = rule.find('=');
      if (equals == std::string::npos) {
        if (!haveGeneral) general = rule, haveGeneral = true;
        continue;
      }
      std::string ruleScheme = Lower(TrimSpaces(rule.substr(0, equals)));
      std::string server = TrimSpaces(rule.substr(equals + 1));
      if (ruleScheme == scheme && !haveScheme) forScheme = server, haveScheme = true;
      if (ruleScheme == "socks" && !haveSocks) socks = "socks4://" + server, haveSocks = true;
    }
    choice.setProxy = true;
    if (haveScheme) {
      choice.proxy = CurlProxyServer(forScheme);
    } else if (haveGeneral) {
      choice.proxy = CurlProxyServer(general);
    } else if (haveSocks) {
      choice.proxy = socks;
    }  // else: no rule for this scheme, so no proxy
  }
  // The bypass list applies even when proxyServer is empty, so it also limits a proxy taken from
  // the environment.
  if (!proxy.bypassList.empty()) {
    choice.setNoProxy = true;
    choice.noProxy = CurlBypassList(proxy.bypassList);
  }
  return choice;
}

UrlDownloader::UrlDownloader() { EnsureCurlInitialized(); }

UrlDownloader::~UrlDownloader() { StopAll(); }

void UrlDownloader::SetProxy(const core::ProxySettings& proxy) {
  std::lock_guard<std::mutex> hold(lock_);
  proxy_ = proxy;
}

void UrlDownloader::SetLocalContent(const std::string& host, const std::string& folder) {
  std::lock_guard<std::mutex> hold(lock_);
  localHost_ = Lower(host);
  localFolder_ = folder;
}

void UrlDownloader::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    // finished is set as the thread's last step, so this join waits at most for the thread to
    // exit.
    if ((*it)->finished.load()) {
      (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool UrlDownloader::Start(const std::string& url, Completion done) {
  if (url.empty() || !done) return false;
  std::lock_guard<std::mutex> hold(lock_);
  if (stopped_) return false;
  ReapFinished();
  auto worker = std::make_unique<Worker>();
  // The Worker lives on the heap, so self stays valid after the unique_ptr moves into workers_.
  Worker* self = worker.get();
  // std::thread throws system_error when no thread can be created; the worker is then destroyed
  // without a joinable thread, and done is never called.
  try {
    worker->thread = std::thread([this, self, url, done = std::move(done)]() {
      done(Download(url));
      self->finished.store(true);
    });
  } catch (const std::system_error&) {
    return false;
  }
  workers_.push_back(std::move(worker));
  return true;
}

void UrlDownloader::StopAll() {
  // The workers are swapped out under the lock and joined after it is released, because a running
  // Download takes lock_ and would wait forever on a join made while the lock is held.
  std::list<std::unique_ptr<Worker>> workers;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    abort_.store(true);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker->thread.join();
}

bool UrlDownloader::ReadLocal(const std::string& url, DownloadOutcome* outcome) {
  std::string host, folder;
  {
    std::lock_guard<std::mutex> hold(lock_);
    host = localHost_;
    folder = localFolder_;
  }
  // Local content stays off until both a host and a folder are set.
  if (host.empty() || folder.empty()) return false;
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  char* scheme = nullptr;
  char* urlHost = nullptr;
  char* path = nullptr;
  // A URL counts as local only when it is http or https and its host equals localHost_, ignoring
  // case; the && chain stops at the first failing step.
  bool local = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
               curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
               curl_url_get(parsed, CURLUPART_HOST, &urlHost, 0) == CURLUE_OK &&
               (Lower(scheme) == "http" || Lower(scheme) == "https") && Lower(urlHost) == host;
  std::string decodedPath;
  bool pathOk = local && curl_url_get(parsed, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK;
  if (pathOk) decodedPath = path;
  curl_free(scheme);
  curl_free(urlHost);
  curl_free(path);
  curl_url_cleanup(parsed);
  if (!local) return false;

  *outcome = DownloadOutcome();
  outcome->errorCode = kNotFound;
  // Only files below the folder are served: no "..", no byte 0.
  if (!pathOk || decodedPath.find('\0') != std::string::npos) return true;
  // The check runs on the URL-decoded path, so any component that decodes to ".." gives 404.
  for (const std::string& part : SplitAny(decodedPath, "/")) {
    if (part == "..") return true;
  }
  // O_NONBLOCK keeps the open of a FIFO from hanging; after fstat confirms a regular file, F_SETFL
  // with 0 makes the reads blocking again.
  int fd = open((folder + decodedPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMaximumBody ||
      fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return true;
  }
  std::string data;
  data.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t got = read(fd, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  // If the file shrank while it was read, the body keeps only the bytes actually read.
  data.resize(done);
  outcome->success = true;
  outcome->errorCode = 0;
  outcome->data = std::move(data);
  return true;
}

DownloadOutcome UrlDownloader::Download(const std::string& url) {
  DownloadOutcome outcome;
  if (ReadLocal(url, &outcome)) return outcome;

  core::ProxySettings proxy;
  {
    std::lock_guard<std::mutex> hold(lock_);
    proxy = proxy_;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    outcome.errorCode = CURLE_FAILED_INIT;
    return outcome;
  }
  TransferState state{&outcome.data, &abort_};
  // The scheme is the text before the first ':', in lower case; it only selects the proxy rule.
  std::string scheme = Lower(url.substr(0, url.find(':')));
  CurlProxyChoice choice = ChooseCurlProxy(proxy, scheme);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Both the first request and every redirect are limited to http and https, with at most 10
  // redirects.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // An empty string makes libcurl offer every encoding it supports and decode the body.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, (std::string("QuorlStudioShell/") + deployment::kShellVersion).c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  // Clearing NOPROGRESS is what makes libcurl call OnProgress, which the abort depends on.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (choice.setProxy) curl_easy_setopt(curl, CURLOPT_PROXY, choice.proxy.c_str());
  if (choice.setNoProxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, choice.noProxy.c_str());

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // A libcurl error takes precedence; otherwise a non-2xx final status, such as 404 after
  // redirects are followed, becomes errorCode.
  if (code != CURLE_OK) {
    outcome.errorCode = static_cast<int>(code);
  } else if (status < 200 || status > 299) {
    outcome.errorCode = static_cast<int>(status);
  } else {
    outcome.success = true;
  }
  return outcome;
}

}  // namespace quorl_authoring_tool_shell
