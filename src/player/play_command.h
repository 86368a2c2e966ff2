// The Play command without its windows: from what the user looks at, collect
// the tracks, write the temporary playlist file, and tell whether the player
// should be started on it and what went wrong on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "common/status.h"
#include "player/play_queue.h"
#include "player/track_collector.h"

namespace trackwise::player {

// Where Play takes its tracks from, as the windows stand.
struct PlaySource {
  enum class From { kPlaylist, kTrackList, kFolderTree };
  From from = From::kFolderTree;
  // The playlist window's or the track list's entries, first to last.
  std::vector<SourceEntry> entries;
  // The folder tree's selected node (none: the tree is empty).
  std::optional<catalogue::FolderRef> node;
  bool nodeExpanded = false;
  bool listShowsTracks = false;
};

struct PlayOptions {
  bool randomize = false;
  int playBackMode = 1;
  std::uint64_t seed = 0;  // random order: 0 seeds from the clock
};

struct PlayOutcome {
  Status written;           // writing the playlist file
  std::string playlistPath;  // where it was written
  bool emptySource = false;  // nothing to play from: the player is not started
  std::size_t tracks = 0;    // lines written
  std::int64_t droppedFull = 0;
  std::int64_t droppedLineBreak = 0;
  std::vector<std::string> namedLineBreak;
  int missingFolders = 0;
  // A read of the catalogue that failed while the tracks were collected
  // (locked by another program, damaged): the list would be partial, so it
  // is neither written nor played.
  Status readFailure;

  bool ShouldStartPlayer() const { return written.ok() && readFailure.ok() && !emptySource; }
  // One text for everything that went wrong, for a single message; empty
  // when nothing did. `shown` writes each path as it is to be shown.
  std::string Problems(const std::function<std::string(std::string_view)>& shown = {}) const;
};

inline constexpr const char* kTooManyFiles = "Too many files, maximum is 2048";

// Collects the source's tracks into the queue (reset first) and returns the
// playlist text, in queue order or random order.
std::string CollectPlaylist(catalogue::Catalogue* catalogue, const PlaySource& source, const PlayOptions& options,
                            PlayQueue& queue, PlayOutcome& outcome);

// Collects and writes the playlist file at `path` (replacing it; an empty
// source leaves it empty; a failed read leaves it as it was). An empty `path`
// means the usual place, or a private one when that is not the user's alone.
PlayOutcome PreparePlay(catalogue::Catalogue* catalogue, const PlaySource& source, const PlayOptions& options,
                        PlayQueue& queue, const std::string& path);

}  // namespace trackwise::player
