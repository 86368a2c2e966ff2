// Remote control over MPRIS 2 on the D-Bus session bus (mpv with mpv-mpris,
// VLC, Audacious, ...). All bus work runs on a thread of its own with a
// connection of its own, so a bus or a player that does not answer never
// holds up the window: a command waits a bounded time for our player and is
// otherwise dropped and reported.
//
// Our player is the one whose bus connection belongs to the started process
// or a process it started. When that process hands the list to a copy
// already running and ends with status 0, it is the player whose current
// track is one of the files we wrote. Nothing else is ever commanded: no
// guess by name, and nothing at all once our player has ended. Pause,
// Previous and Next wait until the player says it plays (or is paused): a
// player still loading its list would take a pause for a start.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "platform/remote_control.h"

class QThread;
class QTimer;

namespace trackwise::platform {

class MprisWorker;

struct MprisTiming {
  int callMs = 500;          // each call on the bus
  int commandWaitMs = 3000;  // how long a command waits for our player
};

class MprisControl : public QObject, public RemoteControl {
  Q_OBJECT
 public:
  using Timing = MprisTiming;
  explicit MprisControl(Timing timing = {}, QObject* parent = nullptr);
  ~MprisControl() override;

  void SetListener(Listener listener) override { listener_ = std::move(listener); }
  void Started(pid_t pid, const std::vector<std::string>& ourFiles) override;
  void Ended(bool cleanly) override;
  void Send(RemoteCommand command) override;
  bool Found() const override { return busName_.has_value(); }

  // The unique bus name of our player once found, as last reported by the
  // bus thread.
  std::optional<QString> PlayerBusName() const { return busName_; }
  const NowPlaying& nowPlaying() const { return nowPlaying_; }

 private:
  void OnFound(quint64 generation, const QString& busName);
  void OnNowPlaying(quint64 generation, const NowPlaying& now);
  void OnSettled(quint64 id, const QString& dropped);
  void CheckOverdue();
  void Report(const QString& dropped);

  Timing timing_;
  Listener listener_;
  QThread* thread_;
  MprisWorker* worker_;
  QTimer* overdue_;
  quint64 generation_ = 0;
  quint64 nextCommand_ = 0;
  // Commands handed to the bus thread and not yet settled, with the time
  // after which they count as dropped.
  struct Pending {
    quint64 id;
    qint64 dueMs;
  };
  std::vector<Pending> pending_;
  QString droppedReason_;
  std::optional<QString> busName_;
  NowPlaying nowPlaying_;
};

// Whether `pid` is `ancestor` or one of its descendants, by the parent links
// of /proc.
bool IsSameOrDescendant(pid_t pid, pid_t ancestor);

// The local file a player names by `url` ("file:///music/Caf%E9.mp3"), as
// the bytes of its path, whatever their encoding; empty for any other URL.
std::string LocalPathOfUrl(const QString& url);

}  // namespace trackwise::platform

Q_DECLARE_METATYPE(trackwise::platform::NowPlaying)
