// Collecting the tracks to play into the play queue, in display order:
// albums by title, artists by name, the tracks of a folder by title. A
// folder plays its sub-folders' tracks first, then its own.
//
// Every lookup is an indexed find on the sorted snapshots, so collecting a
// folder costs what the folder holds, not what the catalogue holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "catalogue/folder_contents.h"
#include "player/play_queue.h"

namespace trackwise::player {

// An entry of the track list or the playlist window as Play sees it.
struct SourceEntry {
  SourceEntry() = default;
  SourceEntry(catalogue::Table kind, catalogue::Value id, bool selected,
              std::optional<catalogue::Value> category = std::nullopt)
      : kind(kind), id(std::move(id)), selected(selected), category(std::move(category)) {}

  catalogue::Table kind = catalogue::Table::kTrack;
  catalogue::Value id = std::int64_t{0};
  bool selected = false;
  std::optional<catalogue::Value> category;  // of an album without an artist (catalogue::ListEntry::category)
};

class TrackCollector {
 public:
  TrackCollector(catalogue::Catalogue& catalogue, PlayQueue& queue) : catalogue_(catalogue), queue_(queue) {}

  // Every track filed exactly under these three IDs (-1: no artist, no album).
  void AddTracks(const catalogue::Value& categoryId, const catalogue::Value& artistId,
                 const catalogue::Value& albumId);
  // An artist's albums in title order, then the artist's tracks without album.
  void AddAlbum(const catalogue::Value& categoryId, const catalogue::Value& artistId);
  // A category's artists in name order, then its tracks without artist.
  void AddArtist(const catalogue::Value& categoryId);
  // Every track with this TrackID.
  void AddTrackID(const catalogue::Value& trackId);

  // The folder tree's selected node. With `ownTracksOnly` (the node is
  // collapsed and the track list shows at least one track) a category or an
  // artist plays its own tracks only; otherwise everything below it.
  void CollectFromFolderTree(const catalogue::FolderRef& node, bool ownTracksOnly);
  // The selected entries of the track list, first to last.
  void CollectFromTrackList(const std::vector<SourceEntry>& entries);
  // The playlist window's entries: all of them with PlayBackMode 0; with 1
  // the selected ones, or all when none is selected.
  void CollectFromPlaylist(const std::vector<SourceEntry>& entries, int playBackMode);

  // Folders asked for that are no longer in the catalogue (passed over).
  int missingFolders() const { return missingFolders_; }

 private:
  void Dispatch(const SourceEntry& entry);
  void PlayArtist(const catalogue::Value& artistId, bool ownTracksOnly);
  void PlayAlbum(const catalogue::FolderRef& album);

  catalogue::Catalogue& catalogue_;
  PlayQueue& queue_;
  int missingFolders_ = 0;
};

// Whether the track list of a category or an artist shows at least one
// track: the folder has tracks filed directly in it. False for a missing
// folder and for an album (which plays the same either way).
bool FolderHasOwnTracks(catalogue::Catalogue& catalogue, const catalogue::FolderRef& folder);

}  // namespace trackwise::player
