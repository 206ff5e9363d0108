// Runs the browser framework's UI thread inside Qt's event loop: tasks posted
// to the UI thread wake the loop, which runs them (and times the next delayed
// one), and the framework's quit ends the loop.
#ifndef QUORL_SHELL_LINUX_QT_MESSAGE_LOOP_H_
#define QUORL_SHELL_LINUX_QT_MESSAGE_LOOP_H_

#include <QObject>
#include <QTimer>

#include <atomic>

#include "shell/framework/message_loop.h"

namespace quorl_authoring_tool_shell {

class QtMessageLoop : public QObject, public framework::MessageLoopDriver {
  Q_OBJECT

 public:
  // Install on the UI thread after the QApplication exists.
  QtMessageLoop();
  ~QtMessageLoop() override;

  void Run() override;
  void Quit() override;

 private:
  void RunTasks();

  QTimer delayed_;
  std::atomic<bool> wake_pending_{false};
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_QT_MESSAGE_LOOP_H_
