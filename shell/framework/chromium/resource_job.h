// Drives one resource handler to completion for one paused request.
//
// ProcessRequest, GetResponseHeaders and ReadResponse run on the IO thread;
// the handler's callbacks may come from any thread and resume the job there.
// A body of known small size (or one that ends before the limit) is answered
// whole with Fetch.fulfillRequest; anything longer is streamed through the
// loopback stream server one chunk at a time, so it is never held in memory.
// A request whose body Chromium did not hand over is sent to the stream
// server instead: its body is received there into a file in the upload
// folder (given to the handler as a file element) and the answer goes back
// on the same connection.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_RESOURCE_JOB_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_RESOURCE_JOB_H_

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/framework/chromium/protocol_client.h"
#include "shell/framework/chromium/stream_server.h"
#include "shell/framework/chromium/temporary_file.h"
#include "shell/framework/request.h"
#include "shell/framework/resource_handler.h"
#include "shell/framework/response.h"

namespace quorl_authoring_tool_shell::framework::chromium {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Bodies up to this size are fulfilled through the pipe.
inline constexpr size_t kFulfillLimit = 256 * 1024;

struct ResourceJobEnvironment {
  ProtocolClient* client = nullptr;
  StreamServer* streams = nullptr;
  // Lets the page's origin reach the loopback stream server, then runs |then|
  // (with false when it cannot be granted). Called on the IO thread.
  std::function<void(const std::string& origin, std::function<void(bool)> then)> allow_loopback;
  // Where received request bodies are kept ("": memory).
  std::string upload_folder;
};

class ResourceJob : public std::enable_shared_from_this<ResourceJob> {
 public:
  // |extra_headers| (cross-origin answers) are added to the handler's headers.
  // |origin| is the requesting document's origin (for the loopback grant).
  // |body_file| is the request body's file (kept until the job ends);
  // |fetch_body| asks for a body Chromium did not hand over.
  static void Start(const ResourceJobEnvironment& env, const std::string& session_id,
                    const std::string& request_id, RefPtr<Request> request,
                    RefPtr<ResourceHandler> handler, HeaderList extra_headers,
                    const std::string& origin, std::shared_ptr<TemporaryFile> body_file = nullptr,
                    bool fetch_body = false);

  ~ResourceJob();

  // Internal steps; public for the callback and stream objects.
  void OnHeadersReady();
  void OnReadable();
  void OnHandlerCancelled();
  void ServeStream(int fd);
  void AbandonStream();
  // Receives the request body on the stream server's connection, then
  // answers there (connection thread).
  void ServeUpload(StreamServer::Claim claim);

 private:
  enum class State { kReceiving, kOpening, kBuffering, kStreaming, kDone };

  ResourceJob(const ResourceJobEnvironment& env, std::string session_id, std::string request_id,
              RefPtr<Request> request, RefPtr<ResourceHandler> handler, HeaderList extra_headers,
              std::string origin);

  void Begin();
  // Sends the request to the stream server to receive its body (IO thread).
  void FetchBody();
  // Reads the body (|claim|'s early bytes, then the socket) into *file.
  bool ReceiveBody(const StreamServer::Claim& claim, std::shared_ptr<TemporaryFile>* file);
  // The headers are known and the answer goes out on the upload connection.
  void AnswerOnConnection();
  // Registers |stream| once the page's origin may reach the stream server;
  // |then| gets its URL ("" when it cannot be registered). An unclaimed
  // stream is withdrawn after a while.
  void Register(std::shared_ptr<StreamServer::Stream> stream, const std::string& method,
                std::function<void(const std::string& url)> then);
  // Continues the paused request to |url| (as a GET without body, or as it is).
  void ContinueTo(const std::string& url, bool as_get);
  // Reads into buffer_ until the end, the limit or a pending read (IO thread).
  void ContinueBuffering();
  void Fulfill();
  void StartStreaming();
  // Reads the next chunk for the stream thread (IO thread).
  void ReadStreamChunk();
  void Fail(const std::string& reason);
  void CancelHandler();
  RefPtr<Callback> MakeCallback(int step);
  HeaderList ResponseHeaders(bool include_length) const;

  ResourceJobEnvironment env_;
  std::string session_id_;
  std::string request_id_;
  RefPtr<Request> request_;
  RefPtr<ResourceHandler> handler_;
  HeaderList extra_headers_;
  std::string origin_;
  RefPtr<Response> response_;
  int64_t length_ = -1;
  State state_ = State::kOpening;
  bool body_complete_ = false;
  bool handler_cancelled_ = false;
  std::string buffer_;  // the whole small body, or the first part of a streamed one
  std::string stream_token_;
  std::shared_ptr<TemporaryFile> body_file_;
  bool answer_on_connection_ = false;  // the request came through the stream server

  // Stream hand-over between the IO thread and the connection thread.
  std::mutex chunk_mutex_;
  std::condition_variable chunk_ready_;
  std::string chunk_;
  size_t chunk_length_ = 0;  // bytes of chunk_ in use
  std::string spare_chunk_;  // a written piece's buffer, for the next one
  bool chunk_available_ = false;
  bool chunk_end_ = false;
  bool chunk_requested_ = false;
  bool read_pending_ = false;  // IO thread: the handler owes a read callback
  bool chunk_failed_ = false;  // the handler cancelled mid-body
  bool headers_ready_ = false;  // the upload connection may answer
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_RESOURCE_JOB_H_
