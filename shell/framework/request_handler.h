// Navigation policy and request interception.
#ifndef QUORL_SHELL_FRAMEWORK_REQUEST_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_REQUEST_HANDLER_H_

#include <cstdint>
#include <string>

#include "shell/framework/browser.h"
#include "shell/framework/frame.h"
#include "shell/framework/ref_counted.h"
#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/types.h"

namespace quorl_authoring_tool_shell::framework {

// Answers a storage quota request. The first call counts.
class QuotaCallback : public virtual RefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

// Answers a certificate error. The first call counts.
class AllowCertificateErrorCallback : public virtual RefCounted {
 public:
  virtual void Continue(bool allow) = 0;
};

// Answers a request for credentials. The first call counts.
class AuthCallback : public virtual RefCounted {
 public:
  virtual void Continue(const std::string& username, const std::string& password) = 0;
  virtual void Cancel() = 0;
};

class RequestHandler : public virtual RefCounted {
 public:
  // UI thread, before a frame navigates (main frame or sub-frame). Return
  // true to cancel: the frame keeps its current document.
  virtual bool OnBeforeBrowse(RefPtr<Browser> browser, RefPtr<Frame> frame,
                              RefPtr<Request> request, bool isRedirect) {
    return false;
  }
  // IO thread, for every request of the browser's frames, with the frame
  // that made it. A handler answers it (see resource_handler.h); null lets
  // it go to the network untouched.
  virtual RefPtr<ResourceHandler> GetResourceHandler(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                                     RefPtr<Request> request) {
    return nullptr;
  }
  // IO thread. Return true and answer through the callback (now or later);
  // false leaves the request to the framework, which denies it.
  virtual bool OnQuotaRequest(RefPtr<Browser> browser, const std::string& originUrl,
                              int64_t newSize, RefPtr<QuotaCallback> callback) {
    return false;
  }
  // IO thread, when a server or a proxy asks for credentials. Return true and
  // answer through the callback; false cancels the request (no login prompt
  // is ever shown).
  virtual bool GetAuthCredentials(RefPtr<Browser> browser, const std::string& originUrl, bool isProxy,
                                  const std::string& host, int port, const std::string& realm,
                                  const std::string& scheme, RefPtr<AuthCallback> callback) {
    return false;
  }
  // UI thread. Return true and answer through the callback to decide;
  // false cancels the load.
  virtual bool OnCertificateError(ErrorCode certError, const std::string& requestUrl,
                                  RefPtr<AllowCertificateErrorCallback> callback) {
    return false;
  }
  // UI thread, when the page's renderer ended unexpectedly.
  virtual void OnRenderProcessTerminated(RefPtr<Browser> browser, TerminationStatus status) {}
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_REQUEST_HANDLER_H_
