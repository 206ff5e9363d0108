// Alt+F4 is taken away from the embedded browser: pressed anywhere in the main
// window, it asks to close the window, so the web application is asked first
// instead of the page closing behind its back. (The browser's close-tab keys
// are the page's: see the page bridge.)
#ifndef QUORL_SHELL_LINUX_CLOSE_KEY_GRAB_H_
#define QUORL_SHELL_LINUX_CLOSE_KEY_GRAB_H_

#include <QObject>

class QSocketNotifier;

namespace quorl_authoring_tool_shell {

class CloseKeyGrab : public QObject {
  Q_OBJECT

 public:
  // Grabs the keys on the X window (the main window); nothing when there is no
  // X display.
  CloseKeyGrab(unsigned long window, QObject* parent = nullptr);
  ~CloseKeyGrab() override;

  bool IsActive() const { return display_ != nullptr; }

 signals:
  void closeKeyPressed();

 private:
  void OnReadable();

  void* display_ = nullptr;  // the grab's own X connection
  unsigned long window_ = 0;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_CLOSE_KEY_GRAB_H_
