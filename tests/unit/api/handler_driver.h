// Runs a resource handler of the local API through the framework's own
// resource-handler driver on the test double's IO thread, and records what a
// page would receive. The calling (UI) thread runs UI tasks while it waits,
// so handlers that work on the UI thread (dialogs) complete too.
#ifndef QUORL_TESTS_UNIT_API_HANDLER_DRIVER_H_
#define QUORL_TESTS_UNIT_API_HANDLER_DRIVER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/resource_handler_driver.h"
#include "tests/framework_double/framework_double.h"

namespace quorl_authoring_tool_shell::api_test {

struct DrivenResponse {
  bool accepted = false;   // ProcessRequest took the request
  bool completed = false;  // the request ended (any outcome) before the deadline
  framework::ResourceOutcome outcome = framework::ResourceOutcome::kAborted;
  int status = 0;
  std::string mimeType;
  framework::HeaderMap headers;
  int64_t responseLength = 0;
  std::string body;
  size_t largestRead = 0;  // most bytes delivered by one read

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// A request for url with an optional body (one bytes element).
framework::RefPtr<framework::Request> MakeRequest(const std::string& url, const std::string& method = "GET",
                                                  const std::string* body = nullptr);

struct DriveOptions {
  size_t readSize = 65536;
  std::chrono::milliseconds deadline{20000};
  // After this many body bytes: run `interrupt` (IO thread), or abort the request.
  int64_t interruptAfterBytes = -1;
  std::function<void()> interrupt;
  bool abortOnInterrupt = false;
};

DrivenResponse Drive(framework_double::FrameworkDouble& framework,
                     framework::RefPtr<framework::ResourceHandler> handler,
                     framework::RefPtr<framework::Request> request, const DriveOptions& options = DriveOptions());

}  // namespace quorl_authoring_tool_shell::api_test

#endif  // QUORL_TESTS_UNIT_API_HANDLER_DRIVER_H_
