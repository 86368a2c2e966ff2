/*
 * Turns catalogue rows and search results into the entries and texts that the browser's track list
 * and status bar show. ForEachFolderEntry walks the sorted artist or album recordset and then the
 * sorted track recordset, passing one ListEntry per row to the visitor; a category also gets its
 * artistless albums through ForEachArtistlessAlbum. FoundEntries and FoundStatusText read the hits
 * of a FindResult. Both paths use TrackCells to format the five track columns. MainStatusText and
 * NextInfoDisplay work together on the InfoDisplay setting that the status text follows.
 */
#include "browser/folder_contents.h"

#include "browser/folder_source.h"
#include "common/number_text.h"
#include "common/play_time.h"

namespace trackwise::browser {

using catalogue::Criterion;
using catalogue::ListEntry;
using catalogue::Recordset;

std::array<std::string, 5> TrackCells(const Recordset& tracks) {
  return TrackCells(tracks.Field("TrackDirectory"), tracks.Field("TrackName"), tracks.Field("TrackNum"),
                    tracks.Field("TrackBitrate"), tracks.Field("TrackTime"));
}

std::array<std::string, 5> TrackCells(const catalogue::Value& directory, const catalogue::Value& name,
                                      const catalogue::Value& number, const catalogue::Value& bitrate,
                                      const catalogue::Value& time) {
  // A null number or bitrate gives an empty cell; otherwise the value goes through NumText, and a
  // bitrate also gets "kBit/s" appended, so a bitrate of 128 becomes NumText(128) + "kBit/s".
  return {directory.ToText(), name.ToText(), number.IsNull() ? std::string() : NumText(number.ToInt()),
          bitrate.IsNull() ? std::string() : NumText(bitrate.ToInt()) + "kBit/s", time.ToText()};
}

std::vector<ListEntry> FoundEntries(const catalogue::FindResult& result) {
  std::vector<ListEntry> entries;
  entries.reserve(result.hits.size());
  for (const catalogue::FindHit& hit : result.hits) {
    // A track hit's values are laid out as: 0 the identifier, 4 the entry's text, and 5 to 9 the
    // directory, name, number, bitrate and time. A folder hit's values are 0 the identifier and 1
    // the name.
    const catalogue::Row& v = hit.values;
    // A hit's kind is its table, as an entry's is.
    if (hit.kind == catalogue::Table::kTrack) {
      entries.push_back(
          {hit.kind, catalogue::Identifier(v[0]), v[4].ToText(), TrackCells(v[5], v[6], v[7], v[8], v[9])});
    } else {
      entries.push_back({hit.kind, catalogue::Identifier(v[0]), v[1].ToText(), {}});
    }
  }
  return entries;
}

std::string FoundStatusText(const catalogue::FindResult& result, std::size_t limit) {
  std::size_t tracks = 0, folders = 0;
  // The ternary picks which counter to increment, so every hit counts exactly once, either as a
  // track or as a folder.
  for (const catalogue::FindHit& hit : result.hits) ++(hit.kind == catalogue::Table::kTrack ? tracks : folders);
  // The first three flags cover the folder kinds and are folded into one; more[3] is the flag for
  // tracks.
  const bool moreFolders = result.more[0] || result.more[1] || result.more[2];
  const auto count = [limit](std::size_t n, bool more, const char* one, const char* many) {
    // With `more` set, the count is replaced and the plural is always used. For example, n=1 with
    // more=false gives "1 track", and n=1 with more=true gives "more than 1000 tracks".
    return (more ? "more than " + std::to_string(limit) : std::to_string(n)) + " " + (n == 1 && !more ? one : many);
  };
  return "Found: " + count(tracks, result.more[3], "track", "tracks") + " - " +
         count(folders, moreFolders, "folder", "folders");
}

std::string TrackPath(const Recordset& tracks) {
  return tracks.Field("TrackDirectory").ToText() + tracks.Field("TrackName").ToText();
}

void ForEachFolderEntry(catalogue::Catalogue& catalogue, const catalogue::Value& categoryId,
                        const catalogue::Value& artistId, const catalogue::Value& albumId,
                        const std::function<void(const ListEntry&)>& visit) {
  // Value(-1) means "none". Any real album has no sub-folders, so only its tracks follow below.
  if (albumId != catalogue::Value(-1)) {
    // An album holds tracks only.
  } else if (artistId == catalogue::Value(-1)) {
    Recordset& artists = catalogue.rsArtistSorted();
    const Criterion criterion("CategoryID", categoryId);
    for (bool found = artists.FindFirst(criterion); found; found = artists.FindNext(criterion)) {
      visit({catalogue::Table::kArtist,
             catalogue::Identifier(artists.Field("ArtistID")),
             artists.Field("ArtistName").ToText(),
             {}});
    }
    // Artistless albums carry the category, so each one's folder key is scoped to this category.
    ForEachArtistlessAlbum(catalogue, categoryId, [&visit](const FolderEntry& album) {
      visit({catalogue::Table::kAlbum, album.ref.id, album.name, {}, album.ref.category});
    });
  } else {
    Recordset& albums = catalogue.rsAlbumSorted();
    const Criterion criterion("ArtistID", artistId);
    for (bool found = albums.FindFirst(criterion); found; found = albums.FindNext(criterion)) {
      visit({catalogue::Table::kAlbum,
             catalogue::Identifier(albums.Field("AlbumID")),
             albums.Field("AlbumTitle").ToText(),
             {}});
    }
  }
  Recordset& tracks = catalogue.rsTrackSorted();
  // All three IDs must match. For a category folder, artistId and albumId are both -1, so only
  // tracks with neither an artist nor an album are listed there.
  const Criterion criterion = Criterion("CategoryID", categoryId).And("ArtistID", artistId).And("AlbumID", albumId);
  for (bool found = tracks.FindFirst(criterion); found; found = tracks.FindNext(criterion)) {
    visit({catalogue::Table::kTrack, catalogue::Identifier(tracks.Field("TrackID")),
           tracks.Field("TrackTitle").ToText(), TrackCells(tracks)});
  }
}

std::optional<std::string> MainStatusText(int infoDisplay, int tracksShown, int foldersShown,
                                          std::int64_t secondsShown) {
  std::string text;
  // Only the last digit chooses the counts shown. For example, 12 % 10 = 2 gives "Tracks: ...".
  // Zero and negative values fall to the default case.
  switch (infoDisplay % 10) {
    case 1: text = "Tracks: " + NumText(tracksShown) + " - Folders: " + NumText(foldersShown); break;
    case 2: text = "Tracks: " + NumText(tracksShown); break;
    case 3: text = "Folders: " + NumText(foldersShown); break;
    default: return std::nullopt;
  }
  // Values 11 to 13 add the play time. Any other value above 3 is rejected even if its last digit
  // matched, so 23 yields nullopt.
  if (infoDisplay >= 11 && infoDisplay <= 13) {
    text += " - Playtime: ";
    text += FormatPlayTime(secondsShown);
  } else if (infoDisplay > 3) {
    return std::nullopt;
  }
  return text;
}

int NextInfoDisplay(int infoDisplay) {
  // The play-time cycle wraps from 13 back to 11.
  if (infoDisplay >= 11 && infoDisplay <= 13) return infoDisplay == 13 ? 11 : infoDisplay + 1;
  // Values 1 and 2 step up by one. Every other value (3, 0, 7, 20, -5) restarts at 1.
  return infoDisplay >= 3 || infoDisplay < 1 ? 1 : infoDisplay + 1;
}

}  // namespace trackwise::browser
