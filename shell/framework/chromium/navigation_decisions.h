// The application's decisions on paused requests and new pages: whether a
// pop-up may open (and with which client), whether a navigation goes ahead,
// which resource handler answers a request, and which origins may read
// cross-origin answers.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_NAVIGATION_DECISIONS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_NAVIGATION_DECISIONS_H_

#include <map>
#include <set>
#include <string>

#include "shell/framework/chromium/instance_context.h"
#include "shell/framework/chromium/request_interceptor.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class BrowserLifecycle;
class PageActions;

class NavigationDecisions : public RequestInterceptor::Delegate {
 public:
  NavigationDecisions(const InstanceContext& context, BrowserLifecycle* lifecycle,
                      PageActions* actions)
      : context_(context), lifecycle_(lifecycle), actions_(actions) {}

  // A pop-up whose first document needed no request (about:blank, data:) is
  // decided when it commits; refused ones are closed (IO thread).
  void OnUndecidedPageNavigated(const FrameInfo& frame);
  void OnPageDetached(const PageInfo& page) {
    refused_popups_.erase(page.browser_id);
    last_allowed_.erase(page.browser_id);
  }

  // A main-frame document made without a request the policy saw (about:blank,
  // data:, blob:, filesystem:) is put to the policy once it commits; a refused
  // one is replaced by the nearest earlier network document, so the page it
  // displaced comes back (IO thread).
  void OnMainFrameCommitted(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame);

  // RequestInterceptor::Delegate (IO thread)
  bool RefusePopup(const PageInfo& page, const std::string& url) override;
  void BeforeBrowse(const FrameInfo& frame, RefPtr<Request> request, bool is_redirect,
                    std::function<void(bool cancel)> done) override;
  RefPtr<ResourceHandler> GetResourceHandler(const FrameInfo& frame,
                                             RefPtr<Request> request) override;
  bool IsCrossOriginAllowed(const std::string& source_origin,
                            const std::string& target_url) override;
  bool TakeStringDocument(const std::string& frame_id, const std::string& url,
                          std::string* html) override;

 private:
  const InstanceContext& context_;
  BrowserLifecycle* lifecycle_;
  PageActions* actions_;
  void RestoreAllowedDocument(RefPtr<ChromiumBrowser> browser);

  std::set<int> refused_popups_;  // IO thread only
  // The last network document each browser's main frame showed (IO thread only).
  std::map<int, std::string> last_allowed_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_NAVIGATION_DECISIONS_H_
