// Browsers made from page targets: a new browser claims the launch page or a
// new page target, is adopted once its page runs (hosted in its parent window,
// or sized for painting when windowless), gets the page bridge, and is
// reported created; closing runs the client's close callbacks once.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_BROWSER_LIFECYCLE_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_BROWSER_LIFECYCLE_H_

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/framework/chromium/instance_context.h"
#include "shell/framework/settings.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class BridgeChannel;
class OffscreenPainter;
class PageActions;
class X11Embedder;

// One browser on its way: what it is made with and, for a synchronous
// creation, the browser once it exists.
struct BrowserCreation {
  WindowInfo window_info;
  RefPtr<Client> client;
  std::string url;
  BrowserSettings settings;
  bool popup = false;
  bool sync = false;
  std::string target_id;  // of the page made for it ("" : the launch page)
  // The search for its window, begun before the page is made so that the
  // window's appearance is never missed (hosted browsers only).
  std::shared_future<std::shared_ptr<X11Embedder>> embedding;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  RefPtr<ChromiumBrowser> browser;
};

class BrowserLifecycle {
 public:
  BrowserLifecycle(const InstanceContext& context, BridgeChannel* bridge, OffscreenPainter* painter,
                   PageActions* actions);

  // Any thread; see ChromiumInstance::CreateBrowser.
  RefPtr<ChromiumBrowser> CreateBrowser(std::shared_ptr<BrowserCreation> creation, int timeout_ms);
  // Makes the browser of |page| (IO thread).
  void Adopt(const PageInfo& page, std::shared_ptr<BrowserCreation> creation);
  // Page events (IO thread).
  void OnPageAttached(const PageInfo& page);
  void OnPageDetached(const PageInfo& page);
  // Closes |browser|: asks the client first unless |force| (any thread).
  void RequestClose(RefPtr<ChromiumBrowser> browser, bool force);
  // Reports every browser closed (the connection to Chromium is gone).
  size_t CloseAll();
  // Marks every browser closed without callbacks (the instance stops).
  void Discard();
  void set_pid(pid_t pid) { pid_ = pid; }

 private:
  void Claim(std::shared_ptr<BrowserCreation> creation);
  // Begins looking for the window of a page about to be made for |creation|.
  void StartEmbedding(const std::shared_ptr<BrowserCreation>& creation);
  void FinishAdoption(RefPtr<ChromiumBrowser> browser, std::shared_ptr<BrowserCreation> creation);
  void ReportClosed(RefPtr<ChromiumBrowser> browser);

  const InstanceContext& context_;
  BridgeChannel* bridge_;
  OffscreenPainter* painter_;
  PageActions* actions_;
  pid_t pid_ = 0;

  // IO thread only.
  std::vector<PageInfo> spare_pages_;
  std::deque<std::shared_ptr<BrowserCreation>> waiting_;
  bool launch_page_claimed_ = false;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_BROWSER_LIFECYCLE_H_
