// What the window says about the track our player is on.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "platform/remote_control.h"
#include "player/play_queue.h"

namespace trackwise::player {

// "Playing: artist - title (m:ss)" (or "Paused: ...") while our player is on
// a track; empty when it is stopped or gone. A track of the last Play is
// named as the catalogue has it; any other as the player names it, or by
// its file name. The time is the track's length when the player says it,
// else the catalogue's.
std::string NowPlayingText(const platform::NowPlaying& now, catalogue::Catalogue* catalogue, const PlayQueue& queue);

}  // namespace trackwise::player
