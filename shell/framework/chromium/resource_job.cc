/*
 * Runs one intercepted request through its ResourceHandler and answers it through the Fetch
 * domain. Bodies up to kFulfillLimit are buffered and sent with Fetch.fulfillRequest. Larger or
 * growing ones are streamed: a stream is registered with the stream server, the request is
 * continued to that URL, and a connection thread writes the answer while the IO thread reads
 * pieces from the handler, passing them over under chunk_mutex_. With fetch_body, an upload stream
 * first receives the request body into a temporary file, and the answer is then written on that
 * same connection. JobCallback and JobStream hold shared_ptrs to the job, keeping it alive while
 * the handler or stream server holds them.
 */
#include "shell/framework/chromium/resource_job.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "shell/core/file_replace.h"
#include "shell/core/logging.h"
#include "shell/framework/base64.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// The piece size for buffered reads; a body that will be fulfilled whole grows in steps of this
// size.
constexpr int kChunkSize = 64 * 1024;
// A streamed body is read in pieces of up to this size: few thread hops.
constexpr int kStreamChunkSize = 1024 * 1024;
// How long a request body may pause before its upload is given up.
constexpr int kBodyIdleMs = 60000;
// How long a stream waits for its handler to produce the next chunk, and for
// Chromium to fetch a registered stream.
constexpr auto kChunkDeadline = std::chrono::seconds(120);
// A registered stream still not withdrawn after this long is withdrawn by Register's timer.
constexpr int64_t kUnclaimedStreamMs = 60000;

// Tells a JobCallback which job method its Continue resumes.
enum Step { kStepHeaders = 0, kStepRead = 1 };

// Header names compare case-insensitively.
bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Continue/Cancel of one pending step; only the first call counts. It keeps
// the job alive while the handler holds it; the job drops its handler when it
// ends, which ends that cycle.
class JobCallback : public Callback {
 public:
  // The callback holds a strong reference to the job until Continue or Cancel first runs.
  JobCallback(std::shared_ptr<ResourceJob> job, int step) : job_(std::move(job)), step_(step) {}
  void Continue() override {
    // exchange makes a second Continue or Cancel a no-op. Moving job_ into the task releases the
    // callback's reference.
    if (used_.exchange(true)) return;
    PostTask(TID_IO, [job = std::move(job_), step = step_] {
      if (step == kStepHeaders)
        job->OnHeadersReady();
      else
        job->OnReadable();
    });
  }
  void Cancel() override {
    if (used_.exchange(true)) return;
    PostTask(TID_IO, [job = std::move(job_)] { job->OnHandlerCancelled(); });
  }

 private:
  std::shared_ptr<ResourceJob> job_;
  int step_;
  std::atomic<bool> used_{false};
};

class JobStream : public StreamServer::Stream {
 public:
  // |upload| picks whether the connection delivers the request body (ServeUpload) or fetches the
  // response (ServeStream).
  JobStream(std::shared_ptr<ResourceJob> job, bool upload) : job_(std::move(job)), upload_(upload) {}
  void Serve(StreamServer::Claim claim) override {
    if (upload_)
      job_->ServeUpload(std::move(claim));
    else
      job_->ServeStream(claim.fd);
  }
  // The stream server gave up on the stream; the job's state is changed on the IO thread only.
  void Abandon() override {
    PostTask(TID_IO, [job = job_] { job->AbandonStream(); });
  }

 private:
  std::shared_ptr<ResourceJob> job_;
  bool upload_;
};

// The value of header |name| in a request head, "" when absent.
std::string HeadValue(const std::string& head, const std::string& name) {
  // The search starts at the first CRLF, so the request line is never taken for a header. Example:
  // "POST / HTTP/1.1\r\nContent-Length: 12\r\n" with "content-length" gives "12". Leading blanks
  // are stripped, trailing ones kept, and a line without a terminating CRLF is not found.
  size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    size_t colon = head.find(':', at);
    size_t end = head.find("\r\n", at);
    // A line without a colon, or whose first colon lies on a later line, is skipped.
    if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
    if (strcasecmp(head.substr(at, colon - at).c_str(), name.c_str()) != 0) continue;
    size_t first = head.find_first_not_of(" \t", colon + 1);
    // A value made only of blanks gives "".
    return first < end ? head.substr(first, end - first) : std::string();
  }
  return std::string();
}

