// Files dragged from other programs onto the main browser. The desktop's
// drag-and-drop (XDND) reaches the shell's window, not the browser embedded in
// it; this filter on the browser area takes the drag, lets the browser decide
// whether it accepts files (the client's drag handler), and hands enter, move,
// leave and drop on to the browser so the page gets its own drag events.
#ifndef QUORL_SHELL_LINUX_BROWSER_DROP_TARGET_H_
#define QUORL_SHELL_LINUX_BROWSER_DROP_TARGET_H_

#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "shell/framework/browser.h"

class QMimeData;
class QWidget;

namespace quorl_authoring_tool_shell {

// The local paths of the dragged data's file URLs, in order; other URLs are left out.
std::vector<std::string> DraggedFiles(const QMimeData* data);

class BrowserDropTarget : public QObject {
  Q_OBJECT

 public:
  // Installs itself on |area|, which then accepts drops; |browser| gives the
  // browser shown there (null while there is none).
  BrowserDropTarget(QWidget* area, std::function<framework::RefPtr<framework::Browser>()> browser);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<framework::RefPtr<framework::Browser>()> browser_;
  framework::RefPtr<framework::Browser> dragging_;  // the browser that accepted the drag now over it
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_BROWSER_DROP_TARGET_H_
