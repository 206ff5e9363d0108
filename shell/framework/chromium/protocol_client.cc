/*
 * Sends commands as JSON text with increasing ids and matches incoming messages on the reader
 * thread. A reply's id finds its callback in pending_, an event's method finds its handlers, and
 * either one is posted through the dispatcher. Commands that cannot be sent, and all pending ones
 * when the pipe closes or Stop runs, still get an error reply through the dispatcher, so each
 * registered callback is invoked once. Call builds a blocking wait on top of Send for other
 * threads.
 */
#include "shell/framework/chromium/protocol_client.h"

#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <sstream>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// QUORL_PROTOCOL_TRACE=1 copies the protocol traffic to stderr (for developers).
bool Tracing() {
  // The environment is read once, on first use.
  static const bool tracing = getenv("QUORL_PROTOCOL_TRACE") != nullptr;
  return tracing;
}

void Trace(const char* direction, const std::string& text) {
  // Only the first 400 characters of each message are printed.
  if (Tracing()) fprintf(stderr, "%s %.400s\n", direction, text.c_str());
}

// The JSON writer does the escaping of method names and session ids.
std::string Quote(const std::string& text) {
  return ProtocolClient::Serialize(Json::Value(text));
}

}  // namespace

ProtocolClient::ProtocolClient(Dispatcher dispatcher, DispatchThreadCheck on_dispatch_thread)
    : dispatcher_(std::move(dispatcher)), on_dispatch_thread_(std::move(on_dispatch_thread)) {}

ProtocolClient::~ProtocolClient() { Stop(); }

void ProtocolClient::On(const std::string& method, EventHandler handler) {
  handlers_[method].push_back(std::move(handler));
}

void ProtocolClient::OnDisconnected(std::function<void()> handler) {
  disconnect_handlers_.push_back(std::move(handler));
}

bool ProtocolClient::Start(std::unique_ptr<PipeTransport> transport) {
  transport_ = std::move(transport);
  // Set before the transport starts, so a pipe that closes at once leaves it false through
  // HandleClosed.
  connected_ = true;
  if (!transport_->Start([this](std::string m) { HandleMessage(std::move(m)); },
                         [this] { HandleClosed(); })) {
    connected_ = false;
    return false;
  }
  return true;
}

void ProtocolClient::Stop() {
  if (transport_) transport_->Close();
  connected_ = false;
  FailAllPending();
}

std::string ProtocolClient::Serialize(const Json::Value& value) {
  // Each thread builds its own writer once, so threads serialise without sharing one.
  static thread_local std::unique_ptr<Json::StreamWriter> writer = [] {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
  }();
  std::ostringstream out;
  writer->write(value, &out);
  return out.str();
}

int ProtocolClient::Send(const std::string& method, const Json::Value& params,
                         const std::string& session_id, ReplyCallback callback) {
  // A null value would serialise as null, but the protocol takes an object, so it becomes {}.
  return SendSerialized(method, params.isNull() ? std::string("{}") : Serialize(params),
                        session_id, std::move(callback));
}

int ProtocolClient::SendSerialized(const std::string& method, const std::string& params_json,
                                   const std::string& session_id, ReplyCallback callback) {
  // Ids start at 1, so the 0 returned on failure is not a sent command's id.
  int id = next_id_++;
  std::string text = "{\"id\":" + std::to_string(id) + ",\"method\":" + Quote(method);
  if (!session_id.empty()) text += ",\"sessionId\":" + Quote(session_id);
  text += ",\"params\":" + params_json + "}";
  // The callback is registered before writing, because the reply can arrive on the reader thread
  // before Send returns.
  if (callback) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_.emplace(id, std::move(callback));
  }
  Trace(">>", text);
  if (connected_ && transport_ && transport_->Send(text)) return id;
  // Not sent: the callback learns it on the dispatch thread, like any reply.
  ReplyCallback failed;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    auto it = pending_.find(id);
    if (it != pending_.end()) {
      failed = std::move(it->second);
      pending_.erase(it);
    }
  }
  if (failed) {
    dispatcher_([failed = std::move(failed), method] {
      ProtocolReply reply;
      reply.error_code = -1;
      reply.error_message = "not connected: " + method;
      failed(reply);
    });
  }
  return 0;
}

