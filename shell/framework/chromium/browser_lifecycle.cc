/*
 * Turns Chromium pages into ChromiumBrowser objects and reports their closing to the application's
 * life-span handlers. CreateBrowser posts Claim to the IO thread. The first request takes the page
 * Chromium opened at launch, and each later one asks for a new target. A request is matched with
 * its attached page whichever arrives first: unclaimed pages wait in spare_pages_ and unmatched
 * requests wait in waiting_. Adopt registers the browser and, for a windowed one, waits off the IO
 * thread for its X11 window to be reparented. FinishAdoption then applies the settings, installs
 * the page bridge, navigates, and either wakes a synchronous caller or posts OnAfterCreated.
 * Closing runs through ReportClosed, which posts the handler calls to the UI thread.
 */
#include "shell/framework/chromium/browser_lifecycle.h"

#include <thread>

#include "shell/core/logging.h"
#include "shell/framework/chromium/bridge_channel.h"
#include "shell/framework/chromium/browser_settings_applier.h"
#include "shell/framework/chromium/offscreen_painter.h"
#include "shell/framework/chromium/page_actions.h"
#include "shell/framework/chromium/x11_embedder.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Longest wait, in milliseconds, for Chromium's window to be found and reparented into the host.
constexpr int kEmbedTimeoutMs = 15000;

}  // namespace

BrowserLifecycle::BrowserLifecycle(const InstanceContext& context, BridgeChannel* bridge,
                                   OffscreenPainter* painter, PageActions* actions)
    : context_(context), bridge_(bridge), painter_(painter), actions_(actions) {}

RefPtr<ChromiumBrowser> BrowserLifecycle::CreateBrowser(std::shared_ptr<BrowserCreation> creation,
                                                        int timeout_ms) {
  // A null result here means the task could not be posted, so nothing will happen.
  if (!PostTask(TID_IO, [this, creation] { Claim(creation); })) return nullptr;
  // An asynchronous creation has no result to wait for; the client learns of the browser through
  // OnAfterCreated.
  if (!creation->sync) return nullptr;
  std::unique_lock<std::mutex> lock(creation->mutex);
  // The predicate guards against spurious wake-ups; the shared_ptr copies held by the posted tasks
  // keep the creation alive after a timeout.
  if (!creation->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return creation->done; })) {
    QLOG(ERROR) << "Browser creation timed out";
    return nullptr;
  }
  return creation->browser;
}

void BrowserLifecycle::Claim(std::shared_ptr<BrowserCreation> creation) {
  // Only the first request claims the launch page; every later one creates a new target.
  if (!launch_page_claimed_) {
    // The first browser is the page Chromium opened at launch.
    launch_page_claimed_ = true;
    // The launch page is the first non-popup page already attached; if none has attached yet,
    // OnPageAttached matches this waiter by its empty target_id.
    for (auto it = spare_pages_.begin(); it != spare_pages_.end(); ++it) {
      if (it->is_popup) continue;
      PageInfo page = *it;
      spare_pages_.erase(it);
      Adopt(page, creation);
      return;
    }
    waiting_.push_back(creation);
    return;
  }
  // Started before createTarget so the search for the new X window runs while Chromium opens it.
  StartEmbedding(creation);
  Json::Value params;
  params["url"] = "about:blank";
  if (!context_.settings->headless) params["newWindow"] = true;
  context_.client->Send("Target.createTarget", params, std::string(),
                        [this, creation](const ProtocolReply& reply) {
                          // A refused target ends the creation with a null browser, which wakes a
                          // synchronous caller with null.
                          if (!reply.ok) {
                            QLOG(ERROR) << "New page refused: " << reply.error_message;
                            std::lock_guard<std::mutex> lock(creation->mutex);
                            creation->done = true;
                            creation->cv.notify_all();
                            return;
                          }
                          creation->target_id = reply.result["targetId"].asString();
                          // The page may have attached before this reply arrived; otherwise the
                          // request waits for OnPageAttached.
                          for (auto it = spare_pages_.begin(); it != spare_pages_.end(); ++it) {
                            if (it->target_id != creation->target_id) continue;
                            PageInfo page = *it;
                            spare_pages_.erase(it);
                            Adopt(page, creation);
                            return;
                          }
                          waiting_.push_back(creation);
                        });
}

void BrowserLifecycle::StartEmbedding(const std::shared_ptr<BrowserCreation>& creation) {
  // Headless pages and windows without a host have nothing to embed.
  if (context_.settings->headless || !creation->window_info.parent_window) return;
  // Finding and reparenting the window waits on X, never on the IO thread.
  WindowHandle host = creation->window_info.parent_window;
  // Copied into the task so the asynchronous work reads no member of this object.
  std::string wm_class = context_.settings->window_class;
  pid_t pid = pid_;
  // share() lets the detached thread in Adopt call get() on the future; a failed Embed yields a
  // null embedder.
  creation->embedding = std::async(std::launch::async, [host, wm_class, pid] {
                          auto embedder = std::make_shared<X11Embedder>();
                          if (!embedder->Embed(host, wm_class, pid, kEmbedTimeoutMs)) embedder.reset();
                          return embedder;
                        }).share();
}

void BrowserLifecycle::OnPageAttached(const PageInfo& page) {
  // Popups are not matched to requests here.
  if (page.is_popup) {
    // Decided on its first document request (or its first document, for pages
    // that need none), before anything of it is shown to the user.
    return;
  }
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    // Matches the request whose createTarget reply named this page, or the non-popup launch-page
    // waiter, which has no target_id yet.
    if ((*it)->target_id == page.target_id || ((*it)->target_id.empty() && !(*it)->popup)) {
      auto creation = *it;
      waiting_.erase(it);
      Adopt(page, creation);
      return;
    }
  }
  spare_pages_.push_back(page);
}

