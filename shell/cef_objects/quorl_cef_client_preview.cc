#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell::cef_objects {

void QuorlCefClient::OpenUrlInStrata(const std::string& url) {}

}  // namespace quorl_authoring_tool_shell::cef_objects
