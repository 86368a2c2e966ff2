#include "platform/mpris_control.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>

namespace trackwise::platform {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// How often a lost bus is tried again while something waits for it: often
// in the first seconds after a start or while a command waits, then seldom.
constexpr int kRetryMs = 500;
constexpr int kPatientRetryMs = 5000;
constexpr qint64 kEagerMs = 10000;

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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

// A map of the bus ("a{sv}"), whichever way it was handed over.
QVariantMap AsMap(const QVariant& value) {
  if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    return AsMap(value.value<QDBusVariant>().variant());
  }
  if (value.userType() == qMetaTypeId<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  return value.toMap();
}

QByteArray LocalFile(const QVariantMap& metadata) {
  return QByteArray::fromStdString(LocalPathOfUrl(metadata.value(QStringLiteral("xesam:url")).toString()));
}

// Changes `now` by the player's properties that `changed` holds.
void Apply(const QVariantMap& changed, NowPlaying& now) {
  if (changed.contains(QStringLiteral("PlaybackStatus"))) {
    const QString status = changed.value(QStringLiteral("PlaybackStatus")).toString();
    now.state = status == QLatin1String("Playing")  ? NowPlaying::State::kPlaying
                : status == QLatin1String("Paused") ? NowPlaying::State::kPaused
                                                    : NowPlaying::State::kStopped;
  }
  if (changed.contains(QStringLiteral("Metadata"))) {
    const QVariantMap metadata = AsMap(changed.value(QStringLiteral("Metadata")));
    now.title = metadata.value(QStringLiteral("xesam:title")).toString().toStdString();
    now.artist = metadata.value(QStringLiteral("xesam:artist")).toStringList().join(QStringLiteral(", ")).toStdString();
    now.album = metadata.value(QStringLiteral("xesam:album")).toString().toStdString();
    now.path = LocalFile(metadata).toStdString();
    bool ok = false;
    const qlonglong length = metadata.value(QStringLiteral("mpris:length")).toLongLong(&ok);
    now.lengthUs = ok && length >= 0 ? length : -1;
  }
}

const char* MethodOf(RemoteCommand command) {
  switch (command) {
    case RemoteCommand::kStop: return "Stop";
    case RemoteCommand::kPlayPause: return "PlayPause";
    case RemoteCommand::kPrevious: return "Previous";
    case RemoteCommand::kNext: return "Next";
    case RemoteCommand::kQuit: break;
  }
  return "Quit";
}

const QString kNoPlayer = QStringLiteral("No player that Trackwise started is running, so the command was not sent.");

// Whether the player is ready for `command`: Stop and Quit always; the rest
// once it plays or is paused, or when it never says how it stands.
bool Ready(RemoteCommand command, NowPlaying::State state, bool stateKnown) {
  return command == RemoteCommand::kStop || command == RemoteCommand::kQuit || !stateKnown ||
         state == NowPlaying::State::kPlaying || state == NowPlaying::State::kPaused;
}

}  // namespace

std::string LocalPathOfUrl(const QString& text) {
  const QUrl url(text);
  if (!url.isLocalFile()) return {};
  // Percent-decoded to bytes: a name that is not UTF-8 keeps its bytes.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool IsSameOrDescendant(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == ancestor) return true;
    pid = ParentOf(pid);
  }
  return false;
}

