// The keys that close a browser window are taken away from the embedded
// browser. Alt+F4, pressed anywhere in the main window, asks to close the
// window, so the web application is asked first instead of the page closing
// behind its back. Ctrl+W, Ctrl+Shift+W and Ctrl+F4 belong to the web
// application: they are handed to the page as key events (where the page
// bridge marks them handled), never to the browser's own shortcuts, wherever
// the browser's keyboard focus is.
#ifndef QUORL_SHELL_LINUX_CLOSE_KEY_GRAB_H_
#define QUORL_SHELL_LINUX_CLOSE_KEY_GRAB_H_

#include <QObject>

#include <string>

class QSocketNotifier;

namespace quorl_authoring_tool_shell {

// The script that hands a page key to the page: keydown and keyup on the
// focused element (Chromium keeps Ctrl+W and Ctrl+F4 for itself, so real key
// events would close its page instead of reaching the web application).
std::string PageKeyScript(int windowsKeyCode, bool shift);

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
  // A page key: its Windows virtual-key code and whether Shift was down (Ctrl always is).
  void pageKeyPressed(int windowsKeyCode, bool shift);

 private:
  void OnReadable();

  void* display_ = nullptr;  // the grab's own X connection
  unsigned long window_ = 0;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_CLOSE_KEY_GRAB_H_
