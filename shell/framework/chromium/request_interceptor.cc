/*
 * Turns each paused Fetch request into a decision: nothing happens until RegisterHandlers
 * subscribes OnRequestPaused to "Fetch.requestPaused". OnRequestPaused looks up the page and frame
 * through the tracker. It then either lets the request go on, refuses a pop-up, answers with a
 * string document, or (for documents) asks the delegate's BeforeBrowse first. AfterBrowse applies
 * the cross-origin rules and hands the request to a ResourceJob when the delegate supplies a
 * handler. OriginOf, ToResourceType and MakeRequest convert protocol values into the framework's
 * types.
 */
#include "shell/framework/chromium/request_interceptor.h"

#include "shell/core/logging.h"
#include "shell/framework/base64.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

std::string OriginOf(const std::string& url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return std::string();
  // The authority ends at the first '/', '?' or '#' after "://", or at the end of the URL when
  // none follows.
  size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string authority = url.substr(scheme_end + 3, host_end == std::string::npos
                                                         ? std::string::npos
                                                         : host_end - scheme_end - 3);
  // Credentials are not part of an origin.
  size_t at = authority.rfind('@');
  // rfind takes the last '@', so everything up to it counts as credentials.
  if (at != std::string::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return std::string();
  std::string origin = url.substr(0, scheme_end) + "://" + authority;
  for (char& c : origin) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return origin;
}

// Any protocol type not listed, including an empty one, becomes RT_SUB_RESOURCE. Only "Document"
// depends on |main_frame|.
ResourceType ToResourceType(const std::string& t, bool main_frame) {
  if (t == "Document") return main_frame ? RT_MAIN_FRAME : RT_SUB_FRAME;
  if (t == "Stylesheet") return RT_STYLESHEET;
  if (t == "Script") return RT_SCRIPT;
  if (t == "Image") return RT_IMAGE;
  if (t == "Font") return RT_FONT_RESOURCE;
  if (t == "Media" || t == "TextTrack") return RT_MEDIA;
  if (t == "XHR" || t == "Fetch" || t == "EventSource" || t == "Preflight") return RT_XHR;
  if (t == "Prefetch") return RT_PREFETCH;
  if (t == "Ping" || t == "CSPViolationReport") return RT_PING;
  return RT_SUB_RESOURCE;
}

// Headers are copied name by name. When "postDataEntries" is present it wins over "postData". The
// URL is rebuilt with its fragment, which the protocol reports separately.
RefPtr<Request> MakeRequest(const Json::Value& r, ResourceType type, uint64_t identifier) {
  RefPtr<Request> request = Request::Create();
  HeaderMap headers;
  const Json::Value& h = r["headers"];
  for (const std::string& name : h.getMemberNames()) headers.emplace(name, h[name].asString());
  RefPtr<PostData> post;
  if (r.isMember("postDataEntries") || r.isMember("postData")) {
    post = PostData::Create();
    if (r.isMember("postDataEntries")) {
      for (const Json::Value& entry : r["postDataEntries"]) {
        RefPtr<PostDataElement> element = PostDataElement::Create();
        std::string bytes;
        // An entry whose Base64 does not decode is still added, as an element with no bytes, so
        // the entry count is kept.
        if (Base64Decode(entry["bytes"].asString(), &bytes))
          element->SetToBytes(bytes.size(), bytes.data());
        post->AddElement(element);
      }
    } else {
      // "postData" is taken as the raw body text, without decoding.
      std::string bytes = r["postData"].asString();
      RefPtr<PostDataElement> element = PostDataElement::Create();
      element->SetToBytes(bytes.size(), bytes.data());
      post->AddElement(element);
    }
  }
  request->Set(r["url"].asString() + r["urlFragment"].asString(), r["method"].asString(), post,
               headers);
  request->SetResourceType(type);
  request->SetIdentifier(identifier);
  return request;
}

RequestInterceptor::RequestInterceptor(ProtocolClient* client, TargetTracker* tracker,
                                       Delegate* delegate, ResourceJobEnvironment job_environment)
    : client_(client), tracker_(tracker), delegate_(delegate),
      job_environment_(std::move(job_environment)) {}

void RequestInterceptor::RegisterHandlers() {
  // The handler captures |this|, so the interceptor must outlive the client's dispatch of this
  // event.
  client_->On("Fetch.requestPaused", [this](const std::string& s, const Json::Value& p) {
    OnRequestPaused(s, p);
  });
}

void RequestInterceptor::ContinueRequest(const std::string& session,
                                         const std::string& request_id) {
  Json::Value params;
  params["requestId"] = request_id;
  client_->Send("Fetch.continueRequest", params, session);
}

void RequestInterceptor::AnswerEmpty(const std::string& session, const std::string& request_id,
                                     int status, const HeaderList& headers) {
  Json::Value params;
  params["requestId"] = request_id;
  params["responseCode"] = status;
  Json::Value list(Json::arrayValue);
  for (const auto& [name, value] : headers) {
    Json::Value h;
    h["name"] = name;
    h["value"] = value;
    list.append(h);
  }
  params["responseHeaders"] = list;
  client_->Send("Fetch.fulfillRequest", params, session);
}

void RequestInterceptor::OnRequestPaused(const std::string& session, const Json::Value& params) {
  const std::string request_id = params["requestId"].asString();
  const std::string frame_id = params["frameId"].asString();
  const std::string resource_type = params["resourceType"].asString();
  // A session without a known page is not the application's: the request continues unchanged.
  int browser_id = tracker_->BrowserForSession(session);
  std::optional<PageInfo> page = tracker_->FindPage(browser_id);
  if (!page) {
    ContinueRequest(session, request_id);
    return;
  }
  // A frame the tracker does not know yet is described from the event. The main frame is the one
  // whose id equals the page's target id, and the tracker's main-frame record replaces the
  // synthesized one when it exists.
  std::optional<FrameInfo> found = tracker_->FindFrame(frame_id);
  FrameInfo frame;
  if (found) {
    frame = *found;
  } else {
    // A frame whose first navigation this is: not reported yet.
    frame.frame_id = frame_id;
    frame.browser_id = browser_id;
    frame.session_id = session;
    frame.is_main = frame_id == page->target_id;
    if (frame.is_main) {
      if (auto main = tracker_->MainFrame(browser_id)) frame = *main;
    }
  }
  const Json::Value& r = params["request"];
  const std::string url = r["url"].asString() + r["urlFragment"].asString();
  const bool document = resource_type == "Document";

  // The paused request is failed first, then the pop-up's target is closed. The close is sent
  // without a session, at browser level.
  if (document && frame.is_main && page->is_popup && delegate_->RefusePopup(*page, url)) {
    Json::Value fail;
    fail["requestId"] = request_id;
    fail["errorReason"] = "Aborted";
    client_->Send("Fetch.failRequest", fail, session);
    Json::Value close;
    close["targetId"] = page->target_id;
    client_->Send("Target.closeTarget", close);
    return;
  }

  std::string html;
  // A string document is answered directly as UTF-8 HTML with status 200, and the body is Base64
  // as the protocol expects. The handler and the BeforeBrowse step are skipped.
  if (document && delegate_->TakeStringDocument(frame_id, url, &html)) {
    Json::Value answer;
    answer["requestId"] = request_id;
    answer["responseCode"] = 200;
    Json::Value type;
    type["name"] = "Content-Type";
    type["value"] = "text/html; charset=utf-8";
    answer["responseHeaders"].append(type);
    answer["body"] = Base64Encode(html);
    client_->Send("Fetch.fulfillRequest", answer, session);
    return;
  }

  // The identifier comes from an atomic counter starting at 1, so each request reaching this point
  // gets a distinct one.
  RefPtr<Request> request =
      MakeRequest(r, ToResourceType(resource_type, frame.is_main), next_request_identifier_++);
  if (document) {
    // A paused request carrying "redirectedRequestId" is the continuation of a redirect.
    const bool is_redirect = params.isMember("redirectedRequestId");
    // |done| may run on any thread, so the decision is posted back to the IO thread. The session,
    // request id, frame and request are captured by value because this call returns before the
    // decision arrives.
    delegate_->BeforeBrowse(frame, request, is_redirect,
                            [this, session, request_id, frame, request](bool cancel) {
                              PostTask(TID_IO, [=, this] {
                                if (cancel) {
                                  // Leaves the current document in place (an error
                                  // page would replace it).
                                  AnswerEmpty(session, request_id, 204, HeaderList());
                                  return;
                                }
                                AfterBrowse(session, request_id, frame, request);
                              });
                            });
    return;
  }
  AfterBrowse(session, request_id, frame, request);
}

void RequestInterceptor::AfterBrowse(const std::string& session, const std::string& request_id,
                                     const FrameInfo& frame, RefPtr<Request> request) {
  const std::string url = request->GetURL();
  const std::string origin = request->GetHeaderByName("Origin");
  // "null" (sandboxed frames, data: documents) is a foreign origin like any other.
  const bool foreign = !origin.empty() && origin != OriginOf(url);
  const bool allowed = foreign && origin != "null" && delegate_->IsCrossOriginAllowed(origin, url);
  // A preflight is a foreign OPTIONS request that names the method it wants to use.
  const bool preflight = request->GetMethod() == "OPTIONS" && foreign &&
                         !request->GetHeaderByName("Access-Control-Request-Method").empty();
  // An allowed preflight is answered here with an empty 204. It echoes the asked method, and
  // headers when asked, and lets the browser cache the answer for 600 seconds.
  if (preflight && allowed) {
    HeaderList allow = {
        {"Access-Control-Allow-Origin", origin},
        {"Access-Control-Allow-Credentials", "true"},
        {"Access-Control-Allow-Methods", request->GetHeaderByName("Access-Control-Request-Method")},
        {"Access-Control-Max-Age", "600"},
        {"Vary", "Origin"},
    };
    std::string asked = request->GetHeaderByName("Access-Control-Request-Headers");
    if (!asked.empty()) allow.emplace_back("Access-Control-Allow-Headers", asked);
    AnswerEmpty(session, request_id, 204, allow);
    return;
  }
  // Without a handler the request goes to the network unchanged. This holds even for a refused
  // foreign origin, whose answer the browser's own CORS checks then govern.
  RefPtr<ResourceHandler> handler = delegate_->GetResourceHandler(frame, request);
  if (!handler) {
    ContinueRequest(session, request_id);
    return;
  }
  // A preflight, or a request from an origin the whitelist does not allow,
  // never reaches the handler (it would run the operation even though the
  // page could not read the answer); the unused handler is dropped.
  if (preflight || (foreign && !allowed)) {
    QLOG(WARNING) << (preflight ? "Cross-origin preflight" : "Cross-origin request") << " from "
                  << origin << " refused: " << url;
    AnswerEmpty(session, request_id, 403, HeaderList{{"Vary", "Origin"}});
    return;
  }
  // These headers are added to the handler's response by the job, overriding any the handler set
  // under the same names.
  HeaderList extra;
  if (allowed) {
    extra.emplace_back("Access-Control-Allow-Origin", origin);
    extra.emplace_back("Access-Control-Allow-Credentials", "true");
    extra.emplace_back("Vary", "Origin");
  }
  // The frame document's origin is passed to the job; the request's Origin header is used only
  // when the frame URL has none.
  std::string document_origin = OriginOf(frame.url);
  if (document_origin.empty()) document_origin = origin;
  ResourceJob::Start(job_environment_, session, request_id, request, handler, std::move(extra),
                     document_origin);
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
