// Paused requests (Fetch at the request stage, on every session) turned into the
// application's decisions: pop-ups on their first document request, navigations
// (cancelled ones answered with an empty 204 so the page stays as it was),
// cross-origin preflights for whitelisted origins, and resource handlers.
// A handler never sees a preflight or a request from an origin the whitelist
// does not allow: those are refused (403) before it runs.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_REQUEST_INTERCEPTOR_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_REQUEST_INTERCEPTOR_H_

#include <json/json.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/chromium/resource_job.h"
#include "shell/framework/chromium/target_tracker.h"
#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class RequestInterceptor {
 public:
  // All on the IO thread unless said otherwise.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The first document request of a pop-up not decided yet: true refuses it
    // (the pop-up is closed). Returns false at once for decided pages.
    virtual bool RefusePopup(const PageInfo& page, const std::string& url) = 0;
    // A navigation of |frame|; |done| (any thread) receives the cancel decision.
    virtual void BeforeBrowse(const FrameInfo& frame, RefPtr<Request> request, bool is_redirect,
                              std::function<void(bool cancel)> done) = 0;
    virtual RefPtr<ResourceHandler> GetResourceHandler(const FrameInfo& frame,
                                                       RefPtr<Request> request) = 0;
    // A document the shell supplies for this frame and URL (Frame::LoadString),
    // taken once.
    virtual bool TakeStringDocument(const std::string& frame_id, const std::string& url,
                                    std::string* html) = 0;
    // Whether pages of |source_origin| may read answers from |target_url|.
    virtual bool IsCrossOriginAllowed(const std::string& source_origin,
                                      const std::string& target_url) = 0;
  };

  RequestInterceptor(ProtocolClient* client, TargetTracker* tracker, Delegate* delegate,
                     ResourceJobEnvironment job_environment);

  void RegisterHandlers();

 private:
  void OnRequestPaused(const std::string& session, const Json::Value& params);
  void AfterBrowse(const std::string& session, const std::string& request_id,
                   const FrameInfo& frame, RefPtr<Request> request);
  void ContinueRequest(const std::string& session, const std::string& request_id);
  void AnswerEmpty(const std::string& session, const std::string& request_id, int status,
                   const HeaderList& headers);

  ProtocolClient* client_;
  TargetTracker* tracker_;
  Delegate* delegate_;
  ResourceJobEnvironment job_environment_;
  std::atomic<uint64_t> next_request_identifier_{1};
};

// "https://host:port" of a URL; "" for URLs without an authority.
std::string OriginOf(const std::string& url);

// The framework's resource type for a protocol resource type.
ResourceType ToResourceType(const std::string& protocol_type, bool main_frame);

// A framework request from a paused request's "request" object.
RefPtr<Request> MakeRequest(const Json::Value& request, ResourceType type, uint64_t identifier);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_REQUEST_INTERCEPTOR_H_