// Lives on the bus thread; everything it does may wait on the bus.
class MprisWorker : public QObject {
  Q_OBJECT
 public:
  explicit MprisWorker(MprisControl::Timing timing) : timing_(timing) {
    retry_ = new QTimer(this);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &MprisWorker::Tick);
  }
  ~MprisWorker() override { Disconnect(); }

  void Start(quint64 generation, pid_t pid, const QSet<QByteArray>& files) {
    generation_ = generation;
    startedAtMs_ = NowMs();
    pid_ = pid;
    files_ = files;
    ended_ = cleanly_ = gone_ = stateKnown_ = false;
    owner_.clear();
    Publish(NowPlaying{});
    for (const Queued& queued : queue_) {
      emit settled(queued.id, QStringLiteral("A new player was started, so the command was not sent."));
    }
    queue_.clear();
    if (EnsureBus()) Search();
    UpdateTimer();
  }

  void End(quint64 generation, bool cleanly) {
    if (generation != generation_ || ended_) return;
    ended_ = true;
    cleanly_ = cleanly;
    // A player found by its process leaves the bus when it ends (a program
    // our process started may well outlive it): the bus says when.
    if (!owner_.isEmpty()) return;
    if (!cleanly) {
      // Ended before it was found, and not by handing the list on.
      Lose();
      return;
    }
    // Handed on to a copy already running: the one that plays our files.
    handOffUntilMs_ = NowMs() + kHandOffSearchMs;
    if (EnsureBus()) Search();
    UpdateTimer();
  }

  void Command(quint64 generation, quint64 id, RemoteCommand command, qint64 dueMs) {
    if (generation != generation_ || generation_ == 0 || gone_) {
      emit settled(id, kNoPlayer);
      return;
    }
    queue_.push_back({id, command, dueMs});
    if (owner_.isEmpty() && EnsureBus()) Search();
    Flush();
    UpdateTimer();
  }

 signals:
  void found(quint64 generation, const QString& busName);
  void nowPlaying(quint64 generation, const trackwise::platform::NowPlaying& now);
  void settled(quint64 id, const QString& dropped);

 private:
  struct Queued {
    quint64 id;
    RemoteCommand command;
    qint64 dueMs;
  };

  bool Searching() const {
    if (generation_ == 0 || gone_ || !owner_.isEmpty()) return false;
    return !ended_ || (cleanly_ && NowMs() < handOffUntilMs_);
  }

  // A connection of our own (never the shared session bus, which a stuck
  // bus would hold for good), made again after it was lost.
  bool EnsureBus() {
    if (bus_ && bus_->isConnected()) return true;
    Disconnect();
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
      const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
      if (!runtime.isEmpty()) address = "unix:path=" + runtime + "/bus";
    }
    if (address.isEmpty()) {
      busProblem_ = QStringLiteral("there is no session bus");
      return false;
    }
    connectionName_ = QStringLiteral("trackwise-remote-%1").arg(++connections_);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(address), connectionName_);
    if (!bus.isConnected()) {
      busProblem_ = bus.lastError().message();
      if (busProblem_.isEmpty()) busProblem_ = QStringLiteral("the session bus cannot be reached");
      Disconnect();
      return false;
    }
    bus_ = bus;
    // Signals of a lost connection were missed: look again in full.
    needFullSearch_ = true;
    if (!owner_.isEmpty()) {
      const QDBusMessage has = Call(kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner"), {owner_});
      if (Answered(has) && !has.arguments().constFirst().toBool()) Lose();
    }
    bus_->connect(kBusService, kBusPath, kBusService, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(OnNameOwnerChanged(QDBusMessage)));
    bus_->connect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(OnPropertiesChanged(QDBusMessage)));
    return true;
  }

  void Disconnect() {
    if (connectionName_.isEmpty()) return;
    bus_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
    connectionName_.clear();
  }

  QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                    const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return bus_->call(message, QDBus::Block, timing_.callMs);
  }

  static bool Answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
  }

  // Every player on the bus, by the unique name of its connection.
  void Search() {
    if (!Searching()) return;
    const QDBusMessage listed = Call(kBusService, kBusPath, kBusService, QStringLiteral("ListNames"), {});
    if (!Answered(listed)) return;
    needFullSearch_ = false;
    for (const QString& name : listed.arguments().constFirst().toStringList()) {
      if (!name.startsWith(kPrefix) || !Searching()) continue;
      const QDBusMessage owner = Call(kBusService, kBusPath, kBusService, QStringLiteral("GetNameOwner"), {name});
      if (Answered(owner)) Examine(owner.arguments().constFirst().toString());
    }
  }

  // Whether the player at `unique` is ours: run by our process while it
  // runs, or, after a hand-off, playing one of our files.
  void Examine(const QString& unique) {
    if (!Searching() || unique.isEmpty()) return;
    if (!ended_) {
      const QDBusMessage pid =
          Call(kBusService, kBusPath, kBusService, QStringLiteral("GetConnectionUnixProcessID"), {unique});
      if (Answered(pid) && IsSameOrDescendant(static_cast<pid_t>(pid.arguments().constFirst().toUInt()), pid_)) {
        Adopt(unique);
      }
      return;
    }
    const QDBusMessage metadata =
        Call(unique, kPath, kProperties, QStringLiteral("Get"), {kPlayerInterface, QStringLiteral("Metadata")});
    if (Answered(metadata) && files_.contains(LocalFile(AsMap(metadata.arguments().constFirst())))) Adopt(unique);
  }

  void Adopt(const QString& unique) {
    owner_ = unique;
    emit found(generation_, owner_);
    NowPlaying now;
    const QDBusMessage all = Call(owner_, kPath, kProperties, QStringLiteral("GetAll"), {kPlayerInterface});
    if (Answered(all)) {
      const QVariantMap properties = AsMap(all.arguments().constFirst());
      stateKnown_ = properties.contains(QStringLiteral("PlaybackStatus"));
      Apply(properties, now);
    }
    if (now.state == NowPlaying::State::kNone) now.state = NowPlaying::State::kStopped;
    Publish(now);
    Flush();
    UpdateTimer();
  }

  // Our player is gone: what waits is dropped, and nothing follows.
  void Lose() {
    gone_ = true;
    owner_.clear();
    emit found(generation_, QString());
    Publish(NowPlaying{});
    for (const Queued& queued : queue_) emit settled(queued.id, kNoPlayer);
    queue_.clear();
    UpdateTimer();
  }

  void Publish(const NowPlaying& now) {
    if (now == now_) return;
    now_ = now;
    emit nowPlaying(generation_, now_);
  }

  // How the player stands now, asked afresh for a command that depends on
  // it (a player need not signal every change, mpv's plugin when it goes
  // idle, say); as last known when it cannot tell. Nothing when a player
  // that has said how it stands is slow to answer (a busy machine): the
  // command waits for the next try rather than go on a guess. One that has
  // never answered is sent its commands: it may be one that cannot say.
  std::optional<NowPlaying::State> StatusNow() {
    const QDBusMessage status =
        Call(owner_, kPath, kProperties, QStringLiteral("Get"), {kPlayerInterface, QStringLiteral("PlaybackStatus")});
    if (!Answered(status)) {
      const QString error = status.errorName();
      const bool late = error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                        error == QLatin1String("org.freedesktop.DBus.Error.Timeout");
      if (late && stateKnown_) return std::nullopt;
      return now_.state;
    }
    NowPlaying now = now_;
    Apply({{QStringLiteral("PlaybackStatus"), status.arguments().constFirst().value<QDBusVariant>().variant()}}, now);
    stateKnown_ = true;
    return now.state;
  }

  // Sends what waits when our player is known; drops what waited too long.
  void Flush() {
    std::vector<Queued> left;
    // Asked once for all that waits, and only when something depends on it.
    std::optional<std::optional<NowPlaying::State>> asked;
    for (const Queued& queued : queue_) {
      const bool reachable = !owner_.isEmpty() && bus_ && bus_->isConnected();
      std::optional<NowPlaying::State> state;
      if (queued.command == RemoteCommand::kStop || queued.command == RemoteCommand::kQuit) {
        state = now_.state;
      } else if (reachable) {
        if (!asked) asked = StatusNow();
        state = *asked;
      }
      if (reachable && state && Ready(queued.command, *state, stateKnown_)) {
        // Not waiting for the answer: a player that hangs cannot hang us.
        const bool quit = queued.command == RemoteCommand::kQuit;
        const bool sent = bus_->send(QDBusMessage::createMethodCall(
            owner_, kPath, quit ? kRootInterface : kPlayerInterface, QString::fromLatin1(MethodOf(queued.command))));
        emit settled(queued.id, sent ? QString() : QStringLiteral("The session bus took no command, so it was not sent."));
      } else if (NowMs() >= queued.dueMs) {
        emit settled(queued.id,
                     reachable ? QStringLiteral("The player did not start playing in time, so the command was not "
                                                "sent.")
                     : !bus_   ? QStringLiteral("The session bus cannot be reached (%1), so the command was not sent.")
                                   .arg(busProblem_)
                             : QStringLiteral("The player did not appear on the session bus in time, so the command "
                                              "was not sent."));
      } else {
        left.push_back(queued);
      }
    }
    queue_ = std::move(left);
  }

  void Tick() {
    if ((!queue_.empty() || Searching()) && EnsureBus() && (needFullSearch_ || ended_)) Search();
    Flush();
    UpdateTimer();
  }

  // The timer runs while a command waits, while the bus is to be reached
  // again, and during a hand-off (whose player may show our file late).
  void UpdateTimer() {
    const bool wanted = !queue_.empty() || (Searching() && (!bus_ || needFullSearch_ || ended_));
    // A bus that stays away is tried less often, unless a command waits.
    retry_->setInterval(queue_.empty() && NowMs() - startedAtMs_ > kEagerMs ? kPatientRetryMs : kRetryMs);
    if (wanted && !retry_->isActive()) retry_->start();
    if (!wanted) retry_->stop();
  }

 private slots:
  void OnNameOwnerChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() != 3) return;
    const QString name = args[0].toString(), newOwner = args[2].toString();
    if (!owner_.isEmpty() && name == owner_ && newOwner.isEmpty()) {
      Lose();
      return;
    }
    if (name.startsWith(kPrefix) && !newOwner.isEmpty()) {
      Examine(newOwner);
      Flush();
    }
  }

  void OnPropertiesChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || args[0].toString() != kPlayerInterface) return;
    const QVariantMap changed = AsMap(args[1]);
    if (owner_.isEmpty()) {
      // After a hand-off, the copy that took our list shows it here.
      if (ended_ && Searching() && changed.contains(QStringLiteral("Metadata")) &&
          files_.contains(LocalFile(AsMap(changed.value(QStringLiteral("Metadata")))))) {
        Adopt(message.service());
      }
      return;
    }
    if (message.service() != owner_) return;
    NowPlaying now = now_;
    if (changed.contains(QStringLiteral("PlaybackStatus"))) stateKnown_ = true;
    Apply(changed, now);
    Publish(now);
    // A command held until the player plays goes now.
    Flush();
    UpdateTimer();
  }

 private:
  MprisControl::Timing timing_;
  QTimer* retry_;
  std::optional<QDBusConnection> bus_;
  QString connectionName_;
  bool needFullSearch_ = true;
  QString busProblem_;
  int connections_ = 0;
  quint64 generation_ = 0;
  pid_t pid_ = 0;
  QSet<QByteArray> files_;
  bool ended_ = false, cleanly_ = false, gone_ = false;
  bool stateKnown_ = false;  // the player has said how it stands
  qint64 handOffUntilMs_ = 0;
  qint64 startedAtMs_ = 0;
  QString owner_;
  NowPlaying now_;
  std::vector<Queued> queue_;
};

