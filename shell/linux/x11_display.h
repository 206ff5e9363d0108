// Whether the X display named by the environment can be opened (the browser's
// window is embedded into ours through X, so the shell needs one).
#ifndef QUORL_SHELL_LINUX_X11_DISPLAY_H_
#define QUORL_SHELL_LINUX_X11_DISPLAY_H_

namespace quorl_authoring_tool_shell {

bool X11DisplayAvailable();

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_X11_DISPLAY_H_