// Reason phrases for the status line of a streamed answer; any other status gets "Status".
std::string StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
  }
  return "Status";
}

}  // namespace

void ResourceJob::Start(const ResourceJobEnvironment& env, const std::string& session_id,
                        const std::string& request_id, RefPtr<Request> request,
                        RefPtr<ResourceHandler> handler, HeaderList extra_headers,
                        const std::string& origin, std::shared_ptr<TemporaryFile> body_file,
                        bool fetch_body) {
  // The job is owned by a shared_ptr from the start, because MakeCallback and the streams rely on
  // shared_from_this. It stays alive only through the callbacks and tasks that capture it.
  std::shared_ptr<ResourceJob> job(new ResourceJob(env, session_id, request_id, std::move(request),
                                                   std::move(handler), std::move(extra_headers),
                                                   origin));
  job->body_file_ = std::move(body_file);
  // With |fetch_body| the handler waits until the request body has been received over the upload
  // stream.
  if (fetch_body)
    job->FetchBody();
  else
    job->Begin();
}

ResourceJob::ResourceJob(const ResourceJobEnvironment& env, std::string session_id,
                         std::string request_id, RefPtr<Request> request,
                         RefPtr<ResourceHandler> handler, HeaderList extra_headers,
                         std::string origin)
    : env_(env),
      session_id_(std::move(session_id)),
      request_id_(std::move(request_id)),
      request_(std::move(request)),
      handler_(std::move(handler)),
      extra_headers_(std::move(extra_headers)),
      origin_(std::move(origin)) {}

ResourceJob::~ResourceJob() = default;

RefPtr<Callback> ResourceJob::MakeCallback(int step) {
  return RefPtr<Callback>(new JobCallback(shared_from_this(), step));
}

void ResourceJob::Begin() {
  // False from ProcessRequest means the handler never started. Marking the body complete keeps the
  // handler's Cancel from being called for it.
  if (!handler_->ProcessRequest(request_, MakeCallback(kStepHeaders))) {
    body_complete_ = true;  // nothing started, nothing to cancel
    Fail("Aborted");
  }
}

void ResourceJob::OnHeadersReady() {
  // A headers callback arriving after the job moved on, for example after a cancel, is ignored.
  if (state_ != State::kOpening) return;
  response_ = Response::Create();
  std::string redirect;
  // -1 means "length unknown" unless the handler sets it.
  length_ = -1;
  handler_->GetResponseHeaders(response_, length_, redirect);
  if (!redirect.empty()) {
    response_->SetStatus(302);
    HeaderMap headers;
    response_->GetHeaderMap(headers);
    headers.emplace("Location", redirect);
    response_->SetHeaderMap(headers);
    // The handler is told to stop before the body is marked complete; in the reverse order
    // CancelHandler would skip the handler's Cancel.
    CancelHandler();  // the body is not wanted
    body_complete_ = true;
    if (answer_on_connection_)
      AnswerOnConnection();
    else
      Fulfill();
    return;
  }
  int status = response_->GetStatus();
  // These answers carry no body, so no read happens. A zero length, HEAD, 204 and 304 all end
  // here.
  if (length_ == 0 || request_->GetMethod() == "HEAD" || status == 204 || status == 304) {
    body_complete_ = true;
    if (answer_on_connection_)
      AnswerOnConnection();
    else
      Fulfill();
    return;
  }
  // For an uploaded request the answer is written on the upload connection, which is waiting for
  // the headers.
  if (answer_on_connection_) {
    AnswerOnConnection();
    return;
  }
  state_ = State::kBuffering;
  // A length known to exceed the fulfil limit goes straight to streaming, without buffering first.
  if (length_ > static_cast<int64_t>(kFulfillLimit)) {
    StartStreaming();
    return;
  }
  ContinueBuffering();
}

