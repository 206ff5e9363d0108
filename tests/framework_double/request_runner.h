// Runs a request through a resource handler on the IO thread, the way the
// framework does, and collects what the page would receive.
#ifndef QUORL_TESTS_FRAMEWORK_DOUBLE_REQUEST_RUNNER_H_
#define QUORL_TESTS_FRAMEWORK_DOUBLE_REQUEST_RUNNER_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/resource_handler_driver.h"

namespace quorl_authoring_tool_shell::framework_double {

using framework::HeaderMap;
using framework::RefPtr;
using framework::Request;
using framework::ResourceHandler;
using framework::ResourceOutcome;

struct RequestOptions {
  size_t read_size = framework::ResourceHandlerDriver::kDefaultReadSize;
  // Aborts the request once this many body bytes arrived (-1: never).
  int64_t abort_after_bytes = -1;
  std::chrono::milliseconds deadline = std::chrono::seconds(10);
};

struct RequestResult {
  bool handled = false;      // a handler was given (DeliverRequest only)
  bool finished = false;     // false: the deadline passed first (the request was aborted)
  ResourceOutcome outcome = ResourceOutcome::kAborted;
  bool headers_received = false;
  int status = 0;
  std::string status_text;
  std::string mime_type;
  HeaderMap headers;
  int64_t response_length = 0;
  std::string redirect_url;
  std::string body;
};

// A request as a page would send it. Post data, when given, is one bytes element.
RefPtr<Request> MakeRequest(const std::string& url, const std::string& method = "GET",
                            const std::string& postData = std::string(), const HeaderMap& headers = {});

// Drives the handler to completion (or the deadline) and waits for it. Needs
// the named threads (the double starts them); do not call on the IO thread.
RequestResult RunResourceHandler(RefPtr<ResourceHandler> handler, RefPtr<Request> request,
                                 const RequestOptions& options = {});

}  // namespace quorl_authoring_tool_shell::framework_double

#endif  // QUORL_TESTS_FRAMEWORK_DOUBLE_REQUEST_RUNNER_H_
