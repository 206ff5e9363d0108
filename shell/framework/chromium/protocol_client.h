// An asynchronous client of the browser's remote protocol over the pipe.
//
// Commands get ids; replies run their callbacks and events run their handlers on
// one dispatch thread (the IO thread), in the order Chromium sent them. Nothing
// here waits for a reply on the dispatch thread: a command whose reply depends on
// the shell answering something else (a paused request, a waiting pop-up) would
// never return.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PROTOCOL_CLIENT_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PROTOCOL_CLIENT_H_

#include <json/json.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/framework/chromium/pipe_transport.h"

namespace quorl_authoring_tool_shell::framework::chromium {

struct ProtocolReply {
  bool ok = false;
  Json::Value result;         // the command's result object
  int error_code = 0;         // protocol error, or -1 when the connection ended
  std::string error_message;
};

class ProtocolClient {
 public:
  // Runs a closure on the dispatch thread; false when that thread is gone.
  using Dispatcher = std::function<bool(std::function<void()>)>;
  // True when the caller runs on the dispatch thread.
  using DispatchThreadCheck = std::function<bool()>;
  using ReplyCallback = std::function<void(const ProtocolReply& reply)>;
  using EventHandler =
      std::function<void(const std::string& session_id, const Json::Value& params)>;

  ProtocolClient(Dispatcher dispatcher, DispatchThreadCheck on_dispatch_thread);
  ~ProtocolClient();
  ProtocolClient(const ProtocolClient&) = delete;
  ProtocolClient& operator=(const ProtocolClient&) = delete;

  // Event handlers are registered before Start and never removed.
  void On(const std::string& method, EventHandler handler);
  // Called on the dispatch thread when Chromium closes the pipe.
  void OnDisconnected(std::function<void()> handler);

  bool Start(std::unique_ptr<PipeTransport> transport);
  void Stop();
  bool connected() const { return connected_; }

  // Sends a command; |callback| (may be empty) gets the reply on the dispatch
  // thread. Returns the command id, or 0 when nothing could be sent (the callback
  // then still runs, with an error, on the dispatch thread).
  int Send(const std::string& method, const Json::Value& params,
           const std::string& session_id = std::string(), ReplyCallback callback = ReplyCallback());
  // The same with the parameters already serialised as a JSON object text, for
  // large bodies.
  int SendSerialized(const std::string& method, const std::string& params_json,
                     const std::string& session_id, ReplyCallback callback);

  // Blocking form for threads on which nothing of Chromium's can be waiting (the
  // UI thread at start-up, FILE or worker threads). Refused on the dispatch thread.
  bool Call(const std::string& method, const Json::Value& params, const std::string& session_id,
            ProtocolReply* reply, int timeout_ms);

  // JSON text of |value| on one line.
  static std::string Serialize(const Json::Value& value);

 private:
  void HandleMessage(std::string text);
  void HandleClosed();
  void FailAllPending();

  Dispatcher dispatcher_;
  DispatchThreadCheck on_dispatch_thread_;
  std::unique_ptr<PipeTransport> transport_;
  std::atomic<bool> connected_{false};
  std::atomic<int> next_id_{1};
  std::mutex pending_mutex_;
  std::unordered_map<int, ReplyCallback> pending_;
  std::map<std::string, std::vector<EventHandler>> handlers_;
  std::vector<std::function<void()>> disconnect_handlers_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PROTOCOL_CLIENT_H_
