/*
 * Two paths feed the application's policy. Requests paused by the interceptor reach BeforeBrowse
 * and the other delegate methods, which forward to the client's request handler on the UI thread,
 * to the cross-origin whitelist or to PageActions. Main-frame documents the browser makes itself
 * never pass the interceptor, so OnMainFrameCommitted puts them to BeforeBrowse after commit with
 * a synthetic GET request. When the handler cancels, the page is sent back to a network document,
 * either through history or through last_allowed_. Pop-ups are decided once, and refused ones are
 * remembered until the page detaches.
 */
#include "shell/framework/chromium/navigation_decisions.h"

#include "shell/framework/chromium/browser_lifecycle.h"
#include "shell/framework/chromium/page_actions.h"
#include "shell/framework/cross_origin_whitelist.h"
#include "shell/core/logging.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

std::string SchemeOf(const std::string& url) {
  size_t colon = url.find(':');
  std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme;
}

// Only http and https count as network documents worth returning to.
bool IsNetworkUrl(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  return scheme == "http" || scheme == "https";
}

// Documents of these schemes are made by the browser itself: no request of
// theirs is ever paused, so the policy hears of them only when they commit.
bool IsMadeWithoutRequest(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  return scheme == "about" || scheme == "data" || scheme == "blob" || scheme == "filesystem" ||
         scheme == "javascript";
}

}  // namespace

void NavigationDecisions::OnMainFrameCommitted(RefPtr<ChromiumBrowser> browser,
                                               const FrameInfo& frame) {
  // A network document is recorded as the place to return to and is not put to the policy again
  // here.
  if (IsNetworkUrl(frame.url)) {
    last_allowed_[frame.browser_id] = frame.url;
    return;
  }
  // A page's first document (the blank one a new page starts with) displaces nothing.
  if (!IsMadeWithoutRequest(frame.url) || !last_allowed_.count(frame.browser_id)) return;
  // A synthetic GET main-frame request stands for the committed document, so the request handler
  // sees it like any other navigation.
  RefPtr<Request> request = Request::Create();
  request->Set(frame.url, "GET", nullptr, HeaderMap());
  request->SetResourceType(RT_MAIN_FRAME);
  // done may run on the UI thread, so the restore is posted back to the IO thread, where
  // last_allowed_ is kept.
  BeforeBrowse(frame, request, false, [this, browser, url = frame.url](bool cancel) {
    if (!cancel) return;
    PostTask(TID_IO, [this, browser, url] {
      QLOG(WARNING) << "Document without a request refused in the main frame: " << url;
      RestoreAllowedDocument(browser);
    });
  });
}

void NavigationDecisions::RestoreAllowedDocument(RefPtr<ChromiumBrowser> browser) {
  // Nothing is restored for a browser that has closed meanwhile, checked both before asking and
  // when the reply arrives.
  if (browser->closed()) return;
  context_.client->Send(
      "Page.getNavigationHistory", Json::Value(), browser->session_id(),
      [this, browser](const ProtocolReply& reply) {
        if (browser->closed()) return;
        const Json::Value& entries = reply.result["entries"];
        // Walks back from the entry before the current one to the nearest http or https entry; a
        // failed reply starts at -1 and goes straight to the fallback. Example: entries https,
        // https, data with currentIndex 2 navigates to entry 1.
        for (int i = reply.ok ? reply.result["currentIndex"].asInt() - 1 : -1; i >= 0; --i) {
          if (!IsNetworkUrl(entries[i]["url"].asString())) continue;
          Json::Value entry;
          entry["entryId"] = entries[i]["id"];
          // The result of the history navigation is not checked.
          context_.client->Send("Page.navigateToHistoryEntry", entry, browser->session_id());
          return;
        }
        // Replaced in place (location.replace), or no history to go back in:
        // load the last allowed document again.
        auto it = last_allowed_.find(browser->browser_id());
        // With no earlier network entry, the last recorded network URL is loaded again in the main
        // frame; with none recorded, the refused document stays.
        if (it != last_allowed_.end())
          actions_->Navigate(browser.get(), browser->target_id(), true, it->second);
      });
}

