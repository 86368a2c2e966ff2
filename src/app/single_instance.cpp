#include "app/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>

#include "platform/private_directory.h"

namespace trackwise::app {

namespace {

constexpr char kActivate[] = "activate\n";
// "open " and an absolute path, UTF-8, on one line.
constexpr char kOpen[] = "open ";
// A peer says short lines; anything longer ends its connection.
constexpr qint64 kMaxLine = 4096 + 8;

}  // namespace

bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer {};
  socklen_t size = sizeof peer;
  const int fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
  if (socketPath_.isEmpty()) socketPath_ = DefaultSocketPath(&problem_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() { server_.close(); }

QString SingleInstance::PrivateDirectory(QString* why) {
  const Result<std::string> dir = platform::PrivateDirectory();
  if (!dir.ok()) {
    if (why) *why = QString::fromStdString(dir.status().message());
    return {};
  }
  return QFile::decodeName(QByteArray::fromStdString(dir.value()));
}

QString SingleInstance::DefaultSocketPath(QString* why) {
  const QString dir = PrivateDirectory(why);
  return dir.isEmpty() ? QString() : dir + QStringLiteral("/trackwise.instance");
}

bool SingleInstance::Claim() {
  if (socketPath_.isEmpty()) return true;  // problem_ says why
  // The lock is held as long as this instance runs: a second start finds it
  // taken whatever becomes of the socket. A holder that died leaves a stale
  // lock, which is taken over.
  lock_ = std::make_unique<QLockFile>(socketPath_ + QStringLiteral(".lock"));
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) return false;
    problem_ = socketPath_ + QStringLiteral(".lock: cannot be made");
    return true;
  }
  // Nobody holds the lock: a socket left behind by a crash is stale.
  QLocalServer::removeServer(socketPath_);
  if (!server_.listen(socketPath_)) problem_ = socketPath_ + QStringLiteral(": ") + server_.errorString();
  return true;
}

bool SingleInstance::ActivateRunning(int timeoutMs, const QString& catalogue) {
  if (socketPath_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  // Only the user's own instance is told anything.
  if (!PeerIsThisUser(socket)) return false;
  // A path with a line break cannot be said in a line: only the activation.
  if (!catalogue.isEmpty() && catalogue.startsWith('/') && !catalogue.contains('\n')) {
    socket.write(kOpen + catalogue.toUtf8() + "\n");
  }
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return sent;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    if (!PeerIsThisUser(*client)) {
      client->abort();
      client->deleteLater();
      continue;
    }
    client->setReadBufferSize(kMaxLine);
    auto drain = [this, client] {
      while (client->canReadLine()) {
        const QByteArray line = client->readLine(kMaxLine + 1);
        if (line == kActivate) {
          emit activationRequested();
        } else if (line.startsWith(kOpen) && line.endsWith('\n') && line.at(5) == '/') {
          emit openRequested(QString::fromUtf8(line.mid(5, line.size() - 6)));
        }
      }
      // A line that does not end within the bound is no request.
      if (client->bytesAvailable() >= kMaxLine) client->abort();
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
