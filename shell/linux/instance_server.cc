/*
 * Accepts connections on a local socket that only this user may reach, either adopted from an
 * existing descriptor or opened at a path. Each connection gets its own InstanceMessageReader, and
 * every batch of arriving bytes is fed to it. Template paths are re-emitted as templateReceived,
 * and a front request is answered with one acknowledgement byte before the socket closes.
 */
#include "shell/linux/instance_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "shell/linux/instance_message.h"

namespace quorl_authoring_tool_shell {

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Adopt(int listeningDescriptor) {
  return listeningDescriptor >= 0 && server_->listen(static_cast<qintptr>(listeningDescriptor));
}

bool InstanceServer::Listen(const QString& path) {
  // Deletes a leftover socket file at the path first; otherwise listen would fail on the stale
  // file.
  QLocalServer::removeServer(path);
  return server_->listen(path);
}

void InstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // The reader is shared by the handler's copies, so a message split across several readyRead
    // calls is assembled in one place.
    auto reader = std::make_shared<InstanceMessageReader>();
    auto handle = [this, socket, reader] {
      std::vector<std::string> templates;
      const QByteArray bytes = socket->readAll();
      const auto status =
          reader->Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &templates);
      for (const std::string& path : templates) emit templateReceived(QString::fromStdString(path));
      if (status == InstanceMessageReader::Status::kFrontRequested) {
        emit frontRequested();
        socket->write(QByteArray(1, kAcknowledgement));
        socket->flush();
        // The disconnect fires disconnected, which deletes the socket through the connection made
        // below.
        socket->disconnectFromServer();
      } else if (status == InstanceMessageReader::Status::kError) {
        socket->abort();
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The timer uses the socket as its context, so it does not fire once the socket has been
    // deleted.
    QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
    // Bytes that arrived before readyRead was connected raise no new signal, so they are handled
    // at once.
    if (socket->bytesAvailable() > 0) handle();
  }
}

}  // namespace quorl_authoring_tool_shell
