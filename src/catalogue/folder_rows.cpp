/*
 * Gives new folder rows their identifiers and writes them. NextId takes the largest identifier in
 * the table plus one. AddFolderRow fills a new row's identifier, then its parent, then its name,
 * and stores it with Update. It cancels the pending row on the first failure.
 */
#include "catalogue/folder_rows.h"

namespace trackwise::catalogue {

Status NoIdentifierLeft(const Recordset& table) {
  return Status::Error(Status::Code::kConstraint, "The table " + std::string(table.def().name) +
                                                      " has no identifier left: the largest one is " +
                                                      std::to_string(kMaxId) + ".");
}

Result<std::int64_t> NextId(Recordset& table) {
  const auto largest = table.Largest(table.def().idField);
  if (!largest.ok()) return largest.status();
  // An empty table has no largest value (NULL), so numbering starts at 1.
  if (largest.value().IsNull()) return std::int64_t{1};
  const std::int64_t last = largest.value().ToInt();
  // A largest identifier of 41 gives 42, while 2147483647 or more fails. Gaps below the largest
  // are never reused.
  if (last >= kMaxId) return NoIdentifierLeft(table);
  return last + 1;
}

Result<std::int64_t> AddFolderRow(Catalogue& catalogue, Table table, const std::string& name, std::int64_t parentId) {
  struct Fields {
    Recordset* rs;
    const char* nameField;
    const char* parentField;  // nullptr for a category
  };
  // A table other than category or artist is treated as the album table.
  const Fields fields = table == Table::kCategory ? Fields{&catalogue.rsCategory(), "CategoryName", nullptr}
                        : table == Table::kArtist ? Fields{&catalogue.rsArtist(), "ArtistName", "CategoryID"}
                                                  : Fields{&catalogue.rsAlbum(), "AlbumTitle", "ArtistID"};
  Recordset& rs = *fields.rs;
  const auto id = NextId(rs);
  if (!id.ok()) return id.status();
  Status status = rs.AddNew();
  if (status.ok()) status = rs.SetField(rs.def().idField, id.value());
  if (status.ok() && fields.parentField) status = rs.SetField(fields.parentField, parentId);
  if (status.ok()) status = rs.SetField(fields.nameField, name);
  if (status.ok()) status = rs.Update();
  if (!status.ok()) {
    // The cancel keeps a half-filled new row from staying pending on the recordset.
    rs.CancelUpdate();
    return status;
  }
  return id.value();
}

}  // namespace trackwise::catalogue
