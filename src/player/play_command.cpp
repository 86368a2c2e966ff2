/*
 * Turns what Play should take its tracks from into a playlist text and a written file, plus one
 * report of what went wrong. PreparePlay calls CollectPlaylist, which resets the queue, decides
 * whether there is anything to collect, lets the track collector fill the queue, and copies the
 * queue's counts into the outcome. PreparePlay then writes the file unless a catalogue read
 * failed. Problems turns the finished outcome into a single message.
 */
#include "player/play_command.h"

#include "player/playlist_file.h"

namespace trackwise::player {

std::string PlayOutcome::Problems(const std::function<std::string(std::string_view)>& shown) const {
  std::string text;
  // Parts are separated by a blank line; the first part gets no separator.
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "\n\n") + part; };
  if (!readFailure.ok()) {
    // Nothing else counts then: nothing was played.
    std::string why = catalogue::DescribeReadFailure(readFailure);
    why[0] = 'T';
    return why + ".\nThe tracks to play could not all be read, so none was played." +
           (readFailure.code() == Status::Code::kBusy ? " Play again when the other program is done." : "");
  }
  if (!written.ok()) add(written.message());
  if (droppedFull > 0) add(kTooManyFiles);
  if (droppedLineBreak > 0) {
    std::string part = std::to_string(droppedLineBreak) +
                       (droppedLineBreak == 1 ? " track was" : " tracks were") +
                       " left out: a line break in the file name cannot be written to a playlist.";
    for (const std::string& path : namedLineBreak) part += "\n" + (shown ? shown(path) : path);
    // The queue keeps only the first few paths (three), so with five such tracks three paths are
    // listed and "..." stands for the other two.
    if (droppedLineBreak > static_cast<std::int64_t>(namedLineBreak.size())) part += "\n...";
    add(part);
  }
  if (missingFolders > 0) {
    add(std::to_string(missingFolders) + (missingFolders == 1 ? " folder is" : " folders are") +
        " no longer in the catalogue and " + (missingFolders == 1 ? "was" : "were") + " passed over.");
  }
  return text;
}

std::string CollectPlaylist(catalogue::Catalogue* catalogue, const PlaySource& source, const PlayOptions& options,
                            PlayQueue& queue, PlayOutcome& outcome) {
  queue.Reset();
  switch (source.from) {
    case PlaySource::From::kPlaylist:
    case PlaySource::From::kTrackList: outcome.emptySource = source.entries.empty(); break;
    case PlaySource::From::kFolderTree: outcome.emptySource = !source.node.has_value(); break;
  }
  // With no catalogue nothing is collected, and ShouldStartPlayer is false because the source
  // counts as empty.
  if (!catalogue) outcome.emptySource = true;
  if (!outcome.emptySource) {
    // Read failures of this collection alone; one from before stays for
    // whoever reports it.
    const Status before = catalogue->ReadError();
    catalogue->ClearReadError();
    TrackCollector collector(*catalogue, queue);
    switch (source.from) {
      case PlaySource::From::kPlaylist: collector.CollectFromPlaylist(source.entries, options.playBackMode); break;
      case PlaySource::From::kTrackList: collector.CollectFromTrackList(source.entries); break;
      case PlaySource::From::kFolderTree:
        // Only a collapsed node whose list shows tracks asks the collector for the tracks listed,
        // by passing true.
        collector.CollectFromFolderTree(*source.node, !source.nodeExpanded && source.listShowsTracks);
        break;
    }
    outcome.missingFolders = collector.missingFolders();
    outcome.readFailure = catalogue->ReadError();
    catalogue->RestoreReadError(before);
  }
  outcome.tracks = queue.size();
  outcome.droppedFull = queue.droppedFull();
  outcome.droppedLineBreak = queue.droppedLineBreak();
  outcome.namedLineBreak = queue.namedLineBreak();
  // The text is made even for an empty queue, so an empty source still yields an empty file.
  return options.randomize ? RandomizePlaylist(queue, options.seed) : WritePlaylist(queue);
}

PlayOutcome PreparePlay(catalogue::Catalogue* catalogue, const PlaySource& source, const PlayOptions& options,
                        PlayQueue& queue, const std::string& path) {
  PlayOutcome outcome;
  const std::string content = CollectPlaylist(catalogue, source, options, queue, outcome);
  // On a failed read nothing is written, so an existing file at `path` keeps its old content.
  if (!outcome.readFailure.ok()) return outcome;
  if (!path.empty()) {
    outcome.written = WriteTempPlaylist(path, content);
    outcome.playlistPath = path;
  } else if (Result<std::string> written = WriteTempPlaylist(content); written.ok()) {
    outcome.playlistPath = written.value();
  } else {
    outcome.written = written.status();
  }
  return outcome;
}

}  // namespace trackwise::player
