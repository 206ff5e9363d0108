// A connection to the X display named by the environment (the browser's window
// is embedded into ours through X, so the shell needs one). Held while Qt
// connects: an X server that loses its last client resets and refuses
// connections for a moment, so closing this first could make Qt's own
// connection fail.
#ifndef QUORL_SHELL_LINUX_X11_DISPLAY_H_
#define QUORL_SHELL_LINUX_X11_DISPLAY_H_

namespace quorl_authoring_tool_shell {

class X11DisplayConnection {
 public:
  X11DisplayConnection();
  ~X11DisplayConnection();
  X11DisplayConnection(const X11DisplayConnection&) = delete;
  X11DisplayConnection& operator=(const X11DisplayConnection&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  void Close();

 private:
  void* display_ = nullptr;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_X11_DISPLAY_H_
