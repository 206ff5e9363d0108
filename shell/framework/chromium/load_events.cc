/*
 * Each handler looks up the adopted browser on the IO thread, does any bookkeeping there, and
 * posts the client callbacks to the UI thread. On the UI thread the client and handlers are
 * fetched again, and a closed browser gets nothing. OnFrameNavigated must run before
 * OnFrameStoppedLoading for the same frame, because it records in error_frames_ whether the frame
 * shows an error page, and that choice makes the stop either OnLoadEnd or OnLoadError. The load
 * result is read from the page itself with Runtime.evaluate, and main-frame navigations re-read
 * the navigation history so the back and forward flags stay current.
 */
#include "shell/framework/chromium/load_events.h"

#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// One row of the name-to-code table that turns an error page's error name into a numeric code.
struct NamedError {
  const char* name;
  int code;
};

// Looked up by exact, case-sensitive name; a name missing here gets -2 from NetErrorCode, the same
// code as the ERR_FAILED row.
constexpr NamedError kErrors[] = {
    {"ERR_FAILED", -2},
    {"ERR_ABORTED", -3},
    {"ERR_FILE_NOT_FOUND", -6},
    {"ERR_TIMED_OUT", -7},
    {"ERR_ACCESS_DENIED", -10},
    {"ERR_BLOCKED_BY_CLIENT", -20},
    {"ERR_BLOCKED_BY_RESPONSE", -27},
    {"ERR_CONNECTION_CLOSED", -100},
    {"ERR_CONNECTION_RESET", -101},
    {"ERR_CONNECTION_REFUSED", -102},
    {"ERR_CONNECTION_ABORTED", -103},
    {"ERR_CONNECTION_FAILED", -104},
    {"ERR_NAME_NOT_RESOLVED", -105},
    {"ERR_INTERNET_DISCONNECTED", -106},
    {"ERR_SSL_PROTOCOL_ERROR", -107},
    {"ERR_ADDRESS_UNREACHABLE", -109},
    {"ERR_CERT_COMMON_NAME_INVALID", -200},
    {"ERR_CERT_DATE_INVALID", -201},
    {"ERR_CERT_AUTHORITY_INVALID", -202},
    {"ERR_INVALID_URL", -300},
    {"ERR_UNSAFE_REDIRECT", -302},
    {"ERR_UNKNOWN_URL_SCHEME", -302},
    {"ERR_INVALID_RESPONSE", -320},
    {"ERR_EMPTY_RESPONSE", -324},
};

// Matches substrings in a fixed order: a status containing both "kill" and "crash" counts as
// killed. Anything matching neither, including an empty status, counts as abnormal termination.
TerminationStatus ToTerminationStatus(const std::string& status) {
  if (status.find("kill") != std::string::npos) return TS_PROCESS_WAS_KILLED;
  if (status.find("crash") != std::string::npos) return TS_PROCESS_CRASHED;
  return TS_ABNORMAL_TERMINATION;
}

}  // namespace

// Linear scan in which the first row with an equal name wins. Example: "ERR_TIMED_OUT" gives -7,
// while "err_timed_out" or an unknown name gives -2.
int NetErrorCode(const std::string& name) {
  for (const NamedError& e : kErrors)
    if (name == e.name) return e.code;
  return -2;
}

// Crashes of pages whose browser is not adopted are ignored.
void LoadEvents::OnPageCrashed(const PageInfo& page, const std::string& status) {
  RefPtr<ChromiumBrowser> browser = context_.browsers->Find(page.browser_id);
  if (!browser) return;
  // Converted on the IO thread, so the UI task captures only the enum and the browser reference.
  TerminationStatus termination = ToTerminationStatus(status);
  PostTask(TID_UI, [browser, termination] {
    RefPtr<Client> client = browser->GetClient();
    // A missing client or request handler simply drops the notification.
    RefPtr<RequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
    if (handler) handler->OnRenderProcessTerminated(browser, termination);
  });
}

void LoadEvents::OnFrameNavigated(RefPtr<ChromiumBrowser> browser, const FrameInfo& frame,
                                  bool error_page) {
  // The set holds only the outcome of the frame's latest navigation: a normal navigation removes a
  // mark left by an earlier error page, so the next stop reports OnLoadEnd.
  if (error_page)
    error_frames_.insert(frame.frame_id);
  else
    error_frames_.erase(frame.frame_id);
  // Frame object, URL and main flag are copied into the task by value, so the task does not hold
  // the caller's FrameInfo reference.
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  const std::string url = frame.url;
  const bool main = frame.is_main;
  PostTask(TID_UI, [browser, frame_object, url, main] {
    RefPtr<Client> client = browser->GetClient();
    // A browser closed before the task ran gets no callbacks.
    if (!client || browser->closed()) return;
    // Only the main frame's URL is the browser's address.
    if (main) {
      if (RefPtr<DisplayHandler> display = client->GetDisplayHandler())
        display->OnAddressChange(browser, frame_object, url);
    }
    // An error page is a load too: whatever the frame showed before is gone.
    if (RefPtr<LoadHandler> load = client->GetLoadHandler()) load->OnLoadStart(browser, frame_object);
  });
  // Sent from the IO thread after posting; the reply updates the back and forward flags that later
  // loading-state callbacks read.
  if (main) RefreshHistory(browser);
}

