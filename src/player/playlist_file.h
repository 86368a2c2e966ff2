// The temporary playlist file that Play hands to the player: M3U text, one
// path a line, CR LF after every line, no header or comments.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "common/status.h"
#include "player/play_queue.h"

namespace trackwise::player {

inline constexpr const char* kTempPlaylistName = "TEMP$$$$.M3U";

// $XDG_CACHE_HOME/Trackwise/TEMP$$$$.M3U, or ~/.cache/Trackwise/... when
// XDG_CACHE_HOME is unset or not absolute. The path only; nothing is made.
std::string TempPlaylistPath();

// The queue's paths in order, each followed by CR LF.
std::string WritePlaylist(const PlayQueue& queue);

// Every path of the queue exactly once, in random order, each followed by
// CR LF. `seed` 0 seeds the generator from the clock.
std::string RandomizePlaylist(const PlayQueue& queue, std::uint64_t seed = 0);

// Replaces the file at `path` with `content`: its directory is made when
// missing (private to the user), an old file is removed, and the new one is
// created afresh (never through a symbolic link). A directory that is not
// this user's own, or that others may write in, is refused with the code
// kReadOnly. A failure names the file and the reason.
Status WriteTempPlaylist(const std::string& path, const std::string& content);

// Writes the playlist at TempPlaylistPath(), or, when that directory is not
// the user's own alone, in Trackwise/ of a private directory
// (platform::PrivateDirectory()). Returns the path written.
Result<std::string> WriteTempPlaylist(const std::string& content);

}  // namespace trackwise::player