// Reads until the handler finishes, the known length is reached, the handler pauses, or the buffer
// passes kFulfillLimit. Example: length_ 100000 takes two 64 KiB reads, and the result is trimmed
// to 100000 bytes.
void ResourceJob::ContinueBuffering() {
  while (state_ == State::kBuffering) {
    size_t old = buffer_.size();
    buffer_.resize(old + kChunkSize);
    int read = 0;
    bool more = handler_->ReadResponse(buffer_.data() + old, kChunkSize, read, MakeCallback(kStepRead));
    // The buffer is trimmed to what was read; a negative count counts as zero.
    buffer_.resize(old + static_cast<size_t>(std::max(read, 0)));
    if (!more) {
      body_complete_ = true;
      Fulfill();
      return;
    }
    // The handler holds the read callback; its Continue arrives at OnReadable, which calls this
    // again.
    if (read <= 0) return;  // the handler continues the callback later
    if (length_ >= 0 && static_cast<int64_t>(buffer_.size()) >= length_) {
      buffer_.resize(static_cast<size_t>(length_));
      body_complete_ = true;
      Fulfill();
      return;
    }
    // With an unknown length, the bytes buffered so far stay in buffer_ and ServeStream writes
    // them first.
    if (buffer_.size() > kFulfillLimit) {
      StartStreaming();
      return;
    }
  }
}

void ResourceJob::OnReadable() {
  if (state_ == State::kBuffering)
    ContinueBuffering();
  else if (state_ == State::kStreaming) {
    // The handler has data again, so its pending read is over and the next piece may be read.
    read_pending_ = false;
    ReadStreamChunk();
  }
}

// Builds the answer's headers. Framing headers from the handler are dropped, and extra headers
// replace same-named ones. Content-Type comes from the MIME type when no header gives one. When
// the extras allow an origin, every handler header name except Content-Length and Connection is
// exposed to the page. Content-Length is added only when asked for and known.
HeaderList ResourceJob::ResponseHeaders(bool include_length) const {
  HeaderList list;
  HeaderMap headers;
  response_->GetHeaderMap(headers);
  bool has_type = false;
  for (const auto& [name, value] : headers) {
    if (SameName(name, "Content-Length") || SameName(name, "Transfer-Encoding") ||
        SameName(name, "Connection"))
      continue;
    if (SameName(name, "Content-Type")) has_type = true;
    bool overridden = std::any_of(extra_headers_.begin(), extra_headers_.end(),
                                  [&](const auto& e) { return SameName(e.first, name); });
    if (!overridden) list.emplace_back(name, value);
  }
  if (!has_type && !response_->GetMimeType().empty())
    list.emplace_back("Content-Type", response_->GetMimeType());
  for (const auto& header : extra_headers_) list.push_back(header);
  // A cross-origin answer lets the page read every header the handler set.
  bool cross_origin = std::any_of(extra_headers_.begin(), extra_headers_.end(), [](const auto& e) {
    return SameName(e.first, "Access-Control-Allow-Origin");
  });
  if (cross_origin) {
    std::string names;
    for (const auto& [name, value] : headers) {
      if (SameName(name, "Content-Length") || SameName(name, "Connection")) continue;
      // A name whose text already appears in the list is skipped, which keeps repeated header
      // names out.
      if (names.find(name) != std::string::npos) continue;
      names += (names.empty() ? "" : ", ") + name;
    }
    if (!names.empty()) list.emplace_back("Access-Control-Expose-Headers", names);
  }
  if (include_length && length_ >= 0) list.emplace_back("Content-Length", std::to_string(length_));
  return list;
}

