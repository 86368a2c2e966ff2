#include "app/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace trackwise::app {

namespace {
constexpr char kActivate[] = "activate\n";
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? DefaultSocketPath() : std::move(socketPath)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() { server_.close(); }

QString SingleInstance::DefaultSocketPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + QStringLiteral("/trackwise-%1.instance").arg(::getuid());
}

bool SingleInstance::OtherAnswers(int timeoutMs) const {
  QLocalSocket probe;
  probe.connectToServer(socketPath_);
  const bool answered = probe.waitForConnected(timeoutMs);
  probe.abort();
  return answered;
}

bool SingleInstance::Claim() {
  // Two starts at the same moment must not both become the running one.
  QLockFile lock(socketPath_ + QStringLiteral(".lock"));
  lock.tryLock(3000);
  if (OtherAnswers(500)) return false;
  // Nobody answers: a socket left behind by a crash is stale.
  QLocalServer::removeServer(socketPath_);
  if (!server_.listen(socketPath_)) {
    // Without the socket the program still runs; it just cannot be found.
    qWarning("Trackwise: cannot listen on %s: %s", qPrintable(socketPath_), qPrintable(server_.errorString()));
  }
  return true;
}

bool SingleInstance::ActivateRunning(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return sent;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    auto drain = [this, client] {
      while (client->canReadLine()) {
        if (client->readLine() == kActivate) emit activationRequested();
      }
    };
    connect(client, &QLocalSocket::readyRead, this, drain);
    connect(client, &QLocalSocket::disconnected, client, [client, drain] {
      drain();
      client->deleteLater();
    });
    drain();
  }
}

}  // namespace trackwise::app
