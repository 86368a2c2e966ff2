/*
 * Deletes folders and tracks and adds folders. Each deletion runs inside one sqlite::Transaction
 * and keeps the rows it removes in a Change. That Change goes to catalogue.RememberChange only
 * after a successful commit, and then the sorted snapshots that could show those rows are
 * re-queried. DeleteKept is the common step: read the matching rows, record them, delete them.
 * InsertFolder checks the name and the parent, then leaves the row itself to AddFolderRow.
 */
#include "catalogue/folder_edit.h"

#include "catalogue/folder_rows.h"
#include "catalogue/rename.h"

namespace trackwise::catalogue {

namespace {

// DeleteAll's count of rows is dropped; only whether it succeeded matters here.
Status Deleted(const Result<std::int64_t>& result) {
  return result.ok() ? Status::Ok() : result.status();
}

// Deletes the rows that match, after keeping them in `change` to put back.
Status DeleteKept(Recordset& table, Table kind, const Criterion& criterion, Change& change) {
  // The rows are read before they are deleted. A criterion matching nothing adds no group to
  // `change`, so the number of groups counts only the steps that removed rows.
  auto rows = table.RowsMatching(criterion);
  if (!rows.ok()) return rows.status();
  if (!rows->empty()) change.deleted.push_back({kind, std::move(rows.value())});
  return Deleted(table.DeleteAll(criterion));
}

}  // namespace

Status DeleteFolder(Catalogue& catalogue, const FolderRef& folder) {
  if (folder.kind == FolderKind::kNone) return Status::Ok();
  // What goes is kept, folders first, so that Undo can put it back.
  Change change;
  sqlite::Transaction transaction(catalogue.db());
  // Each step below runs only while status is ok. The first failure skips every later step and the
  // Commit, so no Change is remembered and no snapshot is re-queried.
  Status status = transaction.begun();
  switch (folder.kind) {
    case FolderKind::kCategory: {
      const Criterion criterion("CategoryID", folder.id);
      if (status.ok()) status = DeleteKept(catalogue.rsCategory(), Table::kCategory, criterion, change);
      // The category's artists with their albums, artist by artist.
      std::vector<Value> artists;
      if (status.ok()) {
        Recordset& rs = catalogue.rsArtist();
        for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
          artists.push_back(rs.Field("ArtistID"));
        }
        status = rs.LastError();
      }
      if (status.ok()) status = DeleteKept(catalogue.rsArtist(), Table::kArtist, criterion, change);
      for (const Value& artistId : artists) {
        if (status.ok()) status = DeleteKept(catalogue.rsAlbum(), Table::kAlbum, {"ArtistID", artistId}, change);
      }
      // Tracks go by CategoryID alone. A track of this category is deleted whichever artist or
      // album it is filed under.
      if (status.ok()) status = DeleteKept(catalogue.rsTrack(), Table::kTrack, criterion, change);
      break;
    }
    case FolderKind::kArtist: {
      const Criterion criterion("ArtistID", folder.id);
      if (status.ok()) status = DeleteKept(catalogue.rsArtist(), Table::kArtist, criterion, change);
      if (status.ok()) status = DeleteKept(catalogue.rsAlbum(), Table::kAlbum, criterion, change);
      if (status.ok()) status = DeleteKept(catalogue.rsTrack(), Table::kTrack, criterion, change);
      break;
    }
    case FolderKind::kAlbum: {
      const Criterion criterion("AlbumID", folder.id);
      // The category is set only for an album without an artist shown as a folder of one category.
      if (folder.category) {
        // An album without an artist, as a folder of one category: that
        // category's tracks in it; the album's row only once no track
        // anywhere is filed in it any more.
        if (status.ok()) {
          status = DeleteKept(catalogue.rsTrack(), Table::kTrack,
                              Criterion("CategoryID", *folder.category).And("ArtistID", -1).And("AlbumID", folder.id),
                              change);
        }
        if (status.ok()) {
          // After this category's tracks are gone, any remaining track with this AlbumID keeps the
          // album row. For example, album 5 with tracks in categories 2 and 3 stays after deleting
          // "AL 5/C 2".
          const bool stillFiled = catalogue.rsTrack().FindFirst(criterion);
          status = catalogue.rsTrack().LastError();
          if (status.ok() && !stillFiled) status = DeleteKept(catalogue.rsAlbum(), Table::kAlbum, criterion, change);
        }
        // The album's row is put back before its tracks.
        if (change.deleted.size() == 2) std::swap(change.deleted[0], change.deleted[1]);
        break;
      }
      if (status.ok()) status = DeleteKept(catalogue.rsAlbum(), Table::kAlbum, criterion, change);
      if (status.ok()) status = DeleteKept(catalogue.rsTrack(), Table::kTrack, criterion, change);
      break;
    }
    case FolderKind::kNone:
      break;
  }
  if (status.ok()) status = transaction.Commit();
  if (!status.ok()) return status;
  catalogue.RememberChange(std::move(change));
  // Only a category deletion changes the category snapshot. An album deletion leaves artists
  // untouched, and albums and tracks are re-queried in every case.
  if (folder.kind == FolderKind::kCategory) catalogue.RequerySorted({Table::kCategory});
  if (folder.kind != FolderKind::kAlbum) catalogue.RequerySorted({Table::kArtist});
  catalogue.RequerySorted({Table::kAlbum, Table::kTrack});
  return Status::Ok();
}

