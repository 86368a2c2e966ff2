/*
 * Walks the catalogue's sorted recordsets down from a folder, a track-list entry or a playlist
 * entry to its tracks, adding each track's path and TrackID to the play queue. AddArtist calls
 * AddAlbum, which calls AddTracks; -1 stands for "no artist" or "no album", and each level adds
 * its own tracks after its sub-folders'. Dispatch sends list and playlist entries to the same
 * walkers by table kind. A folder whose row has gone is counted in missingFolders_ and skipped
 * instead of failing the collection.
 */
#include "player/track_collector.h"

#include "catalogue/folder_source.h"

namespace trackwise::player {

using catalogue::Criterion;
using catalogue::FolderKind;
using catalogue::FolderRef;
using catalogue::Recordset;
using catalogue::Value;

namespace {

// The IDs of one level, read completely before the level below is walked.
std::vector<Value> Ids(Recordset& rs, const Criterion& criterion, const char* idField) {
  // The IDs are copied out before the caller walks the next level, so the loop does not depend on
  // where the recordset stands once the calls below run their own finds.
  std::vector<Value> ids;
  for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
    ids.push_back(rs.Field(idField));
  }
  return ids;
}

}  // namespace

void TrackCollector::AddTracks(const Value& categoryId, const Value& artistId, const Value& albumId) {
  Recordset& tracks = catalogue_.rsTrackSorted();
  const Criterion criterion = Criterion("CategoryID", categoryId).And("ArtistID", artistId).And("AlbumID", albumId);
  for (bool found = tracks.FindFirst(criterion); found; found = tracks.FindNext(criterion)) {
    queue_.AddTrackM3U(catalogue::TrackPath(tracks), tracks.Field("TrackID"));
  }
}

void TrackCollector::AddAlbum(const Value& categoryId, const Value& artistId) {
  for (const Value& albumId : Ids(catalogue_.rsAlbumSorted(), Criterion("ArtistID", artistId), "AlbumID")) {
    AddTracks(categoryId, artistId, albumId);
  }
  // After the albums come the artist's tracks without an album. For example, artist 7 with albums
  // 3 and 5 adds (c,7,3), then (c,7,5), then (c,7,-1).
  AddTracks(categoryId, artistId, -1);
}

void TrackCollector::AddArtist(const Value& categoryId) {
  for (const Value& artistId : Ids(catalogue_.rsArtistSorted(), Criterion("CategoryID", categoryId), "ArtistID")) {
    AddAlbum(categoryId, artistId);
  }
  // Albums without an artist come after the artists, as the views show them.
  std::vector<Value> albums;
  // The albums are gathered first and walked afterwards, keeping the callback's walk apart from
  // the track finds.
  catalogue::ForEachArtistlessAlbum(catalogue_, categoryId,
                                    [&albums](const catalogue::FolderEntry& album) { albums.push_back(album.ref.id); });
  for (const Value& albumId : albums) AddTracks(categoryId, -1, albumId);
  // The category's own tracks, with neither an artist nor an album, come last.
  AddTracks(categoryId, -1, -1);
}

void TrackCollector::AddTrackID(const Value& trackId) {
  Recordset& tracks = catalogue_.rsTrackSorted();
  const Criterion criterion("TrackID", trackId);
  for (bool found = tracks.FindFirst(criterion); found; found = tracks.FindNext(criterion)) {
    queue_.AddTrackM3U(catalogue::TrackPath(tracks), tracks.Field("TrackID"));
  }
}

// An artist is played under the category its own row names.
void TrackCollector::PlayArtist(const Value& artistId, bool ownTracksOnly) {
  Recordset& artists = catalogue_.rsArtistSorted();
  // An unknown artist adds nothing and is counted as missing.
  if (!artists.FindFirst({"ArtistID", artistId})) {
    ++missingFolders_;
    return;
  }
  // The category comes from the artist's row, not from the caller.
  const Value categoryId = artists.Field("CategoryID");
  if (ownTracksOnly) {
    AddTracks(categoryId, artistId, -1);
  } else {
    AddAlbum(categoryId, artistId);
  }
}

