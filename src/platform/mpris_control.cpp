#include "platform/mpris_control.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>

namespace trackwise::platform {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// The parent of `pid` from /proc/PID/stat ("pid (name) state ppid ..."; the
// name may hold blanks and parentheses, so read after the last ')').
pid_t ParentOf(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.read(4096);
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return 0;
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  return fields.size() > 1 ? static_cast<pid_t>(fields[1].toLong()) : 0;
}

// One method call on the bus, waiting at most `timeoutMs`.
QDBusMessage Call(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& args, int timeoutMs) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(args);
  return bus.call(message, QDBus::Block, timeoutMs);
}

}  // namespace

bool IsSameOrDescendant(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == ancestor) return true;
    pid = ParentOf(pid);
  }
  return false;
}

MprisControl::MprisControl(int timeoutMs) : timeoutMs_(timeoutMs) {}

void MprisControl::Started(pid_t pid, const std::string& programName) {
  pid_ = pid;
  programName_ = QString::fromLocal8Bit(programName.data(), static_cast<qsizetype>(programName.size())).toLower();
  busName_.reset();
}

std::optional<QString> MprisControl::FindPlayer(QDBusConnection& bus) {
  const QDeadlineTimer deadline(2 * timeoutMs_);
  const QDBusMessage listed =
      Call(bus, kBusService, kBusPath, kBusService, QStringLiteral("ListNames"), {}, timeoutMs_);
  if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty()) return std::nullopt;
  QStringList players;
  for (const QString& name : listed.arguments().constFirst().toStringList()) {
    if (name.startsWith(kPrefix)) players << name;
  }
  if (pid_ > 0) {
    for (const QString& name : players) {
      if (deadline.hasExpired()) break;
      const QDBusMessage owner = Call(bus, kBusService, kBusPath, kBusService,
                                      QStringLiteral("GetConnectionUnixProcessID"), {name},
                                      static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()) continue;
      if (IsSameOrDescendant(static_cast<pid_t>(owner.arguments().constFirst().toUInt()), pid_)) return name;
    }
  }
  // A player that hands its list to a copy already running (and ends) is
  // known only by its name.
  if (!programName_.isEmpty()) {
    for (const QString& name : players) {
      if (name.mid(kPrefix.size()).toLower().contains(programName_)) return name;
    }
  }
  return std::nullopt;
}

std::optional<QString> MprisControl::PlayerBusName() {
  if (pid_ == 0 && programName_.isEmpty()) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  if (busName_) {
    const QDBusMessage has = Call(bus, kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner"),
                                  {*busName_}, timeoutMs_);
    if (has.type() == QDBusMessage::ReplyMessage && !has.arguments().isEmpty() &&
        has.arguments().constFirst().toBool()) {
      return busName_;
    }
    busName_.reset();
  }
  busName_ = FindPlayer(bus);
  return busName_;
}

bool MprisControl::Send(RemoteCommand command) {
  const auto name = PlayerBusName();
  if (!name) return false;
  QString method;
  switch (command) {
    case RemoteCommand::kStop: method = QStringLiteral("Stop"); break;
    case RemoteCommand::kPlayPause: method = QStringLiteral("PlayPause"); break;
    case RemoteCommand::kPrevious: method = QStringLiteral("Previous"); break;
    case RemoteCommand::kNext: method = QStringLiteral("Next"); break;
  }
  // Sent without waiting for the answer: a player that hangs cannot hang us.
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.send(QDBusMessage::createMethodCall(*name, kPath, kPlayerInterface, method));
}

}  // namespace trackwise::platform
