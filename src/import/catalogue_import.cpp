#include "import/catalogue_import.h"

#include "catalogue/folder_edit.h"
#include "catalogue/folder_rows.h"
#include "common/text.h"
#include "import/mpeg_reader.h"

namespace trackwise::import {

using catalogue::Criterion;
using catalogue::FolderKind;
using catalogue::Recordset;

namespace {

struct FolderTable {
  FolderKind kind;
  const char* idField;
  const char* nameField;
  const char* parentField;  // nullptr for a category
};

Result<std::int64_t> FindOrCreate(catalogue::Catalogue& catalogue, Recordset& table, const FolderTable& def,
                                  const std::string& name, std::int64_t parentId, ImportSink& sink) {
  Criterion criterion(def.nameField, name);
  if (def.parentField) criterion.And(def.parentField, parentId);
  if (table.FindFirst(criterion)) {
    // A folder of another tool's making may have any identifier; only a
    // whole number can be written into the rows filed under it.
    const catalogue::Value& id = table.Field(def.idField);
    if (const auto whole = catalogue::WholeNumber(id)) return *whole;
    return Status::Error(Status::Code::kInvalid, catalogue::NotAParent(def.kind, name, id));
  }
  if (!table.LastError().ok()) return table.LastError();

  const auto added = catalogue::AddFolderRow(catalogue, catalogue::TableOf(def.kind), name, parentId);
  if (!added.ok()) return added;
  // The row holds exactly what was written: its values go to the tree.
  sink.InsertTreeItem(def.kind, added.value(), def.parentField ? parentId : 0, name);
  if (!def.parentField) sink.RepaintFolderTree();
  return added;
}

}  // namespace

std::string FirstCharacters(const std::string& name, std::size_t chars) {
  return std::string(Utf8Prefix(name, chars));
}

bool CannotWriteCatalogue(const Status& status) {
  switch (status.code()) {
    case Status::Code::kBusy:
    case Status::Code::kIo:
    case Status::Code::kReadOnly: return true;
    default: return false;
  }
}

Result<std::int64_t> FindOrCreateCategory(catalogue::Catalogue& catalogue, const std::string& name,
                                          ImportSink& sink) {
  return FindOrCreate(catalogue, catalogue.rsCategory(), {FolderKind::kCategory, "CategoryID", "CategoryName", nullptr},
                      name, 0, sink);
}

Result<std::int64_t> FindOrCreateArtist(catalogue::Catalogue& catalogue, const std::string& name,
                                        std::int64_t categoryId, ImportSink& sink) {
  return FindOrCreate(catalogue, catalogue.rsArtist(), {FolderKind::kArtist, "ArtistID", "ArtistName", "CategoryID"},
                      name, categoryId, sink);
}

Result<std::int64_t> FindOrCreateAlbum(catalogue::Catalogue& catalogue, const std::string& title,
                                       std::int64_t artistId, ImportSink& sink) {
  return FindOrCreate(catalogue, catalogue.rsAlbum(), {FolderKind::kAlbum, "AlbumID", "AlbumTitle", "ArtistID"},
                      FirstCharacters(title, kAlbumTitleChars), artistId, sink);
}

TrackFields DefaultTrackFields(const std::string& fileName, const MpegAudioInfo& info) {
  TrackFields fields;
  // The title is the name without its last four characters (the extension);
  // a name of four characters or fewer leaves none.
  const std::size_t chars = Utf8Length(fileName);
  fields.title = chars > 4 ? FirstCharacters(fileName, chars - 4) : std::string();
  if (info.valid && info.bitrateKbps) fields.bitrate = *info.bitrateKbps;
  if (!info.valid) fields.bitrate = 0;
  // A file without frame sync gets the time "0".
  fields.time = info.valid ? FormatPlayTime(info.playSeconds) : std::string(1, '0');
  return fields;
}

TrackFields ExtendedTrackFields(const std::string& fileName, const ExtendedInfo& info) {
  TrackFields fields = DefaultTrackFields(fileName, MpegAudioInfo{});
  // A file of another format is named by its name without its extension,
  // however long that is.
  if (const auto format = AudioFormatOfName(fileName); format && *format != AudioFormat::kMpeg) {
    fields.title = FirstCharacters(fileName.substr(0, fileName.rfind('.')), kNameChars);
  }
  if (!info.title.empty()) fields.title = FirstCharacters(info.title, kNameChars);
  fields.number = info.track;
  if (info.audio) {
    fields.bitrate = info.bitrateKbps;
    fields.time = FormatPlayTime(info.playSeconds);
  }
  return fields;
}

void BindTrackFields(sqlite::Statement& stmt, int first, const TrackFields& fields) {
  stmt.BindInt(first, fields.number);
  stmt.BindText(first + 1, fields.title);
  if (fields.bitrate) {
    stmt.BindInt(first + 2, *fields.bitrate);
  } else {
    stmt.BindNull(first + 2);
  }
  stmt.BindText(first + 3, fields.time);
}

Status TrackRows::Prepare(sqlite::Statement& stmt, const char* sql) {
  if (stmt) return Status::Ok();
  auto prepared = catalogue_.db().Prepare(sql);
  if (!prepared.ok()) return prepared.status();
  stmt = std::move(prepared.value());
  return Status::Ok();
}

Result<std::unordered_set<std::string>> TrackRows::CataloguedNames(const std::string& directory) {
  // No order is asked for: the names come straight from the index.
  Status status = Prepare(names_, "SELECT TrackName FROM Track WHERE TrackDirectory COLLATE BINARY = ?");
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(names_);
  names_.BindText(1, directory);
  std::unordered_set<std::string> names;
  int rc;
  while ((rc = names_.Step()) == SQLITE_ROW) names.insert(catalogue::ReadValue(names_, 0).ToText());
  if (rc != SQLITE_DONE) return catalogue_.db().LastError(rc);
  return names;
}

Status TrackRows::Insert(std::int64_t id) {
  insert_.BindInt(1, id);
  const int rc = insert_.Step();
  const Status status = rc == SQLITE_DONE ? Status::Ok() : catalogue_.db().LastError(rc);
  sqlite3_reset(insert_.get());  // the other values stay bound for a second try
  return status;
}

Result<std::int64_t> TrackRows::Add(const std::string& fileName, const std::string& directory,
                                    std::int64_t categoryId, std::int64_t artistId, std::int64_t albumId,
                                    const TrackFields& fields, std::int64_t* nextId) {
  std::int64_t id = nextId && *nextId > 0 ? *nextId : 0;
  if (nextId) *nextId = 0;
  if (id == 0) {
    const auto next = catalogue::NextId(catalogue_.rsTrack());
    if (!next.ok()) return next.status();
    id = next.value();
  }
  if (id > catalogue::kMaxId) return catalogue::NoIdentifierLeft(catalogue_.rsTrack());
  // One row: a refused row changes nothing, so OR FAIL is the same as the
  // default here. (Where the search index's insert triggers are in place,
  // outside an import walk's groups, SQLite still keeps a statement journal
  // for every row: a statement that fires a trigger and calls a function, as
  // the table's CHECK constraints call length(), may have to undo what it
  // wrote.)
  Status status = Prepare(insert_,
                          "INSERT OR FAIL INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackDirectory, TrackName, "
                          "TrackNum, TrackTitle, TrackBitrate, TrackTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(insert_);
  insert_.BindInt(2, categoryId);
  insert_.BindInt(3, artistId);
  insert_.BindInt(4, albumId);
  insert_.BindText(5, directory);
  insert_.BindText(6, fileName);
  BindTrackFields(insert_, 7, fields);
  status = Insert(id);
  // A refused row is tried once more with the next identifier; a catalogue
  // that cannot be written is not tried again.
  if (!status.ok() && !CannotWriteCatalogue(status) && id < catalogue::kMaxId) status = Insert(++id);
  if (!status.ok()) return status;
  if (nextId) *nextId = id + 1;
  return id;
}

Result<std::size_t> TrackRows::AddInOne(const std::vector<NewRow>& rows, std::size_t first, std::int64_t& nextId) {
  static const std::string sql = [] {
    std::string text =
        "INSERT OR FAIL INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackDirectory, TrackName, TrackNum, "
        "TrackTitle, TrackBitrate, TrackTime) VALUES ";
    for (std::size_t i = 0; i < kRowsPerStatement; ++i) {
      text += i ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    }
    return text;
  }();
  if (Status status = Prepare(insertMany_, sql.c_str()); !status.ok()) return status;
  sqlite::ResetOnExit reset(insertMany_);
  for (std::size_t i = 0; i < kRowsPerStatement; ++i) {
    const NewRow& row = rows[first + i];
    const int p = static_cast<int>(i) * 10 + 1;
    insertMany_.BindInt(p, nextId + static_cast<std::int64_t>(i));
    insertMany_.BindInt(p + 1, row.categoryId);
    insertMany_.BindInt(p + 2, row.artistId);
    insertMany_.BindInt(p + 3, row.albumId);
    insertMany_.BindText(p + 4, row.directory);
    insertMany_.BindText(p + 5, row.fileName);
    BindTrackFields(insertMany_, p + 6, row.fields);
  }
  const int rc = insertMany_.Step();
  if (rc == SQLITE_DONE) {
    nextId += static_cast<std::int64_t>(kRowsPerStatement);
    return kRowsPerStatement;
  }
  const Status status = catalogue_.db().LastError(rc);
  if (CannotWriteCatalogue(status)) return status;
  // OR FAIL keeps the rows before the refused one, a trigger's RAISE(ABORT)
  // none: the rows written are counted (no row had these identifiers).
  auto count = catalogue_.db().Prepare("SELECT count(*) FROM Track WHERE TrackID >= ? AND TrackID < ?");
  if (!count.ok()) return count.status();
  count->BindInt(1, nextId);
  count->BindInt(2, nextId + static_cast<std::int64_t>(kRowsPerStatement));
  if (const int counted = count->Step(); counted != SQLITE_ROW) return catalogue_.db().LastError(counted);
  const auto written = static_cast<std::size_t>(count->ColumnInt(0));
  nextId += static_cast<std::int64_t>(written);
  return written;
}

TrackResult ImportTrackFile(catalogue::Catalogue& catalogue, const std::string& fileName,
                            const std::string& directory, std::int64_t categoryId, std::int64_t artistId,
                            std::int64_t albumId, ImportSink& sink) {
  if (catalogue.rsTrack().FindFirst(Criterion("TrackName", fileName).And("TrackDirectory", directory))) {
    return TrackResult::kSkipped;
  }
  const auto added = TrackRows(catalogue).Add(fileName, directory, categoryId, artistId, albumId,
                                              DefaultTrackFields(fileName, ReadMpegAudioInfo(directory + fileName)));
  if (added.ok()) return TrackResult::kAdded;
  sink.ShowMessage("Unable to update database, please retry!");
  return TrackResult::kFailed;
}

}  // namespace trackwise::import
