/*
 * Produces what the track list shows. ForEachFolderEntry reads one folder from the sorted
 * snapshots and reports its sub-folders first, then its tracks. FoundEntries turns the hits of a
 * search into list entries. Both TrackCells overloads format a track's five columns: one from the
 * row on which a recordset stands, the other from loose values such as a hit's.
 */
#include "catalogue/folder_contents.h"

#include "catalogue/folder_source.h"
#include "common/number_text.h"
#include "common/play_time.h"

namespace trackwise::catalogue {

std::array<std::string, 5> TrackCells(const Recordset& tracks) {
  return TrackCells(tracks.Field("TrackDirectory"), tracks.Field("TrackName"), tracks.Field("TrackNum"),
                    tracks.Field("TrackBitrate"), tracks.Field("TrackTime"));
}

std::array<std::string, 5> TrackCells(const Value& directory, const Value& name, const Value& number,
                                      const Value& bitrate, const Value& time) {
  // A NULL number or bitrate gives an empty cell rather than a zero. A bitrate of 128 becomes
  // NumText(128) + "kBit/s", while a NULL bitrate becomes "".
  return {directory.ToText(), name.ToText(), number.IsNull() ? std::string() : NumText(number.ToInt()),
          bitrate.IsNull() ? std::string() : NumText(bitrate.ToInt()) + "kBit/s", time.ToText()};
}

std::vector<ListEntry> FoundEntries(const FindResult& result) {
  std::vector<ListEntry> entries;
  entries.reserve(result.hits.size());
  for (const FindHit& hit : result.hits) {
    const Row& v = hit.values;
    // A hit's kind is its table, as an entry's is.
    if (hit.kind == Table::kTrack) {
      // Track hits are read by position: value 0 is the identifier, 4 the title, and 5 to 9 are
      // the five cell fields in TrackCells' order.
      entries.push_back({hit.kind, Identifier(v[0]), v[4].ToText(), TrackCells(v[5], v[6], v[7], v[8], v[9])});
    } else {
      // Folder hits use value 0 as the identifier and value 1 as the name; their entries get empty
      // cells and no category.
      entries.push_back({hit.kind, Identifier(v[0]), v[1].ToText(), {}});
    }
  }
  return entries;
}

std::string TrackPath(const Recordset& tracks) {
  return tracks.Field("TrackDirectory").ToText() + tracks.Field("TrackName").ToText();
}

void ForEachFolderEntry(Catalogue& catalogue, const Value& categoryId, const Value& artistId, const Value& albumId,
                        const std::function<void(const ListEntry&)>& visit) {
  // Any album other than -1 is a leaf, so only the tracks below are listed.
  if (albumId != Value(-1)) {
    // An album holds tracks only.
  } else if (artistId == Value(-1)) {
    Recordset& artists = catalogue.rsArtistSorted();
    const Criterion criterion("CategoryID", categoryId);
    for (bool found = artists.FindFirst(criterion); found; found = artists.FindNext(criterion)) {
      visit({Table::kArtist, Identifier(artists.Field("ArtistID")), artists.Field("ArtistName").ToText(), {}});
    }
    // Albums without an artist follow the category's artists. Each keeps the category from its
    // ref, so the entry stands for this category's tracks only.
    ForEachArtistlessAlbum(catalogue, categoryId, [&visit](const FolderEntry& album) {
      visit({Table::kAlbum, album.ref.id, album.name, {}, album.ref.category});
    });
  } else {
    Recordset& albums = catalogue.rsAlbumSorted();
    const Criterion criterion("ArtistID", artistId);
    for (bool found = albums.FindFirst(criterion); found; found = albums.FindNext(criterion)) {
      visit({Table::kAlbum, Identifier(albums.Field("AlbumID")), albums.Field("AlbumTitle").ToText(), {}});
    }
  }
  Recordset& tracks = catalogue.rsTrackSorted();
  // All three IDs must match exactly. For category 2 (artist -1, album -1), only tracks with
  // ArtistID -1 and AlbumID -1 are listed. Tracks filed under an artist or album appear only in
  // that folder.
  const Criterion criterion = Criterion("CategoryID", categoryId).And("ArtistID", artistId).And("AlbumID", albumId);
  for (bool found = tracks.FindFirst(criterion); found; found = tracks.FindNext(criterion)) {
    visit(
        {Table::kTrack, Identifier(tracks.Field("TrackID")), tracks.Field("TrackTitle").ToText(), TrackCells(tracks)});
  }
}

}  // namespace trackwise::catalogue
