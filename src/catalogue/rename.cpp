/*
 * Checks and applies renames of a category, artist, album or track. The two check functions return
 * a message for a name that is refused, and RenameFolder and RenameTrack turn that message into a
 * kInvalid error before touching the catalogue. EditField finds the row by its identifier, edits
 * the one field through the table's recordset and cancels the edit on any failure. On success it
 * hands the old and new value to the catalogue as a Change, and only then is that table's sorted
 * snapshot re-queried.
 */
#include "catalogue/rename.h"

#include "common/text.h"

namespace trackwise::catalogue {

namespace {

// Limits count UTF-8 characters, not bytes: album titles hold 100, other folder names and track
// titles 255.
constexpr std::size_t kNameLimit = 255;
constexpr std::size_t kAlbumTitleLimit = 100;

constexpr const char* kFolderGone = "This folder no longer exists in the catalogue; the view is read again.";
constexpr const char* kTrackGone = "This track no longer exists in the catalogue; the view is read again.";

Status Refused(const std::string& why) {
  return Status::Error(Status::Code::kInvalid, why);
}

// Edits one field of the row found by `criterion`; kNotFound when the row is
// gone (another program may have deleted it). The old value is kept in the
// catalogue, so that Undo can put it back.
Status EditField(Catalogue& catalogue, Recordset& table, Table kind, const Criterion& criterion, const char* field,
                 const std::string& value, const char* gone) {
  if (!table.FindFirst(criterion)) {
    // A failed search with no recorded error means the row is gone (kNotFound with the message);
    // otherwise the search's own error is passed on.
    return table.LastError().ok() ? Status::Error(Status::Code::kNotFound, gone) : table.LastError();
  }
  // Taken before Edit, while the found row is current, so the old value is the one stored; undo
  // uses the bookmark as the row ID.
  Change::Renamed renamed{kind, table.Bookmark(), field, table.Field(field), value};
  Status status = table.Edit();
  if (status.ok()) status = table.SetField(field, value);
  if (status.ok()) status = table.Update();
  // Leaves the recordset out of edit mode whichever of the three steps failed.
  if (!status.ok()) table.CancelUpdate();
  // A row deleted between the search and the update gets the same message as one that was never
  // found.
  if (status.code() == Status::Code::kNotFound) return Status::Error(Status::Code::kNotFound, gone);
  if (status.ok()) {
    Change change;
    change.renamed = std::move(renamed);
    catalogue.RememberChange(std::move(change));
  }
  return status;
}

}  // namespace

std::optional<std::string> CheckFolderName(FolderKind kind, const std::string& name) {
  // Only folders must have a name; CheckTrackTitle lets an empty title through.
  if (name.empty()) return std::string("A folder needs a name; the old name stays.");
  const std::size_t limit = kind == FolderKind::kAlbum ? kAlbumTitleLimit : kNameLimit;
  // For example, a 101-character album title is refused, while a 101-character artist name passes.
  if (Utf8Length(name) > limit) {
    return (kind == FolderKind::kAlbum ? "An album title" : "A name") + std::string(" holds at most ") +
           std::to_string(limit) + " characters; the old name stays.";
  }
  return std::nullopt;
}

std::optional<std::string> CheckTrackTitle(const std::string& title) {
  if (Utf8Length(title) > kNameLimit) {
    return "A track title holds at most " + std::to_string(kNameLimit) + " characters; the old title stays.";
  }
  return std::nullopt;
}

Status RenameFolder(Catalogue& catalogue, const FolderRef& folder, const std::string& name) {
  if (auto why = CheckFolderName(folder.kind, name)) return Refused(*why);
  switch (folder.kind) {
    case FolderKind::kCategory: {
      Status status = EditField(catalogue, catalogue.rsCategory(), Table::kCategory, {"CategoryID", folder.id},
                                "CategoryName", name, kFolderGone);
      return status.ok() ? catalogue.RequerySorted({Table::kCategory}) : status;
    }
    case FolderKind::kArtist: {
      Status status = EditField(catalogue, catalogue.rsArtist(), Table::kArtist, {"ArtistID", folder.id}, "ArtistName",
                                name, kFolderGone);
      return status.ok() ? catalogue.RequerySorted({Table::kArtist}) : status;
    }
    case FolderKind::kAlbum: {
      Status status = EditField(catalogue, catalogue.rsAlbum(), Table::kAlbum, {"AlbumID", folder.id}, "AlbumTitle",
                                name, kFolderGone);
      return status.ok() ? catalogue.RequerySorted({Table::kAlbum}) : status;
    }
    // kNone has no row, so nothing is edited or re-queried and the result is Ok.
    case FolderKind::kNone:
      break;
  }
  return Status::Ok();
}

Status RenameTrack(Catalogue& catalogue, const Value& trackId, const std::string& title) {
  if (auto why = CheckTrackTitle(title)) return Refused(*why);
  Status status =
      EditField(catalogue, catalogue.rsTrack(), Table::kTrack, {"TrackID", trackId}, "TrackTitle", title, kTrackGone);
  return status.ok() ? catalogue.RequerySorted({Table::kTrack}) : status;
}

}  // namespace trackwise::catalogue