Result<std::vector<bool>> DeleteTracks(Catalogue& catalogue, const std::vector<Value>& trackIds) {
  std::vector<bool> found;
  Change change;
  // One track group is created up front, so the Change always has exactly one group, even when no
  // ID is found.
  change.deleted.push_back({Table::kTrack, {}});
  {
    sqlite::Transaction transaction(catalogue.db());
    if (!transaction.begun().ok()) return transaction.begun();
    Recordset& tracks = catalogue.rsTrack();
    for (const Value& id : trackIds) {
      // FindFirst takes the first row with this ID. An ID listed twice deletes a second row with
      // that ID if one exists; otherwise it reports false.
      const bool there = tracks.FindFirst({"TrackID", id});
      if (!tracks.LastError().ok()) return tracks.LastError();
      if (there) {
        // The row is kept before Delete so the Change can restore it.
        change.deleted.back().rows.push_back(tracks.CurrentRow());
        if (Status status = tracks.Delete(); !status.ok()) return status;
      }
      found.push_back(there);
    }
    // Any early return above skips this Commit: nothing is remembered and rsTrackSorted is not
    // re-queried.
    if (Status status = transaction.Commit(); !status.ok()) return status;
  }
  catalogue.RememberChange(std::move(change));
  catalogue.RequerySorted({Table::kTrack});
  return found;
}

std::string NotAParent(FolderKind kind, const std::string& name, const Value& id) {
  // Any kind other than category or artist, including kNone, is worded as "album".
  const char* what = kind == FolderKind::kCategory ? "category" : kind == FolderKind::kArtist ? "artist" : "album";
  return std::string("Nothing can be filed under the ") + what + " '" + name + "': its identifier " + Literal(id) +
         " is not a whole number.";
}

std::optional<std::string> CheckNewFolderName(FolderKind kind, const std::string& name) {
  if (name.empty()) return std::string("Please name the new item.");
  if (const auto refused = CheckFolderName(kind, name)) {
    // The length rule of renaming, without its "the old name stays".
    return refused->substr(0, refused->find(';')) + ".";
  }
  return std::nullopt;
}

Result<std::int64_t> InsertFolder(Catalogue& catalogue, FolderKind kind, const std::string& name,
                                  std::int64_t parentId) {
  if (const auto refused = CheckNewFolderName(kind, name)) return Status::Error(Status::Code::kInvalid, *refused);
  // A category needs no parent, so `parentId` is not checked on this path.
  Table table = Table::kCategory;
  Recordset* sorted = &catalogue.rsCategorySorted();
  if (kind == FolderKind::kArtist) {
    // The parent is looked up in the unsorted table; any ID that finds no row is refused with
    // kNotFound.
    if (!catalogue.rsCategory().FindFirst({"CategoryID", parentId})) {
      return Status::Error(Status::Code::kNotFound, kNeedCategory);
    }
    table = Table::kArtist;
    sorted = &catalogue.rsArtistSorted();
  } else if (kind == FolderKind::kAlbum) {
    if (!catalogue.rsArtist().FindFirst({"ArtistID", parentId})) {
      return Status::Error(Status::Code::kNotFound, kNeedArtist);
    }
    table = Table::kAlbum;
    sorted = &catalogue.rsAlbumSorted();
  }
  auto added = AddFolderRow(catalogue, table, name, parentId);
  // Only the sorted snapshot of the new folder's kind is re-queried, and only when the row was
  // added.
  if (added.ok()) sorted->Requery();
  return added;
}

}  // namespace trackwise::catalogue