MprisControl::MprisControl(Timing timing, QObject* parent)
    : QObject(parent), timing_(timing), thread_(new QThread), worker_(new MprisWorker(timing)), overdue_(new QTimer(this)) {
  qRegisterMetaType<NowPlaying>();
  thread_->setObjectName(QStringLiteral("remote control"));
  worker_->moveToThread(thread_);
  connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &MprisWorker::found, this, &MprisControl::OnFound, Qt::QueuedConnection);
  connect(worker_, &MprisWorker::nowPlaying, this, &MprisControl::OnNowPlaying, Qt::QueuedConnection);
  connect(worker_, &MprisWorker::settled, this, &MprisControl::OnSettled, Qt::QueuedConnection);
  overdue_->setSingleShot(true);
  connect(overdue_, &QTimer::timeout, this, &MprisControl::CheckOverdue);
  thread_->start();
}

MprisControl::~MprisControl() {
  disconnect(worker_, nullptr, this, nullptr);
  thread_->quit();
  // A thread held by a bus that does not answer is left to the end of the
  // process rather than waited for.
  if (thread_->wait(1000)) delete thread_;
}

void MprisControl::Started(pid_t pid, const std::vector<std::string>& ourFiles) {
  const quint64 generation = ++generation_;
  busName_.reset();
  OnNowPlaying(generation, NowPlaying{});
  QSet<QByteArray> files;
  for (const std::string& file : ourFiles) files.insert(QByteArray::fromStdString(file));
  QMetaObject::invokeMethod(worker_, [worker = worker_, generation, pid, files] {
    worker->Start(generation, pid, files);
  });
}