void NavigationDecisions::OnUndecidedPageNavigated(const FrameInfo& frame) {
  std::optional<PageInfo> page = context_.tracker->FindPage(frame.browser_id);
  // Only a pop-up's main frame is decided here, and a refused one is closed using the frame id as
  // the target id.
  if (page && page->is_popup && frame.is_main && RefusePopup(*page, frame.url)) {
    Json::Value close;
    close["targetId"] = frame.frame_id;
    context_.client->Send("Target.closeTarget", close);
  }
}

bool NavigationDecisions::RefusePopup(const PageInfo& page, const std::string& url) {
  // Refusals are remembered, so later requests and commits of the same page are refused without
  // asking the handler again.
  if (refused_popups_.count(page.browser_id)) return true;
  // A browser exists only once the pop-up has been adopted, which means it was allowed.
  if (context_.browsers->Find(page.browser_id)) return false;  // decided and allowed
  RefPtr<ChromiumBrowser> opener;
  if (auto opener_page = context_.tracker->FindPageByTarget(page.opener_target_id))
    opener = context_.browsers->Find(opener_page->browser_id);
  auto creation = std::make_shared<BrowserCreation>();
  creation->popup = true;
  // Without an opener browser or a life-span handler, the pop-up is adopted with a default
  // creation.
  if (opener) {
    creation->client = opener->GetClient();
    RefPtr<LifeSpanHandler> handler =
        creation->client ? creation->client->GetLifeSpanHandler() : nullptr;
    bool no_javascript_access = false;
    // The handler receives the creation's window info, client and settings, and returns true to
    // refuse the pop-up.
    if (handler && handler->OnBeforePopup(opener, opener->GetMainFrame(), url, std::string(),
                                          WOD_NEW_FOREGROUND_TAB, false, PopupFeatures(),
                                          creation->window_info, creation->client,
                                          creation->settings, &no_javascript_access)) {
      refused_popups_.insert(page.browser_id);
      return true;
    }
  }
  // Adoption uses the creation as it stands after the handler ran; its client starts out as the
  // opener's.
  lifecycle_->Adopt(page, creation);
  return false;
}

void NavigationDecisions::BeforeBrowse(const FrameInfo& frame, RefPtr<Request> request,
                                       bool is_redirect, std::function<void(bool cancel)> done) {
  RefPtr<ChromiumBrowser> browser = context_.browsers->Find(frame.browser_id);
  RefPtr<Client> client = browser ? browser->GetClient() : nullptr;
  // Frames of browsers without a client are allowed.
  if (!client) {
    done(false);
    return;
  }
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  // done runs on the UI thread with the handler's answer, and a missing request handler means
  // allow. If the task cannot be posted, done runs here with allow.
  if (!PostTask(TID_UI, [browser, client, frame_object, request, is_redirect, done] {
        RefPtr<RequestHandler> handler = client->GetRequestHandler();
        done(handler ? handler->OnBeforeBrowse(browser, frame_object, request, is_redirect) : false);
      }))
    done(false);
}

// Returns null when there is no browser, client or request handler.
RefPtr<ResourceHandler> NavigationDecisions::GetResourceHandler(const FrameInfo& frame,
                                                                RefPtr<Request> request) {
  RefPtr<ChromiumBrowser> browser = context_.browsers->Find(frame.browser_id);
  RefPtr<Client> client = browser ? browser->GetClient() : nullptr;
  RefPtr<RequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  if (!handler) return nullptr;
  return handler->GetResourceHandler(browser, MakeFrame(browser, frame), request);
}

// Delegates to the framework's cross-origin whitelist check.
bool NavigationDecisions::IsCrossOriginAllowed(const std::string& source_origin,
                                               const std::string& target_url) {
  return framework::IsCrossOriginAllowed(source_origin, target_url);
}

// Hands back HTML parked by PageActions::LoadString for this frame and URL.
bool NavigationDecisions::TakeStringDocument(const std::string& frame_id, const std::string& url,
                                             std::string* html) {
  return actions_->TakeStringDocument(frame_id, url, html);
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
