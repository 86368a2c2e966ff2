// Changing the catalogue's folders and tracks: deleting a folder with
// everything filed under it, deleting tracks, adding a folder. Each change is
// one transaction: it happens completely or not at all. Files on disk are
// never touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "common/status.h"

namespace trackwise::catalogue {

// Deletes the folder and what is filed under it, then re-queries the sorted
// snapshots that showed them:
//   category c: its artists with their albums, the category, and every track
//     whose CategoryID is c;
//   artist a: its albums, the artist, and every track whose ArtistID is a;
//   album b: the album and every track whose AlbumID is b;
//   album b without an artist, as a folder of category c: the tracks of c
//     filed in b without an artist, and the album only when no track is
//     filed in it any more.
Status DeleteFolder(Catalogue& catalogue, const FolderRef& folder);

// Deletes the tracks with these IDs (the first row of each), then re-queries
// rsTrackSorted. Returns, for each ID, whether its row was found (and is
// gone now).
Result<std::vector<bool>> DeleteTracks(Catalogue& catalogue, const std::vector<Value>& trackIds);

// Why a folder whose identifier is no whole number (a catalogue of another
// tool may hold 'abc' or 2.5) takes no new folders or tracks.
std::string NotAParent(FolderKind kind, const std::string& name, const Value& id);

inline constexpr const char* kNeedCategory = "Please select a category for the new artist.";
inline constexpr const char* kNeedArtist = "Please select an artist for the new album.";

// Why `name` cannot name a new folder of this kind (empty, or longer than
// its field holds), or nothing when it can.
std::optional<std::string> CheckNewFolderName(FolderKind kind, const std::string& name);

// Adds a category, an artist under the category `parentId`, or an album
// under the artist `parentId`, with the next identifier, and re-queries the
// sorted snapshot of its kind. Returns the new folder's identifier.
Result<std::int64_t> InsertFolder(Catalogue& catalogue, FolderKind kind, const std::string& name,
                                  std::int64_t parentId);

}  // namespace trackwise::catalogue
