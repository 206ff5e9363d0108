// The response a resource handler describes in GetResponseHeaders.
#ifndef QUORL_SHELL_FRAMEWORK_RESPONSE_H_
#define QUORL_SHELL_FRAMEWORK_RESPONSE_H_

#include <mutex>
#include <string>

#include "shell/framework/ref_counted.h"
#include "shell/framework/request.h"

namespace quorl_authoring_tool_shell::framework {

class Response : public virtual RefCounted {
 public:
  static RefPtr<Response> Create();

  // 0 until set; the layer answers 200 for a handler that sets none.
  int GetStatus() const;
  void SetStatus(int status);
  std::string GetStatusText() const;
  void SetStatusText(const std::string& text);
  // Empty: no Content-Type is sent unless a header gives one.
  std::string GetMimeType() const;
  void SetMimeType(const std::string& mimeType);
  std::string GetHeader(const std::string& name) const;
  void GetHeaderMap(HeaderMap& headers) const;
  void SetHeaderMap(const HeaderMap& headers);

 private:
  Response() = default;
  mutable std::mutex mutex_;
  int status_ = 0;
  std::string statusText_;
  std::string mimeType_;
  HeaderMap headers_;
};

}  // namespace quorl_authoring_tool_shell::framework

#endif  // QUORL_SHELL_FRAMEWORK_RESPONSE_H_
