// Answering an intercepted request in the shell: the framework asks the
// request handler's GetResourceHandler for a handler (IO thread) and drives it
// to completion. Every call on a handler happens on the IO thread; its
// callbacks may be continued from any thread.
//
// Order of calls:
//  1. ProcessRequest(request, callback): false cancels the request. true means
//     the handler accepted it and will call callback->Continue() (now or later,
//     from any thread) when the response headers are known, or
//     callback->Cancel() to fail the request.
//  2. GetResponseHeaders(response, length, redirectUrl): status, MIME type and
//     headers; length is the body size, -1 when unknown (then read until the
//     handler says the end), 0 for no body.
//  3. ReadResponse(data, bytesToRead, bytesRead, callback), repeatedly:
//     true with bytesRead > 0: bytes delivered; true with bytesRead == 0: no
//     bytes yet, the handler calls callback->Continue() when more can be read
//     (then ReadResponse is called again); false: the body is complete.
//  4. Cancel() when the request ends before completion (the page went away,
//     the request was aborted, or the layer gives up); never after the body
//     completed normally.
#ifndef QUORL_SHELL_FRAMEWORK_RESOURCE_HANDLER_H_
#define QUORL_SHELL_FRAMEWORK_RESOURCE_HANDLER_H_

#include <cstdint>
#include <string>

#include "shell/framework/ref_counted.h"
#include "shell/framework/request.h"
#include "shell/framework/response.h"

namespace quorl_authoring_tool_shell::framework {

// Continues or cancels a pending step. Extra calls after the first are ignored.
class Callback : public virtual RefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

class ResourceHandler : public virtual RefCounted {
 public:
  virtual bool ProcessRequest(RefPtr<Request> request, RefPtr<Callback> callback) = 0;
  virtual void GetResponseHeaders(RefPtr<Response> response, int64_t& responseLength,
                                  std::string& redirectUrl) = 0;
  virtual bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                            RefPtr<Callback> callback) = 0;
  virtual void Cancel() = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_RESOURCE_HANDLER_H_