void ResourceJob::Fulfill() {
  state_ = State::kDone;
  // A status of 0 or less is sent as 200.
  int status = response_->GetStatus() > 0 ? response_->GetStatus() : 200;
  Json::Value params;
  params["requestId"] = request_id_;
  params["responseCode"] = status;
  if (!response_->GetStatusText().empty()) params["responsePhrase"] = response_->GetStatusText();
  Json::Value headers(Json::arrayValue);
  // Content-Length is taken from what was buffered, so it matches the body actually sent.
  length_ = static_cast<int64_t>(buffer_.size());
  for (const auto& [name, value] : ResponseHeaders(true)) {
    Json::Value h;
    h["name"] = name;
    h["value"] = value;
    headers.append(h);
  }
  params["responseHeaders"] = headers;
  std::string json = ProtocolClient::Serialize(params);
  if (!buffer_.empty()) {
    // The body is added as text: Base64 needs no escaping and is not copied again.
    json.pop_back();
    json += ",\"body\":\"" + Base64Encode(buffer_) + "\"}";
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  // The fulfilled job no longer needs its handler, and releasing it ends the handler's hold on the
  // job.
  handler_ = nullptr;
  // The reply is only logged: the request is answered either way, and nothing waits for it.
  env_.client->SendSerialized("Fetch.fulfillRequest", json, session_id_,
                              [](const ProtocolReply& reply) {
                                if (!reply.ok)
                                  QLOG(WARNING) << "Fetch.fulfillRequest failed: " << reply.error_message;
                              });
}

// Registers a GET stream and continues the request to its URL. If the job changed state before
// registration answered, the stream is withdrawn at once. An empty URL means streaming was
// refused, and the whole body is then buffered with no limit and fulfilled.
void ResourceJob::StartStreaming() {
  state_ = State::kStreaming;
  auto self = shared_from_this();
  Register(std::make_shared<JobStream>(self, false), "GET", [self](const std::string& url) {
    if (self->state_ != State::kStreaming) {
      self->env_.streams->Withdraw(self->stream_token_);
      return;
    }
    if (url.empty()) {
      QLOG(WARNING) << "Streaming not possible for " << self->request_->GetURL()
                    << "; answering the whole body at once";
      self->state_ = State::kBuffering;
      // No limit now: read to the end, then fulfil.
      while (self->state_ == State::kBuffering) {
        size_t old = self->buffer_.size();
        self->buffer_.resize(old + kChunkSize);
        int read = 0;
        bool more = self->handler_->ReadResponse(self->buffer_.data() + old, kChunkSize, read,
                                                 self->MakeCallback(kStepRead));
        self->buffer_.resize(old + static_cast<size_t>(std::max(read, 0)));
        if (!more) {
          self->body_complete_ = true;
          self->Fulfill();
        } else if (read <= 0) {
          return;
        }
      }
      return;
    }
    self->ContinueTo(url, true);
  });
}

void ResourceJob::ContinueTo(const std::string& url, bool as_get) {
  Json::Value params;
  params["requestId"] = request_id_;
  params["url"] = url;
  // The stream server serves a GET, so the method is switched and the body is emptied; an upload
  // keeps its method and body.
  if (as_get) {
    // The answer is fetched from there; the request's body is not sent again.
    params["method"] = "GET";
    params["postData"] = "";
  }
  auto self = shared_from_this();
  env_.client->Send("Fetch.continueRequest", params, session_id_, [self](const ProtocolReply& reply) {
    if (!reply.ok) {
      QLOG(ERROR) << "Hand-over to the stream server failed: " << reply.error_message;
      // A failed hand-over leaves the stream unused, so it is withdrawn.
      self->env_.streams->Withdraw(self->stream_token_);
    }
  });
}

// Runs on the IO thread when the connection asked for a piece. It fills one buffer, reusing the
// connection's spare, then publishes it with its length, or marks the end, and wakes the
// connection thread.
void ResourceJob::ReadStreamChunk() {
  if (state_ != State::kStreaming || !handler_) return;
  // While the handler owes a callback, that callback reads on; a piece is read
  // only when the connection asked for one, so no piece overwrites another.
  if (read_pending_) return;
  std::string chunk;
  {
    std::lock_guard<std::mutex> lock(chunk_mutex_);
    if (!chunk_requested_) return;
    chunk.swap(spare_chunk_);  // the buffer the connection thread has written
  }
  // Filled while the handler has bytes at hand, so a piece is large; the
  // buffer keeps its size between pieces and is never cleared.
  if (chunk.size() < static_cast<size_t>(kStreamChunkSize)) chunk.resize(kStreamChunkSize);
  size_t filled = 0;
  bool more = true;
  while (filled < chunk.size()) {
    int read = 0;
    const int room = static_cast<int>(chunk.size() - filled);
    more = handler_->ReadResponse(chunk.data() + filled, room, read, MakeCallback(kStepRead));
    if (!more) break;
    if (read <= 0) {
      read_pending_ = true;  // the handler continues the callback when it has data
      break;
    }
    filled += static_cast<size_t>(read);
  }
  // Nothing was read and the handler is not finished: the buffer goes back as spare and the
  // request stays open, so OnReadable reads it later.
  if (more && filled == 0) {
    std::lock_guard<std::mutex> lock(chunk_mutex_);
    spare_chunk_.swap(chunk);
    return;  // continued later
  }
  std::lock_guard<std::mutex> lock(chunk_mutex_);
  chunk_requested_ = false;
  if (filled > 0) {
    chunk_ = std::move(chunk);
    chunk_length_ = filled;
    chunk_available_ = true;
  }
  // The end is published with the last piece, so the connection writes that piece before it
  // finishes.
  if (!more) {
    chunk_end_ = true;
    body_complete_ = true;
  }
  chunk_ready_.notify_all();
}

// Writes the status line and headers, then the bytes already buffered, then pieces until the known
// length, the end, a failure or a 120 s stall. The limit lambda never writes past a known length.
// Example: length_ 10 with 8 sent and a 5-byte piece writes 2 bytes.
void ResourceJob::ServeStream(int fd) {
  // Runs on the stream server's connection thread. The IO thread no longer
  // touches buffer_ once streaming started.
  int status = response_->GetStatus() > 0 ? response_->GetStatus() : 200;
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                     (response_->GetStatusText().empty() ? StatusText(status)
                                                         : response_->GetStatusText()) +
                     "\r\n";
  for (const auto& [name, value] : ResponseHeaders(true)) head += name + ": " + value + "\r\n";
  head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  int64_t sent = 0;
  auto limit = [&](size_t n) {
    return length_ < 0 ? n : static_cast<size_t>(std::min<int64_t>(n, length_ - sent));
  };
  bool ok = StreamServer::WriteAll(fd, head);
  if (ok) {
    size_t n = limit(buffer_.size());
    ok = StreamServer::WriteAll(fd, std::string_view(buffer_).substr(0, n));
    sent += static_cast<int64_t>(n);
    buffer_.clear();
    buffer_.shrink_to_fit();
  }
  auto self = shared_from_this();
  // At most one piece is requested at a time, and none once the end is known.
  auto request_chunk = [&] {
    std::lock_guard<std::mutex> lock(chunk_mutex_);
    if (chunk_requested_ || chunk_end_) return;
    chunk_requested_ = true;
    PostTask(TID_IO, [self] { self->ReadStreamChunk(); });
  };
  bool complete = false;
  if (ok) request_chunk();
  while (ok && !(length_ >= 0 && sent >= length_)) {
    std::string chunk;
    size_t chunk_size = 0;
    {
      std::unique_lock<std::mutex> lock(chunk_mutex_);
      if (!chunk_ready_.wait_for(lock, kChunkDeadline,
                                 [&] { return chunk_available_ || chunk_end_; })) {
        QLOG(ERROR) << "Stream stalled: " << request_->GetURL();
        ok = false;
        break;
      }
      // Woken without a piece: the body ended, cleanly unless the handler cancelled.
      if (!chunk_available_) {
        complete = !chunk_failed_;
        break;
      }
      chunk = std::move(chunk_);
      chunk_size = chunk_length_;
      chunk_available_ = false;
    }
    request_chunk();  // the handler reads the next piece while this one is written
    size_t n = limit(chunk_size);
    ok = StreamServer::WriteAll(fd, std::string_view(chunk).substr(0, n));
    sent += static_cast<int64_t>(n);
    std::lock_guard<std::mutex> lock(chunk_mutex_);
    // The written buffer becomes the spare for the next read unless one is already there.
    if (spare_chunk_.empty()) spare_chunk_.swap(chunk);
  }
  if (length_ >= 0 && sent >= length_) complete = true;
  // An unknown-length body is complete only at a clean end; a known length must be fully sent.
  if (!complete || (length_ >= 0 && sent < length_)) {
    // A reset tells Chromium the body is incomplete, instead of a clean end.
    linger reset = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    PostTask(TID_IO, [self] { self->CancelHandler(); });
    return;
  }
  // The clean end is recorded on the IO thread, which owns the job's state.
  PostTask(TID_IO, [self] {
    self->body_complete_ = true;
    self->state_ = State::kDone;
    self->handler_ = nullptr;
  });
}

void ResourceJob::AbandonStream() {
  // Only a job still streaming is stopped; one that has already finished stays as it is.
  if (state_ != State::kStreaming) return;
  state_ = State::kDone;
  CancelHandler();
}

// Called when the handler cancels by itself. Before streaming, the request is failed through the
// protocol. While streaming, the connection is woken with a failed end, so it resets the
// connection, and the stream is withdrawn.
void ResourceJob::OnHandlerCancelled() {
  State old = state_;
  state_ = State::kDone;
  body_complete_ = true;  // the handler ended the request itself
  if (old == State::kOpening || old == State::kBuffering) {
    Fail("Failed");
  } else if (old == State::kStreaming) {
    std::lock_guard<std::mutex> lock(chunk_mutex_);
    chunk_end_ = true;
    chunk_failed_ = true;
    chunk_ready_.notify_all();
    env_.streams->Withdraw(stream_token_);
  }
  handler_ = nullptr;
}

// The handler's Cancel is called at most once, and not after its body completed; the handler is
// released in every case.
void ResourceJob::CancelHandler() {
  if (handler_ && !body_complete_ && !handler_cancelled_) {
    handler_cancelled_ = true;
    handler_->Cancel();
  }
  handler_ = nullptr;
}

// Ends the job. An uploaded request is ended on its connection by waking its waits with a failure;
// any other request is failed with |reason| through the protocol.
void ResourceJob::Fail(const std::string& reason) {
  state_ = State::kDone;
  handler_ = nullptr;
  if (answer_on_connection_) {
    // The request is the connection's now: ending it is the failure.
    std::lock_guard<std::mutex> lock(chunk_mutex_);
    chunk_failed_ = true;
    chunk_end_ = true;
    chunk_ready_.notify_all();
    return;
  }
  Json::Value params;
  params["requestId"] = request_id_;
  params["errorReason"] = reason;
  env_.client->Send("Fetch.failRequest", params, session_id_);
}

// Registration happens only if allow_loopback permits the document's origin; otherwise |then|
// receives "". A registered stream gets a withdrawal timer. The timer holds only a weak reference,
// so it does not keep the job alive.
void ResourceJob::Register(std::shared_ptr<StreamServer::Stream> stream, const std::string& method,
                           std::function<void(const std::string& url)> then) {
  auto self = shared_from_this();
  env_.allow_loopback(origin_, [self, stream, method, then](bool allowed) {
    std::string url;
    if (allowed) url = self->env_.streams->Register(stream, &self->stream_token_, method);
    then(url);
    if (url.empty()) return;
    std::weak_ptr<ResourceJob> weak = self;
    PostDelayedTask(
        TID_IO,
        [weak] {
          if (auto job = weak.lock()) job->env_.streams->Withdraw(job->stream_token_);
        },
        kUnclaimedStreamMs);
  });
}

// The request is continued to an upload stream with its own method and body, so the body arrives
// at ServeUpload; the handler starts only after that.
void ResourceJob::FetchBody() {
  state_ = State::kReceiving;
  answer_on_connection_ = true;
  auto self = shared_from_this();
  Register(std::make_shared<JobStream>(self, true), request_->GetMethod(), [self](const std::string& url) {
    if (url.empty()) {
      // Handing the request on without its body would lose it.
      QLOG(ERROR) << "The body of " << self->request_->GetURL() << " cannot be received; request refused";
      // The answer no longer goes over a connection, so Fail reports through the protocol.
      self->answer_on_connection_ = false;
      self->CancelHandler();
      self->Fail("Failed");
      return;
    }
    self->ContinueTo(url, false);
  });
}

// Stores the request body in a new file in upload_folder; it needs a plain decimal Content-Length.
// Bytes that arrived with the head are written first. Example: length 300 with 100 early bytes
// reads 200 more, waiting up to 60 s for each piece.
bool ResourceJob::ReceiveBody(const StreamServer::Claim& claim, std::shared_ptr<TemporaryFile>* file) {
  const std::string length_text = HeadValue(claim.head, "Content-Length");
  char* end = nullptr;
  const unsigned long long length = strtoull(length_text.c_str(), &end, 10);
  // An empty, partly numeric, or too small length is refused, the last when more bytes arrived
  // early than it allows.
  if (length_text.empty() || *end != '\0' || claim.early_body.size() > length) {
    QLOG(ERROR) << "Request body without a usable length refused: " << request_->GetURL();
    return false;
  }
  int fd = -1;
  std::string path;
  if (!env_.upload_folder.empty()) {
    path = env_.upload_folder + "/upload-XXXXXX";
    // Without an upload folder no file is made, and the body is refused.
    fd = mkostemp(path.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    QLOG(ERROR) << "No file for the body of " << request_->GetURL() << ": " << strerror(errno);
    return false;
  }
  *file = std::make_shared<TemporaryFile>(path);
  bool ok = file_io::WriteFully(fd, claim.early_body.data(), claim.early_body.size());
  uint64_t left = length - claim.early_body.size();
  std::vector<char> buffer(1 << 20);
  while (ok && left > 0) {
    pollfd p = {claim.fd, POLLIN, 0};
    if (poll(&p, 1, kBodyIdleMs) <= 0) {
      ok = false;
      break;
    }
    ssize_t n = recv(claim.fd, buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), left)), 0);
    // An interrupted receive is retried; a closed connection or any other error ends the upload.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    ok = file_io::WriteFully(fd, buffer.data(), static_cast<size_t>(n));
    left -= static_cast<uint64_t>(n);
  }
  // A failing close also counts as a failed upload.
  ok = close(fd) == 0 && ok;
  if (!ok) QLOG(ERROR) << "The body of " << request_->GetURL() << " did not arrive whole";
  return ok;
}

