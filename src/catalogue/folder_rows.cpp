#include "catalogue/folder_rows.h"

namespace trackwise::catalogue {

std::int64_t NextId(Recordset& table) {
  table.MoveLast();
  return table.IsEOF() ? 1 : table.Field(table.def().idField).ToInt() + 1;
}

Result<std::int64_t> AddFolderRow(Catalogue& catalogue, Table table, const std::string& name, std::int64_t parentId) {
  struct Fields {
    Recordset* rs;
    const char* nameField;
    const char* parentField;  // nullptr for a category
  };
  const Fields fields = table == Table::kCategory ? Fields{&catalogue.rsCategory(), "CategoryName", nullptr}
                        : table == Table::kArtist ? Fields{&catalogue.rsArtist(), "ArtistName", "CategoryID"}
                                                  : Fields{&catalogue.rsAlbum(), "AlbumTitle", "ArtistID"};
  Recordset& rs = *fields.rs;
  const std::int64_t id = NextId(rs);
  Status status = rs.AddNew();
  if (status.ok()) status = rs.SetField(rs.def().idField, id);
  if (status.ok() && fields.parentField) status = rs.SetField(fields.parentField, parentId);
  if (status.ok()) status = rs.SetField(fields.nameField, name);
  if (status.ok()) status = rs.Update();
  if (!status.ok()) {
    rs.CancelUpdate();
    return status;
  }
  return rs.LastModified();
}

}  // namespace trackwise::catalogue
