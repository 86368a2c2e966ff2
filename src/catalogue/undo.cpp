#include "catalogue/undo.h"

#include <algorithm>

#include "catalogue/catalogue.h"

namespace trackwise::catalogue {

namespace {

Status Refused() { return Status::Error(Status::Code::kInvalid, kUndoRefused); }

Recordset& TableRecordset(Catalogue& catalogue, Table table) {
  switch (table) {
    case Table::kCategory: return catalogue.rsCategory();
    case Table::kArtist: return catalogue.rsArtist();
    case Table::kAlbum: return catalogue.rsAlbum();
    case Table::kTrack: break;
  }
  return catalogue.rsTrack();
}

// Whether what `row` stands for is catalogued again since it was deleted: a
// track with its directory and file name, a folder of its name in its
// parent (as an import finds folders). Putting it back would make it twice.
// The rows this undo puts back (`ours`, with their row IDs last) do not
// count: a catalogue may hold the same name twice.
Result<bool> CataloguedAgain(Catalogue& catalogue, Table table, const Row& row, const std::vector<Row>& ours) {
  const TableDef& def = Definition(table);
  auto field = [&](std::string_view name) { return row[def.FieldIndex(name)]; };
  std::optional<Criterion> same;
  switch (table) {
    case Table::kTrack:
      same = Criterion("TrackDirectory", field("TrackDirectory")).And("TrackName", field("TrackName"));
      break;
    case Table::kAlbum: same = Criterion("ArtistID", field("ArtistID")).And("AlbumTitle", field("AlbumTitle")); break;
    case Table::kArtist:
      same = Criterion("CategoryID", field("CategoryID")).And("ArtistName", field("ArtistName"));
      break;
    case Table::kCategory: same = Criterion("CategoryName", field("CategoryName")); break;
  }
  // A row without a name or path (another program's) is nothing to match.
  for (const auto& term : same->terms()) {
    if (term.value.IsNull()) return false;
  }
  Recordset& existing = TableRecordset(catalogue, table);
  const std::size_t rowid = def.fields.size();
  for (bool found = existing.FindFirst(*same); found; found = existing.FindNext(*same)) {
    const std::int64_t id = existing.Bookmark();
    if (std::none_of(ours.begin(), ours.end(), [&](const Row& own) { return own[rowid].ToInt() == id; })) return true;
  }
  if (!existing.LastError().ok()) return existing.LastError();
  return false;
}

// Puts the rows back, with their row IDs; refused when a row ID or an
// identifier is taken by a row added since, or when what a row stands for
// is catalogued again.
Status PutBack(Catalogue& catalogue, const Change::Rows& rows) {
  const TableDef& def = Definition(rows.table);
  const std::string table(def.name);
  std::string names, params;
  for (const FieldDef& field : def.fields) {
    names += std::string(field.name) + ", ";
    params += "?, ";
  }
  auto taken = catalogue.db().Prepare("SELECT 1 FROM " + table + " WHERE rowid = ?");
  auto insert = catalogue.db().Prepare("INSERT OR FAIL INTO " + table + " (" + names + "rowid) VALUES (" + params + "?)");
  if (!taken.ok()) return taken.status();
  if (!insert.ok()) return insert.status();
  const int idIndex = def.FieldIndex(def.idField);
  const int fields = static_cast<int>(def.fields.size());
  for (const Row& row : rows.rows) {
    {
      sqlite::ResetOnExit reset(*taken);
      taken->BindInt(1, row[fields].ToInt());
      const int rc = taken->Step();
      if (rc == SQLITE_ROW) return Refused();
      if (rc != SQLITE_DONE) return catalogue.db().LastError(rc);
    }
    Recordset& existing = TableRecordset(catalogue, rows.table);
    if (existing.FindFirst({std::string(def.idField), row[idIndex]})) return Refused();
    if (!existing.LastError().ok()) return existing.LastError();
    const Result<bool> again = CataloguedAgain(catalogue, rows.table, row, rows.rows);
    if (!again.ok()) return again.status();
    if (*again) return Status::Error(Status::Code::kInvalid, kUndoDuplicate);
    sqlite::ResetOnExit reset(*insert);
    for (int i = 0; i <= fields; ++i) BindValue(*insert, i + 1, row[i]);
    if (const int rc = insert->Step(); rc != SQLITE_DONE) return catalogue.db().LastError(rc);
  }
  return Status::Ok();
}

// `column IS ?` compared byte for byte, whatever the column's collation.
std::string ExactlyIs(std::string_view column) {
  return std::string(column) + " IS (? COLLATE BINARY)";
}

// Deletes the rows as they were put back; refused when one is gone or not
// exactly as it was.
Status DeleteAgain(Catalogue& catalogue, const Change::Rows& rows) {
  const TableDef& def = Definition(rows.table);
  std::string sql = "DELETE FROM " + std::string(def.name) + " WHERE rowid = ?";
  for (const FieldDef& field : def.fields) sql += " AND " + ExactlyIs(field.name);
  auto remove = catalogue.db().Prepare(sql);
  if (!remove.ok()) return remove.status();
  const int fields = static_cast<int>(def.fields.size());
  // What is filed in a folder goes before the folder.
  for (auto row = rows.rows.rbegin(); row != rows.rows.rend(); ++row) {
    sqlite::ResetOnExit reset(*remove);
    BindValue(*remove, 1, (*row)[fields]);
    for (int i = 0; i < fields; ++i) BindValue(*remove, i + 2, (*row)[i]);
    if (const int rc = remove->Step(); rc != SQLITE_DONE) return catalogue.db().LastError(rc);
    if (sqlite3_changes64(catalogue.db().get()) != 1) return Status::Error(Status::Code::kInvalid, kRedoRefused);
  }
  return Status::Ok();
}

void RequeryAll(Catalogue& catalogue) {
  for (Recordset* sorted : {&catalogue.rsCategorySorted(), &catalogue.rsArtistSorted(), &catalogue.rsAlbumSorted(),
                            &catalogue.rsTrackSorted()}) {
    sorted->Requery();
  }
}

}  // namespace

Status UndoChange(Catalogue& catalogue, const Change& change) {
  {
    sqlite::Transaction transaction(catalogue.db());
    if (!transaction.begun().ok()) return transaction.begun();
    for (const Change::Rows& rows : change.deleted) {
      if (Status status = PutBack(catalogue, rows); !status.ok()) return status;
    }
    if (const auto& renamed = change.renamed) {
      // Only the row as the rename left it: named so still.
      const std::string table(Definition(renamed->table).name);
      auto update = catalogue.db().Prepare("UPDATE OR FAIL " + table + " SET " + renamed->field + " = ? WHERE rowid = ? AND " +
                                           renamed->field + " IS ?");
      if (!update.ok()) return update.status();
      BindValue(*update, 1, renamed->before);
      update->BindInt(2, renamed->rowid);
      BindValue(*update, 3, renamed->after);
      if (const int rc = update->Step(); rc != SQLITE_DONE) return catalogue.db().LastError(rc);
      if (sqlite3_changes64(catalogue.db().get()) != 1) return Refused();
    }
    if (Status committed = transaction.Commit(); !committed.ok()) return committed;
  }
  RequeryAll(catalogue);
  return Status::Ok();
}

Status RedoChange(Catalogue& catalogue, const Change& change) {
  {
    sqlite::Transaction transaction(catalogue.db());
    if (!transaction.begun().ok()) return transaction.begun();
    for (auto rows = change.deleted.rbegin(); rows != change.deleted.rend(); ++rows) {
      if (Status status = DeleteAgain(catalogue, *rows); !status.ok()) return status;
    }
    if (const auto& renamed = change.renamed) {
      const std::string table(Definition(renamed->table).name);
      auto update = catalogue.db().Prepare("UPDATE OR FAIL " + table + " SET " + renamed->field +
                                           " = ? WHERE rowid = ? AND " + ExactlyIs(renamed->field));
      if (!update.ok()) return update.status();
      BindValue(*update, 1, renamed->after);
      update->BindInt(2, renamed->rowid);
      BindValue(*update, 3, renamed->before);
      if (const int rc = update->Step(); rc != SQLITE_DONE) return catalogue.db().LastError(rc);
      if (sqlite3_changes64(catalogue.db().get()) != 1) return Status::Error(Status::Code::kInvalid, kRedoRefused);
    }
    if (Status committed = transaction.Commit(); !committed.ok()) return committed;
  }
  RequeryAll(catalogue);
  return Status::Ok();
}

void ChangeHistory::Remember(Change change) {
  undo_.push_back(std::move(change));
  if (undo_.size() > kSteps) undo_.pop_front();
  redo_.clear();
  Changed();
}

void ChangeHistory::Undone(bool done) {
  if (undo_.empty()) return;
  if (done) redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  Changed();
}

void ChangeHistory::Redone(bool done) {
  if (redo_.empty()) return;
  if (done) undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  Changed();
}

void ChangeHistory::Clear() {
  undo_.clear();
  redo_.clear();
  Changed();
}

}  // namespace trackwise::catalogue
