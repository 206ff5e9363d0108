// The local-network permission a page's origin needs before it may fetch a
// streamed body from the loopback stream server.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_LOCAL_NETWORK_PERMISSION_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_LOCAL_NETWORK_PERMISSION_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/framework/chromium/protocol_client.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class LocalNetworkPermission {
 public:
  explicit LocalNetworkPermission(ProtocolClient* client) : client_(client) {}

  // Grants the permission to |origin| and runs |then| with the outcome: false
  // when Chromium refused the grant, which is asked again next time (IO thread).
  void Allow(const std::string& origin, std::function<void(bool)> then);

 private:
  ProtocolClient* client_;
  std::set<std::string> granted_origins_;
  std::map<std::string, std::vector<std::function<void(bool)>>> granting_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_LOCAL_NETWORK_PERMISSION_H_
