// The folders of a catalogue in display order, read from its sorted
// snapshots: categories by name, a category's artists by name, an artist's
// albums by title. A folder whose parent is missing is never reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"

namespace trackwise::catalogue {

struct FolderEntry {
  FolderRef ref;
  Value parentId;  // CategoryID of an artist, ArtistID of an album, 0 for a category
  std::string name;
};

// Calls `visit` for each child folder of `parent`, in display order: the
// categories when parent.kind is kNone; the artists of a category, then its
// albums without an artist; the albums of an artist. An album has no child
// folders.
void ForEachChildFolder(Catalogue& catalogue, const FolderRef& parent,
                        const std::function<void(const FolderEntry&)>& visit);

// The albums without an artist (ArtistID -1) that hold tracks of the
// category, by title. An import by albums with no default artist files its
// albums so; they are shown beside the category's artists. Such an album is
// a folder of each category that holds its tracks: its ref names the
// category (FolderRef::category), and it stands for that category's tracks
// in it only. Their parentId is -1.
void ForEachArtistlessAlbum(Catalogue& catalogue, const Value& categoryId,
                            const std::function<void(const FolderEntry&)>& visit);

// Whether the catalogue holds any album without an artist.
bool HasArtistlessAlbums(Catalogue& catalogue);

// The names of the other categories whose tracks an album without an artist
// holds, besides the category `album` names (by name). Empty for any other
// folder.
std::vector<std::string> OtherCategoriesOf(Catalogue& catalogue, const FolderRef& album);

// Whether the folder is in the catalogue: its row, and for an album without
// an artist (a folder of one category) tracks of that category in it. An
// album without an artist named without its category is no folder.
bool FolderExists(Catalogue& catalogue, const FolderRef& ref);

// Walks the whole folder tree depth-first in display order; `depth` is 0 for
// categories, 1 for artists, 2 for albums.
void WalkFolderTree(Catalogue& catalogue, const std::function<void(const FolderEntry&, int depth)>& visit);

}  // namespace trackwise::catalogue
