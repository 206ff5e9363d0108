// The main browser client on this platform: the screen's DPI comes from Qt,
// and the page's context menu is a native menu at the pointer.
#ifndef QUORL_SHELL_LINUX_LINUX_CEF_CLIENT_H_
#define QUORL_SHELL_LINUX_LINUX_CEF_CLIENT_H_

#include "shell/cef_objects/quorl_cef_client.h"

namespace quorl_authoring_tool_shell {

class LinuxCefClient : public cef_objects::QuorlCefClient {
 public:
  using QuorlCefClient::QuorlCefClient;

  // The primary screen's vertical logical DPI; 96 without a screen.
  double GetSystemDpi() override;

  // UI thread: shows the menu's items at the pointer; the chosen item (or
  // nothing) answers through the callback.
  bool RunContextMenu(framework::RefPtr<framework::Browser> browser, framework::RefPtr<framework::Frame> frame,
                      framework::RefPtr<framework::ContextMenuParams> params,
                      framework::RefPtr<framework::MenuModel> model,
                      framework::RefPtr<framework::RunContextMenuCallback> callback) override;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_LINUX_CEF_CLIENT_H_