// Runs on the connection thread. It receives the body, attaches the file to the request, starts
// the handler on the IO thread, and waits up to 120 s for the headers before writing the answer on
// this connection. Failures reset the connection and cancel the handler.
void ResourceJob::ServeUpload(StreamServer::Claim claim) {
  // Connection thread. The job is idle on the IO thread until Begin runs.
  auto self = shared_from_this();
  std::shared_ptr<TemporaryFile> file;
  if (!ReceiveBody(claim, &file)) {
    linger reset = {1, 0};
    setsockopt(claim.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    PostTask(TID_IO, [self] {
      self->state_ = State::kDone;
      self->CancelHandler();
    });
    return;
  }
  RefPtr<PostData> post = PostData::Create();
  RefPtr<PostDataElement> element = PostDataElement::Create();
  element->SetToFile(file->path());
  post->AddElement(element);
  request_->SetPostData(post);
  // body_file_ keeps the file's TemporaryFile alive for as long as the job.
  PostTask(TID_IO, [self, file] {
    self->body_file_ = file;
    self->state_ = State::kOpening;
    self->Begin();
  });
  bool ready = false;
  {
    std::unique_lock<std::mutex> lock(chunk_mutex_);
    // Woken by AnswerOnConnection with the headers, or by Fail; only headers count as ready.
    ready = chunk_ready_.wait_for(lock, kChunkDeadline, [this] { return headers_ready_ || chunk_failed_; }) &&
            headers_ready_;
  }
  if (!ready) {
    linger reset = {1, 0};
    setsockopt(claim.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    PostTask(TID_IO, [self] { self->CancelHandler(); });
    return;
  }
  ServeStream(claim.fd);
}

// Hands the answer to the waiting upload connection. A body already known complete becomes a
// zero-length, finished stream, so only the head is written.
void ResourceJob::AnswerOnConnection() {
  state_ = State::kStreaming;
  std::lock_guard<std::mutex> lock(chunk_mutex_);
  if (body_complete_) {
    length_ = 0;
    chunk_end_ = true;
  }
  headers_ready_ = true;
  chunk_ready_.notify_all();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
