// Drives a resource handler through its calls (resource_handler.h) on the IO
// thread and hands what it produces to a sink: the response head, then the
// body in pieces, then how it ended. Shared by every implementation of the
// layer, so handlers see the same order of calls everywhere.
//
// The sink may slow the body down (back-pressure): when OnData returns false
// the driver stops reading until Resume is called.
#ifndef QUORL_SHELL_FRAMEWORK_RESOURCE_HANDLER_DRIVER_H_
#define QUORL_SHELL_FRAMEWORK_RESOURCE_HANDLER_DRIVER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/framework/ref_counted.h"
#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/response.h"

namespace quorl_authoring_tool_shell::framework {

enum class ResourceOutcome {
  kCompleted,  // the whole body was read
  kRefused,    // ProcessRequest returned false
  kCancelled,  // the handler cancelled through a callback
  kAborted,    // Abort was called (or the IO thread stopped)
  kFailed,     // the handler broke the rules (bytesRead out of range)
};

const char* ResourceOutcomeName(ResourceOutcome outcome);

// Called on the IO thread.
class ResourceSink : public virtual RefCounted {
 public:
  // Once, before any data. responseLength -1: unknown. A status of 0 set by
  // the handler has been replaced by 200.
  virtual void OnResponseStarted(RefPtr<Response> response, int64_t responseLength,
                                 const std::string& redirectUrl) = 0;
  // A piece of the body (valid during the call). Return false to pause the
  // driver until Resume.
  virtual bool OnData(const char* data, size_t size) = 0;
  // Once, last.
  virtual void OnComplete(ResourceOutcome outcome) = 0;
};

class ResourceHandlerDriver : public virtual RefCounted {
 public:
  static constexpr size_t kDefaultReadSize = 65536;

  // Starts driving on the IO thread. Null when the IO thread is not running.
  static RefPtr<ResourceHandlerDriver> Start(RefPtr<ResourceHandler> handler, RefPtr<Request> request,
                                             RefPtr<ResourceSink> sink,
                                             size_t readSize = kDefaultReadSize);

  // From any thread: ends the request early; the handler's Cancel is called
  // unless it already finished. No effect after completion.
  void Abort();
  // From any thread: continues reading after OnData returned false.
  void Resume();

 private:
  class StepCallback;
  enum class Waiting { kNothing, kHeaders, kData, kResume, kDone };

  ResourceHandlerDriver(RefPtr<ResourceHandler> handler, RefPtr<Request> request,
                        RefPtr<ResourceSink> sink, size_t readSize);
  // All of these run on the IO thread.
  void Begin();
  void Continued(uint64_t step);
  void Cancelled(uint64_t step);
  void ReadHeaders();
  void ReadBody();
  void Finish(ResourceOutcome outcome, bool cancelHandler);
  void PostToIo(void (ResourceHandlerDriver::*method)());

  RefPtr<ResourceHandler> handler_;
  RefPtr<Request> request_;
  RefPtr<ResourceSink> sink_;
  std::vector<char> buffer_;
  Waiting waiting_ = Waiting::kNothing;
  uint64_t step_ = 0;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_RESOURCE_HANDLER_DRIVER_H_