bool ProtocolClient::Call(const std::string& method, const Json::Value& params,
                          const std::string& session_id, ProtocolReply* reply, int timeout_ms) {
  // The reply callback runs on the dispatch thread, so waiting there would block forever.
  if (on_dispatch_thread_ && on_dispatch_thread_()) {
    QLOG(ERROR) << "Blocking protocol call refused on the dispatch thread: " << method;
    return false;
  }
  struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    ProtocolReply reply;
  };
  // Shared ownership keeps the waiter alive for a reply that arrives after the timeout has already
  // returned.
  auto waiter = std::make_shared<Waiter>();
  Send(method, params, session_id, [waiter](const ProtocolReply& r) {
    std::lock_guard<std::mutex> lock(waiter->mutex);
    waiter->reply = r;
    waiter->done = true;
    waiter->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(waiter->mutex);
  if (!waiter->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return waiter->done; })) {
    QLOG(ERROR) << "Protocol call timed out: " << method;
    return false;
  }
  if (reply) *reply = waiter->reply;
  return waiter->reply.ok;
}

void ProtocolClient::HandleMessage(std::string text) {
  Trace("<<", text);
  // One reader per thread, built once; this runs from the transport's message callback.
  static thread_local std::unique_ptr<Json::CharReader> reader =
      std::unique_ptr<Json::CharReader>(Json::CharReaderBuilder().newCharReader());
  auto message = std::make_shared<Json::Value>();
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), message.get(), &errors);
  } catch (const std::exception& error) {
    errors = error.what();  // beyond the reader's limits (nesting depth)
  }
  if (!parsed || !message->isObject()) {
    QLOG(ERROR) << "Unreadable protocol message: " << errors;
    return;
  }
  const Json::Value& id = (*message)["id"];
  if (id.isInt()) {
    ReplyCallback callback;
    {
      std::lock_guard<std::mutex> lock(pending_mutex_);
      auto it = pending_.find(id.asInt());
      // A reply with no waiting callback (none was given, or it was already failed) is dropped.
      if (it == pending_.end()) return;
      callback = std::move(it->second);
      pending_.erase(it);
    }
    // The message is shared with the closure, so the result can be moved out rather than copied.
    dispatcher_([callback = std::move(callback), message] {
      ProtocolReply reply;
      const Json::Value& error = (*message)["error"];
      if (error.isObject()) {
        reply.error_code = error["code"].asInt();
        reply.error_message = error["message"].asString();
      } else {
        reply.ok = true;
        reply.result = std::move((*message)["result"]);
      }
      callback(reply);
    });
    return;
  }
  const std::string method = (*message)["method"].asString();
  auto it = handlers_.find(method);
  if (it == handlers_.end()) return;
  // The pointer into the map relies on handlers being registered before Start and never removed.
  const std::vector<EventHandler>* handlers = &it->second;
  dispatcher_([handlers, message] {
    const std::string session = (*message)["sessionId"].asString();
    const Json::Value& params = (*message)["params"];
    for (const EventHandler& handler : *handlers) handler(session, params);
  });
}

void ProtocolClient::HandleClosed() {
  // Cleared first, so Sends racing the close fail at once instead of writing to a dead pipe.
  connected_ = false;
  QLOG(INFO) << "Protocol pipe closed by Chromium";
  FailAllPending();
  dispatcher_([this] {
    for (auto& handler : disconnect_handlers_) handler();
  });
}

void ProtocolClient::FailAllPending() {
  // Swapping under the lock lets the callbacks be posted without holding it; any command
  // registered afterwards lands in the empty map.
  std::unordered_map<int, ReplyCallback> pending;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending.swap(pending_);
  }
  for (auto& [id, callback] : pending) {
    dispatcher_([callback = std::move(callback)] {
      ProtocolReply reply;
      reply.error_code = -1;
      reply.error_message = "connection closed";
      callback(reply);
    });
  }
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
