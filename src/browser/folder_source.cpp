/*
 * Enumerates the category, artist and album hierarchy from the catalogue's sorted recordsets.
 * ForEachChildFolder hands the visitor the direct children of one parent, in recordset order. The
 * parent's identifier (0 at the root) goes along with each child. WalkFolderTree uses it to visit
 * the whole tree depth first, starting from the root ref.
 */
#include "browser/folder_source.h"

#include <vector>

namespace trackwise::browser {

using catalogue::Criterion;
using catalogue::Recordset;

void ForEachChildFolder(catalogue::Catalogue& catalogue, const FolderRef& parent,
                        const std::function<void(const FolderEntry&)>& visit) {
  // A kNone ref stands for the root, whose children are the categories.
  switch (parent.kind) {
    case FolderKind::kNone: {
      Recordset& rs = catalogue.rsCategorySorted();
      for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        visit({{FolderKind::kCategory, rs.Field("CategoryID").ToInt()}, 0, rs.Field("CategoryName").ToText()});
      }
      break;
    }
    case FolderKind::kCategory: {
      Recordset& rs = catalogue.rsArtistSorted();
      const Criterion criterion("CategoryID", parent.id);
      // FindFirst and FindNext step only through rows matching the criterion; the loop ends when
      // FindNext finds no further match.
      for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
        visit({{FolderKind::kArtist, rs.Field("ArtistID").ToInt()}, parent.id, rs.Field("ArtistName").ToText()});
      }
      break;
    }
    case FolderKind::kArtist: {
      Recordset& rs = catalogue.rsAlbumSorted();
      const Criterion criterion("ArtistID", parent.id);
      for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
        visit({{FolderKind::kAlbum, rs.Field("AlbumID").ToInt()}, parent.id, rs.Field("AlbumTitle").ToText()});
      }
      break;
    }
    // Albums have no child folders, so nothing is visited.
    case FolderKind::kAlbum:
      break;
  }
}

void WalkFolderTree(catalogue::Catalogue& catalogue,
                    const std::function<void(const FolderEntry&, int depth)>& visit) {
  // Each level is read completely before descending, so that no snapshot is
  // asked for a child level while it is still walking its own.
  std::function<void(const FolderRef&, int)> walk = [&](const FolderRef& parent, int depth) {
    std::vector<FolderEntry> children;
    ForEachChildFolder(catalogue, parent, [&](const FolderEntry& entry) { children.push_back(entry); });
    for (const FolderEntry& child : children) {
      visit(child, depth);
      // Depth counts from the root: categories are 0, artists 1 and albums 2.
      walk(child.ref, depth + 1);
    }
  };
  walk(FolderRef{}, 0);
}

}  // namespace trackwise::browser
