// GET downloads with libcurl, each on its own worker thread so that no
// framework thread waits on the network. Proxies follow the shell's proxy
// preferences; URLs of a local content host are read from a local folder.
#ifndef QUORL_SHELL_LINUX_URL_DOWNLOADER_H_
#define QUORL_SHELL_LINUX_URL_DOWNLOADER_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shell/core/framework_settings.h"

namespace quorl_authoring_tool_shell {

// What the transfer library is told about proxies for a URL of urlScheme,
// from the proxy preferences (which have the meaning of the browser's proxy
// switches). Automatic detection and PAC scripts are not evaluated here: with
// only those set, the environment's proxy applies.
struct CurlProxyChoice {
  bool setProxy = false;
  std::string proxy;  // empty: no proxy at all (environment ignored)
  bool setNoProxy = false;
  std::string noProxy;  // hosts separated by ","
};
CurlProxyChoice ChooseCurlProxy(const core::ProxySettings& proxy, const std::string& urlScheme);

struct DownloadOutcome {
  bool success = false;
  // On failure: the transfer library's error number, or the HTTP status of a
  // non-2xx answer (404 for a missing local file).
  int errorCode = 0;
  std::string data;  // the bytes received
};

class UrlDownloader {
 public:
  using Completion = std::function<void(DownloadOutcome outcome)>;

  // Largest body accepted; a larger one fails the download.
  static constexpr size_t kMaximumBody = 64u << 20;

  UrlDownloader();
  ~UrlDownloader();  // aborts running downloads and waits for their threads
  UrlDownloader(const UrlDownloader&) = delete;
  UrlDownloader& operator=(const UrlDownloader&) = delete;

  void SetProxy(const core::ProxySettings& proxy);
  // URLs (http or https) whose host is host (compared without regard to
  // case) are read from below folder instead of the network.
  void SetLocalContent(const std::string& host, const std::string& folder);

  // Starts the download; done runs once, on the download's thread. False
  // when the URL is empty or the download could not start.
  bool Start(const std::string& url, Completion done);

  // Aborts running downloads and waits for their threads; later Starts fail.
  void StopAll();

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  DownloadOutcome Download(const std::string& url);
  bool ReadLocal(const std::string& url, DownloadOutcome* outcome);
  void ReapFinished();  // with lock_ held

  std::mutex lock_;
  core::ProxySettings proxy_;
  std::string localHost_;
  std::string localFolder_;
  bool stopped_ = false;
  std::atomic<bool> abort_{false};
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_URL_DOWNLOADER_H_
