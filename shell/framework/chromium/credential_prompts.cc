/*
 * Answers Chromium's Fetch.authRequired and Security.certificateError events through the client's
 * request handler. Each event gets a ref-counted callback that sends exactly one protocol reply:
 * the handler's answer, or a cancel. A callback still unanswered when its last reference goes
 * cancels by itself. Authentication is asked on the thread that dispatches the event, while
 * certificate errors are first posted to the UI thread.
 */
#include "shell/framework/chromium/credential_prompts.h"

#include <atomic>

#include "shell/core/logging.h"
#include "shell/framework/chromium/load_events.h"
#include "shell/framework/request_handler.h"
#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell::framework::chromium {

namespace {

// Replies to one Fetch.authRequired pause of |request_id_| in |session_|; |client_| is not owned
// and has to outlive the callback.
class ProtocolAuthCallback : public AuthCallback {
 public:
  ProtocolAuthCallback(ProtocolClient* client, std::string session, std::string request_id)
      : client_(client), session_(std::move(session)), request_id_(std::move(request_id)) {}
  ~ProtocolAuthCallback() override { Cancel(); }  // unanswered: cancelled

  void Continue(const std::string& username, const std::string& password) override {
    Json::Value answer;
    answer["response"] = "ProvideCredentials";
    answer["username"] = username;
    answer["password"] = password;
    Answer(answer);
  }
  void Cancel() override {
    Json::Value answer;
    answer["response"] = "CancelAuth";
    Answer(answer);
  }

 private:
  void Answer(const Json::Value& response) {
    // The exchange lets the first of Continue, Cancel or the destructor win and turns every later
    // call into a no-op, so the request gets a single reply.
    if (answered_.exchange(true)) return;
    Json::Value params;
    params["requestId"] = request_id_;
    params["authChallengeResponse"] = response;
    client_->Send("Fetch.continueWithAuth", params, session_);
  }

  ProtocolClient* client_;
  std::string session_;
  std::string request_id_;
  std::atomic<bool> answered_{false};
};

// The same one-reply rule for Security.certificateError, keyed by the event's id instead of a
// request id.
class ProtocolCertificateCallback : public AllowCertificateErrorCallback {
 public:
  ProtocolCertificateCallback(ProtocolClient* client, std::string session, int event_id)
      : client_(client), session_(std::move(session)), event_id_(event_id) {}
  ~ProtocolCertificateCallback() override { Continue(false); }  // unanswered: cancelled

  void Continue(bool allow) override {
    if (answered_.exchange(true)) return;
    Json::Value params;
    params["eventId"] = event_id_;
    params["action"] = allow ? "continue" : "cancel";
    client_->Send("Security.handleCertificateError", params, session_);
  }

 private:
  ProtocolClient* client_;
  std::string session_;
  int event_id_;
  std::atomic<bool> answered_{false};
};

}  // namespace

// Strips a leading "net::" so the bare name reaches NetErrorCode: "net::ERR_CERT_DATE_INVALID"
// becomes "ERR_CERT_DATE_INVALID", and a type without the prefix is looked up as it is.
ErrorCode CertificateErrorCode(const std::string& error_type) {
  std::string name = error_type;
  if (name.rfind("net::", 0) == 0) name = name.substr(5);
  return static_cast<ErrorCode>(NetErrorCode(name));
}

void CredentialPrompts::RegisterHandlers() {
  // The handlers capture this, so the object must stay alive while the client can still dispatch
  // these events.
  context_.client->On("Fetch.authRequired",
                      [this](const std::string& s, const Json::Value& p) { OnAuthRequired(s, p); });
  context_.client->On("Security.certificateError",
                      [this](const std::string& s, const Json::Value& p) { OnCertificateError(s, p); });
}

void CredentialPrompts::OnAuthRequired(const std::string& session, const Json::Value& params) {
  RefPtr<AuthCallback> callback(
      new ProtocolAuthCallback(context_.client, session, params["requestId"].asString()));
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  RefPtr<Client> client = browser ? browser->GetClient() : nullptr;
  RefPtr<RequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  const Json::Value& challenge = params["authChallenge"];
  const std::string origin = challenge["origin"].asString();
  std::string host = origin.substr(origin.find("://") == std::string::npos ? 0 : origin.find("://") + 3);
  int port = 0;
  size_t colon = host.rfind(':');
  // A colon counts as the port separator only when no ']' follows it, so "[::1]" keeps port 0,
  // while "[::1]:3128" gives host "[::1]" and port 3128.
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    port = std::atoi(host.c_str() + colon + 1);
    host.resize(colon);
  }
  // A true return means the handler keeps the callback and answers it later. False, or a missing
  // handler, browser or client, cancels at once.
  if (handler && handler->GetAuthCredentials(browser, origin, challenge["source"].asString() == "Proxy",
                                             host, port, challenge["realm"].asString(),
                                             challenge["scheme"].asString(), callback))
    return;
  QLOG(WARNING) << "Authentication asked by " << origin << " cancelled";
  callback->Cancel();
}

void CredentialPrompts::OnCertificateError(const std::string& session, const Json::Value& params) {
  RefPtr<AllowCertificateErrorCallback> callback(
      new ProtocolCertificateCallback(context_.client, session, params["eventId"].asInt()));
  RefPtr<ChromiumBrowser> browser = context_.BrowserForSession(session);
  RefPtr<Client> client = browser ? browser->GetClient() : nullptr;
  const ErrorCode code = CertificateErrorCode(params["errorType"].asString());
  const std::string url = params["requestURL"].asString();
  QLOG(WARNING) << "Certificate error " << params["errorType"].asString() << " for " << url;
  // The task holds a reference to the callback until it runs. With no client, or a task that
  // cannot be posted, the error is cancelled right away; a handler that declines cancels it too.
  if (!client || !PostTask(TID_UI, [client, code, url, callback] {
        RefPtr<RequestHandler> handler = client->GetRequestHandler();
        if (!handler || !handler->OnCertificateError(code, url, callback)) callback->Continue(false);
      }))
    callback->Continue(false);
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
