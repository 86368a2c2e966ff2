// Remote control over MPRIS 2 on the D-Bus session bus (mpv with mpv-mpris,
// VLC, Audacious, Rhythmbox, ...). The player is found among the bus names
// "org.mpris.MediaPlayer2.*": first the one owned by the started process or
// a process it started, else the first whose name holds the program's file
// name. Every bus call has a short timeout; without a session bus nothing
// is sent.
#pragma once

#include <QString>
#include <optional>

#include "platform/remote_control.h"

class QDBusConnection;

namespace trackwise::platform {

class MprisControl : public RemoteControl {
 public:
  // `timeoutMs` bounds each bus call; finding a player is bounded by twice
  // that in all.
  explicit MprisControl(int timeoutMs = 500);

  void Started(pid_t pid, const std::string& programName) override;
  bool Send(RemoteCommand command) override;

  // The bus name of the player to command, looked up when not yet known or
  // gone from the bus; nothing when no player is found.
  std::optional<QString> PlayerBusName();

 private:
  std::optional<QString> FindPlayer(QDBusConnection& bus);

  int timeoutMs_;
  pid_t pid_ = 0;
  QString programName_;
  std::optional<QString> busName_;
};

// Whether `pid` is `ancestor` or one of its descendants, by the parent links
// of /proc.
bool IsSameOrDescendant(pid_t pid, pid_t ancestor);

}  // namespace trackwise::platform
