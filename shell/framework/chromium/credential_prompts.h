// What Chromium would ask the user about a connection: credentials for an
// authentication challenge (Fetch.authRequired) and whether to go on past a
// certificate error (Security.certificateError). Both go to the client's
// request handler; whatever it does not answer is cancelled, so Chromium never
// shows a login prompt or lets the user click through an interstitial.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_CREDENTIAL_PROMPTS_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_CREDENTIAL_PROMPTS_H_

#include <json/json.h>

#include <string>

#include "shell/framework/chromium/instance_context.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class CredentialPrompts {
 public:
  explicit CredentialPrompts(const InstanceContext& context) : context_(context) {}

  void RegisterHandlers();

 private:
  void OnAuthRequired(const std::string& session, const Json::Value& params);
  void OnCertificateError(const std::string& session, const Json::Value& params);

  const InstanceContext& context_;
};

// The framework's error code for a certificate error type ("net::ERR_CERT_DATE_INVALID").
ErrorCode CertificateErrorCode(const std::string& error_type);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_CREDENTIAL_PROMPTS_H_
