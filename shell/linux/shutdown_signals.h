// The process-level shutdown notices: SIGTERM, SIGHUP and SIGINT are turned,
// through a self-pipe, into a signal on the Qt event loop, so the window can
// close the way it closes for the user (asking the web application first).
#ifndef QUORL_SHELL_LINUX_SHUTDOWN_SIGNALS_H_
#define QUORL_SHELL_LINUX_SHUTDOWN_SIGNALS_H_

#include <QObject>

class QSocketNotifier;

namespace quorl_authoring_tool_shell {

class ShutdownSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; one instance per process.
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;

  bool IsInstalled() const { return notifier_ != nullptr; }

 signals:
  // A shutdown notice arrived (signal number).
  void shutdownRequested(int signalNumber);

 private:
  void OnReadable();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_SHUTDOWN_SIGNALS_H_