void MprisControl::Ended(bool cleanly) {
  const quint64 generation = generation_;
  QMetaObject::invokeMethod(worker_, [worker = worker_, generation, cleanly] { worker->End(generation, cleanly); });
}

void MprisControl::Send(RemoteCommand command) {
  const quint64 id = ++nextCommand_;
  const quint64 generation = generation_;
  const qint64 due = NowMs() + timing_.commandWaitMs;
  // The bus thread settles every command by its due time; one that has not
  // heard back a moment later is held up by the bus itself.
  pending_.push_back({id, due + timing_.callMs * 2});
  if (!overdue_->isActive()) overdue_->start(std::max<qint64>(1, pending_.front().dueMs - NowMs()));
  QMetaObject::invokeMethod(worker_, [worker = worker_, generation, id, command, due] {
    worker->Command(generation, id, command, due);
  });
}

void MprisControl::OnFound(quint64 generation, const QString& busName) {
  if (generation != generation_) return;
  busName_ = busName.isEmpty() ? std::nullopt : std::optional<QString>(busName);
}

void MprisControl::OnNowPlaying(quint64 generation, const NowPlaying& now) {
  if (generation != generation_ || now == nowPlaying_) return;
  nowPlaying_ = now;
  if (listener_.nowPlaying) listener_.nowPlaying(nowPlaying_);
}

void MprisControl::OnSettled(quint64 id, const QString& dropped) {
  const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
  if (it == pending_.end()) return;  // already reported as overdue
  pending_.erase(it);
  if (!dropped.isEmpty()) Report(dropped);
}

void MprisControl::Report(const QString& dropped) {
  // Commands dropped together make one message.
  if (!droppedReason_.isEmpty()) return;
  droppedReason_ = dropped;
  QTimer::singleShot(0, this, [this] {
    const std::string reason = droppedReason_.toStdString();
    droppedReason_.clear();
    if (listener_.dropped) listener_.dropped(reason);
  });
}

void MprisControl::CheckOverdue() {
  const qint64 now = NowMs();
  bool dropped = false;
  while (!pending_.empty() && pending_.front().dueMs <= now) {
    pending_.erase(pending_.begin());
    dropped = true;
  }
  if (!pending_.empty()) overdue_->start(std::max<qint64>(1, pending_.front().dueMs - now));
  if (dropped) Report(QStringLiteral("The session bus does not answer, so the command was not sent."));
}

}  // namespace trackwise::platform

#include "mpris_control.moc"
