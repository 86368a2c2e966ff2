// Remote control of a player that offers a control interface of its own
// (MPRIS 2 on the session bus): told which process was started, it finds
// that player and sends it the four commands. Every call returns within a
// bounded time, whatever the player or the bus do.
#pragma once

#include <string>
#include <sys/types.h>

namespace trackwise::platform {

enum class RemoteCommand { kStop, kPlayPause, kPrevious, kNext };

class RemoteControl {
 public:
  virtual ~RemoteControl() = default;
  // A player was started: forget the player found before; look for the one
  // run by `pid` (or a program it started), else for one whose name holds
  // `programName`.
  virtual void Started(pid_t pid, const std::string& programName) = 0;
  // Sends the command to the player; false when no player was found.
  virtual bool Send(RemoteCommand command) = 0;
};

}  // namespace trackwise::platform
