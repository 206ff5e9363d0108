#include "shell/linux/qt_message_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "shell/framework/task.h"

namespace quorl_authoring_tool_shell {

QtMessageLoop::QtMessageLoop() {
  delayed_.setSingleShot(true);
  connect(&delayed_, &QTimer::timeout, this, &QtMessageLoop::RunTasks);
  framework::SetUiTaskWakeup([this] {
    // One queued wake-up at a time is enough: it runs every task that is due.
    if (wake_pending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &QtMessageLoop::RunTasks, Qt::QueuedConnection);
  });
  // Tasks posted before the loop existed.
  QMetaObject::invokeMethod(this, &QtMessageLoop::RunTasks, Qt::QueuedConnection);
}

QtMessageLoop::~QtMessageLoop() { framework::SetUiTaskWakeup(nullptr); }

void QtMessageLoop::RunTasks() {
  wake_pending_ = false;
  int64_t nextDelayMs = -1;
  framework::RunPendingUiTasks(&nextDelayMs);
  if (nextDelayMs >= 0) {
    delayed_.start(static_cast<int>(std::min<int64_t>(nextDelayMs, 1 << 30)));
  }
}

void QtMessageLoop::Run() { QCoreApplication::exec(); }

void QtMessageLoop::Quit() { QCoreApplication::exit(0); }

}  // namespace quorl_authoring_tool_shell
