// Drives a resource handler of the local API the way the browser framework
// does: every handler call on the IO thread, waits for the handler's callbacks
// (with a deadline), reads the body until the announced length or the end.
// The calling thread is the UI thread and runs UI tasks while it waits.
#ifndef QUORL_TESTS_UNIT_API_HANDLER_DRIVER_H_
#define QUORL_TESTS_UNIT_API_HANDLER_DRIVER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"

namespace quorl_authoring_tool_shell::api_test {

struct DrivenResponse {
  bool accepted = false;   // ProcessRequest's result
  bool completed = false;  // every step finished before the deadline
  int status = 0;
  std::string mimeType;
  framework::HeaderMap headers;
  int64_t responseLength = 0;
  std::string body;
  int reads = 0;         // ReadResponse calls that delivered bytes
  int largestRead = 0;   // most bytes delivered by one call

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Starts the framework's task threads for the test program (once).
void EnsureTaskThreads();

// A request for url with an optional body (one bytes element).
framework::RefPtr<framework::Request> MakeRequest(const std::string& url, const std::string& method = "GET",
                                                  const std::string* body = nullptr);

struct DriveOptions {
  int readSize = 65536;
  std::chrono::milliseconds deadline{20000};
  // Called on the IO thread after this many body bytes arrived (e.g. to cancel).
  int64_t interruptAfterBytes = -1;
  std::function<void(framework::RefPtr<framework::ResourceHandler>)> interrupt;
};

DrivenResponse Drive(framework::RefPtr<framework::ResourceHandler> handler,
                     framework::RefPtr<framework::Request> request, const DriveOptions& options = DriveOptions());

// Runs fn on the IO thread and waits for it (false when the deadline passed).
bool RunOnIoThread(const std::function<void()>& fn,
                   std::chrono::milliseconds deadline = std::chrono::milliseconds(20000));

}  // namespace quorl_authoring_tool_shell::api_test

#endif  // QUORL_TESTS_UNIT_API_HANDLER_DRIVER_H_