void BrowserLifecycle::Adopt(const PageInfo& page, std::shared_ptr<BrowserCreation> creation) {
  const bool windowless = context_.settings->headless;
  RefPtr<ChromiumBrowser> browser(new ChromiumBrowser(context_.instance, page.browser_id,
                                                      page.target_id, page.session_id,
                                                      creation->client, creation->popup, windowless));
  context_.browsers->Add(browser);
  if (windowless) {
    // Nothing shows a windowless page: it behaves as focused.
    Json::Value focus;
    focus["enabled"] = true;
    context_.client->Send("Emulation.setFocusEmulationEnabled", focus, page.session_id);
    // The view is sized now because no window will report a size.
    painter_->ResizeView(browser);
    FinishAdoption(browser, creation);
    return;
  }
  if (creation->window_info.parent_window) {
    // Claim's launch-page path never started embedding, so it starts here.
    if (!creation->embedding.valid()) StartEmbedding(creation);  // the launch page
    // get() can block for up to kEmbedTimeoutMs, so the wait runs on its own thread and adoption
    // resumes on the IO thread.
    std::thread([this, browser, creation] {
      std::shared_ptr<X11Embedder> embedder = creation->embedding.get();
      if (embedder) {
        RefPtr<ChromiumBrowser> weak_target = browser;
        // When the embedded window is destroyed, the browser is removed and reported closed on the
        // IO thread; without an embedder, adoption still finishes.
        embedder->SetDestroyedCallback([this, weak_target] {
          PostTask(TID_IO, [this, weak_target] {
            context_.browsers->Remove(weak_target->browser_id());
            ReportClosed(weak_target);
          });
        });
        browser->set_embedder(embedder);
      }
      PostTask(TID_IO, [this, browser, creation] { FinishAdoption(browser, creation); });
    }).detach();
    return;
  }
  FinishAdoption(browser, creation);
}

void BrowserLifecycle::FinishAdoption(RefPtr<ChromiumBrowser> browser,
                                      std::shared_ptr<BrowserCreation> creation) {
  ApplyBrowserSettings(context_.client, browser->session_id(), creation->settings, creation->popup);
  auto complete = [this, browser, creation] {
    // Runs only after the bridge is installed, so the first document already has the binding and
    // script.
    if (!creation->url.empty()) actions_->Navigate(browser.get(), browser->target_id(), true, creation->url);
    if (creation->sync) {
      std::lock_guard<std::mutex> lock(creation->mutex);
      creation->browser = browser;
      creation->done = true;
      creation->cv.notify_all();
      return;
    }
    PostTask(TID_UI, [browser] {
      // A browser closed before this task ran gets no OnAfterCreated.
      if (browser->closed()) return;
      RefPtr<Client> client = browser->GetClient();
      RefPtr<LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
      if (handler) handler->OnAfterCreated(browser);
    });
  };
  // The bridge is skipped for headless runs, when no bridge or render handler exists, and for
  // popups.
  if (context_.settings->headless || !context_.bridge_source ||
      !context_.bridge_source->render_handler() || creation->popup) {
    complete();
    return;
  }
  bridge_->EnsureForBrowser(browser, complete);
}

void BrowserLifecycle::ReportClosed(RefPtr<ChromiumBrowser> browser) {
  // When MarkClosed returns false, nothing is reported.
  if (!browser->MarkClosed()) return;
  if (browser->embedder()) {
    PostTask(TID_IO, [browser] { browser->embedder()->Stop(); });
  }
  PostTask(TID_UI, [browser] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
    if (!handler) return;
    // DoClose runs here only when MarkCloseRequested returns true, the same gate RequestClose
    // uses; OnBeforeClose follows either way.
    if (browser->MarkCloseRequested()) handler->DoClose(browser);
    handler->OnBeforeClose(browser);
  });
}

void BrowserLifecycle::OnPageDetached(const PageInfo& page) {
  // Drops a spare page of this browser so a later request cannot adopt a detached page.
  std::erase_if(spare_pages_, [&](const PageInfo& p) { return p.browser_id == page.browser_id; });
  RefPtr<ChromiumBrowser> browser = context_.browsers->Remove(page.browser_id);
  if (browser) ReportClosed(browser);
}

// Returns how many open browsers were reported closed.
size_t BrowserLifecycle::CloseAll() {
  auto open = context_.browsers->TakeAll();
  for (auto& browser : open) ReportClosed(browser);
  return open.size();
}

// Marks every browser closed and stops its embedder without calling any handler.
void BrowserLifecycle::Discard() {
  for (auto& browser : context_.browsers->TakeAll()) {
    browser->MarkClosed();
    if (browser->embedder()) browser->embedder()->Stop();
  }
}

void BrowserLifecycle::RequestClose(RefPtr<ChromiumBrowser> browser, bool force) {
  if (browser->closed()) return;
  ProtocolClient* protocol = context_.client;
  auto close = [protocol, browser](bool run_unload) {
    // Page.close lets the page run its unload hooks; Target.closeTarget closes the target without
    // them.
    if (run_unload) {
      protocol->Send("Page.close", Json::Value(), browser->session_id());
    } else {
      Json::Value params;
      params["targetId"] = browser->target_id();
      protocol->Send("Target.closeTarget", params);
    }
  };
  // A forced close skips the handler and closes the target directly.
  if (force) {
    close(false);
    return;
  }
  PostTask(TID_UI, [browser, close] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<LifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
    // DoClose returning true means the application closes the window itself.
    if (handler && browser->MarkCloseRequested() && handler->DoClose(browser)) return;
    close(true);
  });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
