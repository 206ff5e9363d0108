// The main browser client on this platform: the screen's DPI comes from Qt.
#ifndef QUORL_SHELL_LINUX_LINUX_CEF_CLIENT_H_
#define QUORL_SHELL_LINUX_LINUX_CEF_CLIENT_H_

#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell {

class LinuxCefClient : public cef_objects::QuorlCefClient {
 public:
  using QuorlCefClient::QuorlCefClient;

  // The primary screen's vertical logical DPI; 96 without a screen.
  double GetSystemDpi() override;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_LINUX_CEF_CLIENT_H_
