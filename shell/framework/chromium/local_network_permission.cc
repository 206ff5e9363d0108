/*
 * Caches grants per origin once Chromium accepts them, and lets concurrent requests for one origin
 * share a single Browser.grantPermissions call. Callers queue in granting_, and the reply runs the
 * whole queue with its outcome. A refusal is not cached.
 */
#include "shell/framework/chromium/local_network_permission.h"

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

void LocalNetworkPermission::Allow(const std::string& origin, std::function<void(bool)> then) {
  // An empty origin is refused at once, without asking Chromium.
  if (origin.empty()) {
    then(false);
    return;
  }
  if (granted_origins_.count(origin)) {
    then(true);
    return;
  }
  auto& queue = granting_[origin];
  queue.push_back(std::move(then));
  // Only the first caller for an origin sends the request; later callers wait in the queue.
  if (queue.size() > 1) return;  // a grant for this origin is on its way
  Json::Value params;
  params["origin"] = origin;
  params["permissions"].append("localNetwork");
  params["permissions"].append("loopbackNetwork");
  client_->Send("Browser.grantPermissions", params, std::string(),
                [this, origin](const ProtocolReply& reply) {
                  // A refused grant is a refusal: the body is answered without the stream.
                  if (!reply.ok)
                    QLOG(WARNING) << "Local network permission not granted to " << origin << ": "
                                  << reply.error_message;
                  else
                    granted_origins_.insert(origin);
                  // The queue is moved out and erased before any callback runs, so a callback that
                  // calls Allow again starts a fresh request instead of joining a finished one.
                  auto waiting = std::move(granting_[origin]);
                  granting_.erase(origin);
                  for (auto& next : waiting) next(reply.ok);
                });
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
