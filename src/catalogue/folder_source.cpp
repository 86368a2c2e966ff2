/*
 * Reads the catalogue's folders in display order from its sorted snapshots. ForEachChildFolder
 * lists one level; WalkFolderTree applies it recursively to give the whole tree.
 * ForEachArtistlessAlbum first gathers the albums that a category's artistless tracks are filed
 * in, then reports them in title order. FolderExists and OtherCategoriesOf look rows up in the
 * unsorted tables instead.
 */
#include "catalogue/folder_source.h"

#include <set>
#include <vector>

namespace trackwise::catalogue {

void ForEachChildFolder(Catalogue& catalogue, const FolderRef& parent,
                        const std::function<void(const FolderEntry&)>& visit) {
  switch (parent.kind) {
    case FolderKind::kNone: {
      Recordset& rs = catalogue.rsCategorySorted();
      for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        // Categories have no parent and carry parentId 0.
        visit({{FolderKind::kCategory, Identifier(rs.Field("CategoryID"))}, 0, rs.Field("CategoryName").ToText()});
      }
      break;
    }
    case FolderKind::kCategory: {
      Recordset& rs = catalogue.rsArtistSorted();
      const Criterion criterion("CategoryID", parent.id);
      for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
        visit({{FolderKind::kArtist, Identifier(rs.Field("ArtistID"))}, parent.id, rs.Field("ArtistName").ToText()});
      }
      // Albums without an artist follow the category's artists, with parentId -1.
      ForEachArtistlessAlbum(catalogue, parent.id, visit);
      break;
    }
    case FolderKind::kArtist: {
      Recordset& rs = catalogue.rsAlbumSorted();
      const Criterion criterion("ArtistID", parent.id);
      for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
        visit({{FolderKind::kAlbum, Identifier(rs.Field("AlbumID"))}, parent.id, rs.Field("AlbumTitle").ToText()});
      }
      break;
    }
    case FolderKind::kAlbum:
      break;
  }
}

bool HasArtistlessAlbums(Catalogue& catalogue) {
  return catalogue.rsAlbumSorted().FindFirst({"ArtistID", -1});
}

void ForEachArtistlessAlbum(Catalogue& catalogue, const Value& categoryId,
                            const std::function<void(const FolderEntry&)>& visit) {
  // The quick album check avoids scanning the tracks when no album lacks an artist.
  if (!HasArtistlessAlbums(catalogue)) return;
  // The albums the category's tracks without artist are filed in (their
  // identifiers in the literal form, which keeps values of every kind
  // apart)...
  std::set<std::string> held;
  Recordset& tracks = catalogue.rsTrackSorted();
  const Criterion loose = Criterion("CategoryID", categoryId).And("ArtistID", -1);
  for (bool found = tracks.FindFirst(loose); found; found = tracks.FindNext(loose)) {
    const Value& album = Identifier(tracks.Field("AlbumID"));
    // A track with AlbumID -1 sits directly in the category, not in any album, so it adds nothing
    // here.
    if (album != Value(-1)) held.insert(Literal(album));
  }
  // A category with no artistless tracks in an album shows none of these folders.
  if (held.empty()) return;
  // ...in title order.
  std::vector<FolderEntry> albums;
  Recordset& rs = catalogue.rsAlbumSorted();
  const Criterion noArtist("ArtistID", -1);
  // Walking rsAlbumSorted gives title order, and `held` only filters. The hits are gathered before
  // any visit, so a visitor that reads rsAlbumSorted cannot disturb this loop.
  for (bool found = rs.FindFirst(noArtist); found; found = rs.FindNext(noArtist)) {
    const Value& id = Identifier(rs.Field("AlbumID"));
    if (held.count(Literal(id))) {
      // The ref carries the category, so this folder stands for that category's tracks in the
      // album only.
      albums.push_back({{FolderKind::kAlbum, id, categoryId}, -1, rs.Field("AlbumTitle").ToText()});
    }
  }
  for (const FolderEntry& album : albums) visit(album);
}

std::vector<std::string> OtherCategoriesOf(Catalogue& catalogue, const FolderRef& album) {
  std::vector<std::string> names;
  if (album.kind != FolderKind::kAlbum || !album.category) return names;
  // Category by category, each an indexed find: there are few categories
  // and many tracks.
  std::vector<FolderEntry> categories;
  // The categories are collected first, so the finds on rsTrack below never interleave with the
  // walk of rsCategorySorted. The names come out in category-name order.
  ForEachChildFolder(catalogue, FolderRef{}, [&categories](const FolderEntry& entry) { categories.push_back(entry); });
  Recordset& tracks = catalogue.rsTrack();
  for (const FolderEntry& category : categories) {
    // The category the album is already shown under is skipped.
    if (category.ref.id == *album.category) continue;
    if (tracks.FindFirst(Criterion("CategoryID", category.ref.id).And("ArtistID", -1).And("AlbumID", album.id))) {
      names.push_back(category.name);
    }
  }
  return names;
}

bool FolderExists(Catalogue& catalogue, const FolderRef& ref) {
  switch (ref.kind) {
    case FolderKind::kCategory:
      return catalogue.rsCategory().FindFirst({"CategoryID", ref.id});
    case FolderKind::kArtist:
      return catalogue.rsArtist().FindFirst({"ArtistID", ref.id});
    case FolderKind::kAlbum: {
      Recordset& albums = catalogue.rsAlbum();
      if (!albums.FindFirst({"AlbumID", ref.id})) return false;
      const bool artistless = albums.Field("ArtistID").ToInt() == -1;
      // A ref without a category counts only for an album with an artist. "AL 5" for an artistless
      // album 5 is false. "AL 5/C 2" is true only if some category-2 track has ArtistID -1 and
      // AlbumID 5.
      if (!ref.category) return !artistless;
      return artistless && catalogue.rsTrack().FindFirst(
                               Criterion("CategoryID", *ref.category).And("ArtistID", -1).And("AlbumID", ref.id));
    }
    case FolderKind::kNone:
      break;
  }
  return false;
}

void WalkFolderTree(Catalogue& catalogue, const std::function<void(const FolderEntry&, int depth)>& visit) {
  // Each level is read completely before descending, so that no snapshot is
  // asked for a child level while it is still walking its own.
  std::function<void(const FolderRef&, int)> walk = [&](const FolderRef& parent, int depth) {
    std::vector<FolderEntry> children;
    // The level is copied out before descending, as the comment above requires.
    ForEachChildFolder(catalogue, parent, [&](const FolderEntry& entry) { children.push_back(entry); });
    for (const FolderEntry& child : children) {
      visit(child, depth);
      // For example, a category is visited at depth 0, its artists at 1 and their albums at 2.
      walk(child.ref, depth + 1);
    }
  };
  walk(FolderRef{}, 0);
}

}  // namespace trackwise::catalogue