// Within-document navigations only change the address: no load start is reported, and sub-frames
// are ignored.
void LoadEvents::OnFrameNavigatedWithinDocument(const FrameInfo& frame) {
  RefPtr<ChromiumBrowser> browser = context_.browsers->Find(frame.browser_id);
  if (!browser || !frame.is_main) return;
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  std::string url = frame.url;
  PostTask(TID_UI, [browser, frame_object, url] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<DisplayHandler> display = client ? client->GetDisplayHandler() : nullptr;
    if (display && !browser->closed()) display->OnAddressChange(browser, frame_object, url);
  });
  // History can change without a new document, so the back and forward flags are read again.
  RefreshHistory(browser);
}

// Only the main frame drives the browser's loading flag and the loading-state callback; sub-frame
// starts are ignored.
void LoadEvents::OnFrameStartedLoading(const FrameInfo& frame) {
  RefPtr<ChromiumBrowser> browser = context_.browsers->Find(frame.browser_id);
  if (!browser || !frame.is_main) return;
  // Set on the IO thread before the UI callback is posted, so the flag is already true when the
  // client hears of it.
  browser->set_loading(true);
  PostTask(TID_UI, [browser] {
    RefPtr<Client> client = browser->GetClient();
    RefPtr<LoadHandler> load = client ? client->GetLoadHandler() : nullptr;
    if (load && !browser->closed())
      load->OnLoadingStateChange(browser, true, browser->CanGoBack(), browser->CanGoForward());
  });
}

// Unlike starts, sub-frame stops are reported too, as OnLoadEnd or OnLoadError for that frame.
// Only the main frame clears the loading flag and sends the loading-state change.
void LoadEvents::OnFrameStoppedLoading(const FrameInfo& frame) {
  RefPtr<ChromiumBrowser> browser = context_.browsers->Find(frame.browser_id);
  if (!browser) return;
  RefPtr<Frame> frame_object = MakeFrame(browser, frame);
  const bool main = frame.is_main;
  if (main) browser->set_loading(false);
  // Delivers the result on the UI thread once the page has answered. It is copied into the
  // evaluate reply callback, so everything it needs is captured by value.
  auto finish = [browser, frame_object, main](bool failed, int code, std::string text,
                                              std::string failed_url) {
    PostTask(TID_UI, [=] {
      RefPtr<Client> client = browser->GetClient();
      RefPtr<LoadHandler> load = client ? client->GetLoadHandler() : nullptr;
      if (!load || browser->closed()) return;
      if (failed)
        load->OnLoadError(browser, frame_object, static_cast<ErrorCode>(code), text, failed_url);
      else
        load->OnLoadEnd(browser, frame_object, code);
      // Sent after the end or error callback, so a client sees the frame's outcome before loading
      // turns off.
      if (main) load->OnLoadingStateChange(browser, false, browser->CanGoBack(), browser->CanGoForward());
    });
  };
  // Decided by the frame's last OnFrameNavigated; a frame never seen there counts as a normal
  // document.
  const bool error_page = error_frames_.count(frame.frame_id) > 0;
  // The document's HTTP status (0 for documents that came from no HTTP
  // answer), or the network error an error page shows.
  Json::Value params;
  // The error branch yields the error name string, or '' when the page has no such data. The
  // normal branch yields the navigation entry's responseStatus, or 0.
  params["expression"] =
      error_page
          ? "(window.loadTimeData && loadTimeData.data_ && loadTimeData.data_.errorCode) || ''"
          : "((performance.getEntriesByType('navigation')[0] || {}).responseStatus) || 0";
  params["returnByValue"] = true;
  // Evaluated in the frame's default context when one is tracked; a zero id leaves contextId out.
  int context = context_.tracker->DefaultContext(frame.frame_id);
  if (context) params["contextId"] = context;
  std::string failed_url = frame.url;
  context_.client->Send("Runtime.evaluate", params, frame.session_id,
                        [finish, failed_url, error_page](const ProtocolReply& reply) {
                          const Json::Value& value = reply.result["result"]["value"];
                          if (!error_page) {
                            // A non-integer value, such as the null left by a failed evaluation,
                            // reports status 0.
                            finish(false, value.isInt() ? value.asInt() : 0, std::string(), std::string());
                            return;
                          }
                          // Example: "ERR_NAME_NOT_RESOLVED" gives code -105 and text
                          // "net::ERR_NAME_NOT_RESOLVED". An empty or null value becomes
                          // ERR_FAILED, with code -2 and the frame's URL as the failed URL.
                          std::string name = value.asString();
                          if (name.empty()) name = "ERR_FAILED";
                          finish(true, NetErrorCode(name), "net::" + name, failed_url);
                        });
}

// Asks for the session's navigation history and sets the browser's back and forward flags; a
// failed reply leaves them unchanged.
void LoadEvents::RefreshHistory(RefPtr<ChromiumBrowser> browser) {
  context_.client->Send("Page.getNavigationHistory", Json::Value(), browser->session_id(),
                        [browser](const ProtocolReply& reply) {
                          if (!reply.ok) return;
                          int index = reply.result["currentIndex"].asInt();
                          int count = static_cast<int>(reply.result["entries"].size());
                          // Example: currentIndex 0 with 3 entries gives back false and forward
                          // true; currentIndex 2 with 3 entries gives back true and forward false.
                          browser->set_history(index > 0, index + 1 < count);
                        });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
