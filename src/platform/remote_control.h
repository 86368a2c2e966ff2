// Remote control of a player that offers a control interface of its own
// (MPRIS 2 on the session bus). Told which process was started, it finds
// that player, sends it commands and reports what it plays. Nothing here
// waits for the player or the bus: commands are queued and either reach the
// player within a bounded time or are dropped and reported.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trackwise::platform {

enum class RemoteCommand { kStop, kPlayPause, kPrevious, kNext, kQuit };

// After the started process handed its list on and ended with status 0, how
// long the player that took it is looked for (a running VLC may take
// seconds to load the list it was handed).
inline constexpr int kHandOffSearchMs = 10000;

// What the commanded player says it is doing.
struct NowPlaying {
  enum class State { kNone, kPlaying, kPaused, kStopped };
  State state = State::kNone;  // kNone: no player of ours is known
  std::string title, artist, album;
  std::string path;              // the local file, from the track's URL
  std::int64_t lengthUs = -1;    // the track's length, when the player says it
  bool operator==(const NowPlaying&) const = default;
};

class RemoteControl {
 public:
  // Calls that come back on the caller's thread, after the call that caused
  // them has returned.
  struct Listener {
    // A queued command that could not be delivered, with the reason.
    std::function<void(const std::string&)> dropped;
    // The player's state or track changed (State::kNone: it is gone).
    std::function<void(const NowPlaying&)> nowPlaying;
  };

  virtual ~RemoteControl() = default;
  virtual void SetListener(Listener listener) = 0;
  // A player was started as process `pid`: forget the player before. It is
  // the player on the bus owned by `pid` or a process it started; if the
  // process hands the list on and ends, the player whose current track is
  // one of `ourFiles` (the playlist file or the tracks in it).
  virtual void Started(pid_t pid, const std::vector<std::string>& ourFiles) = 0;
  // The started process has ended, with status 0 (`cleanly`) or not.
  virtual void Ended(bool cleanly) = 0;
  // Queues the command for our player: sent once the player is known (within
  // a bounded wait), else dropped and reported. Returns at once.
  virtual void Send(RemoteCommand command) = 0;
  // Whether our player has been found on the bus.
  virtual bool Found() const = 0;
};

}  // namespace trackwise::platform