// An album is played under its artist and that artist's category.
void TrackCollector::PlayAlbum(const FolderRef& album) {
  const Value& albumId = album.id;
  Recordset& albums = catalogue_.rsAlbumSorted();
  Recordset& artists = catalogue_.rsArtistSorted();
  // A category set on the reference marks an artistless album listed under that one category.
  if (album.category) {
    // An album without an artist as a folder of one category: that
    // category's tracks in it, as its list shows them.
    if (!albums.FindFirst({"AlbumID", albumId})) {
      ++missingFolders_;
      return;
    }
    AddTracks(*album.category, -1, albumId);
    return;
  }
  // This branch is taken only when no artist row has ID -1. If one did exist, the album would fall
  // through to the general case below and play under that row's category.
  if (albums.FindFirst({"AlbumID", albumId}) && albums.Field("ArtistID").ToInt() == -1 &&
      !artists.FindFirst({"ArtistID", -1})) {
    // An album without an artist named alone (found by a search): its
    // tracks without an artist, whatever their category.
    Recordset& tracks = catalogue_.rsTrackSorted();
    const Criterion criterion = Criterion("ArtistID", -1).And("AlbumID", albumId);
    for (bool found = tracks.FindFirst(criterion); found; found = tracks.FindNext(criterion)) {
      queue_.AddTrackM3U(catalogue::TrackPath(tracks), tracks.Field("TrackID"));
    }
    return;
  }
  // The album is looked up again because the condition above may have stopped before finding it. A
  // missing album, or a missing artist row, counts as missing.
  if (!albums.FindFirst({"AlbumID", albumId}) || !artists.FindFirst({"ArtistID", albums.Field("ArtistID")})) {
    ++missingFolders_;
    return;
  }
  AddTracks(Value(artists.Field("CategoryID")), Value(artists.Field("ArtistID")), albumId);
}

void TrackCollector::CollectFromFolderTree(const FolderRef& node, bool ownTracksOnly) {
  switch (node.kind) {
    case FolderKind::kCategory:
      // A collapsed category plays only the tracks filed with no artist and no album.
      if (ownTracksOnly) {
        AddTracks(node.id, -1, -1);
      } else {
        AddArtist(node.id);
      }
      break;
    case FolderKind::kArtist: PlayArtist(node.id, ownTracksOnly); break;
    case FolderKind::kAlbum: PlayAlbum(node); break;
    case FolderKind::kNone: break;
  }
}

void TrackCollector::Dispatch(const SourceEntry& entry) {
  switch (entry.kind) {
    case catalogue::Table::kCategory:
      AddArtist(entry.id);
      break;
    case catalogue::Table::kArtist:
      PlayArtist(entry.id, false);
      break;
    case catalogue::Table::kAlbum:
      // The entry's category is carried along, so an artistless album from a category's list takes
      // PlayAlbum's first branch.
      PlayAlbum({FolderKind::kAlbum, entry.id, entry.category});
      break;
    case catalogue::Table::kTrack:
      AddTrackID(entry.id);
      break;
  }
}

void TrackCollector::CollectFromTrackList(const std::vector<SourceEntry>& entries) {
  for (const SourceEntry& entry : entries) {
    if (entry.selected) Dispatch(entry);
  }
}

void TrackCollector::CollectFromPlaylist(const std::vector<SourceEntry>& entries, int playBackMode) {
  bool anySelected = false;
  // Only mode 1 looks at the selection. With mode 1 and nothing selected, anySelected stays false
  // and every entry plays; any other mode also plays every entry.
  if (playBackMode == 1) {
    for (const SourceEntry& entry : entries) anySelected = anySelected || entry.selected;
  }
  for (const SourceEntry& entry : entries) {
    if (!anySelected || entry.selected) Dispatch(entry);
  }
}

bool FolderHasOwnTracks(catalogue::Catalogue& catalogue, const FolderRef& folder) {
  Recordset& tracks = catalogue.rsTrackSorted();
  switch (folder.kind) {
    case FolderKind::kCategory:
      return tracks.FindFirst(Criterion("CategoryID", folder.id).And("ArtistID", -1).And("AlbumID", -1));
    case FolderKind::kArtist: {
      Recordset& artists = catalogue.rsArtistSorted();
      if (!artists.FindFirst({"ArtistID", folder.id})) return false;
      // The artist's category is read from its own row, just as PlayArtist reads it, so both agree
      // on what the track list shows.
      return tracks.FindFirst(
          Criterion("CategoryID", artists.Field("CategoryID")).And("ArtistID", folder.id).And("AlbumID", -1));
    }
    // An album, or no node at all, reports false.
    case FolderKind::kAlbum:  // plays the same either way
    case FolderKind::kNone: break;
  }
  return false;
}

}  // namespace trackwise::player
