// The running instance's side of the local socket: reads each second launch's
// message as it arrives (never blocking the event loop), hands on the template
// paths that pass the copy-data checks, and answers the front request.
#ifndef QUORL_SHELL_LINUX_INSTANCE_SERVER_H_
#define QUORL_SHELL_LINUX_INSTANCE_SERVER_H_

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace quorl_authoring_tool_shell {

class InstanceServer : public QObject {
  Q_OBJECT

 public:
  // A connection that has not finished its message within this time is dropped.
  static constexpr int kConnectionTimeoutMs = 10000;

  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  // Takes over a socket made by CreateListeningSocket (connections that arrived
  // before now are still in its backlog). False when Qt refuses it.
  bool Adopt(int listeningDescriptor);
  // Listens at `path` itself (replacing a stale socket file).
  bool Listen(const QString& path);

 signals:
  void templateReceived(const QString& path);
  void frontRequested();

 private:
  void OnNewConnection();

  QLocalServer* server_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_INSTANCE_SERVER_H_
