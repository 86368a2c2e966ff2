#include "import/catalogue_import.h"

#include "catalogue/folder_rows.h"
#include "common/text.h"
#include "import/mpeg_reader.h"

namespace trackwise::import {

using catalogue::Criterion;
using catalogue::Recordset;

namespace {

struct FolderTable {
  catalogue::Table table;
  const char* idField;
  const char* nameField;
  const char* parentField;  // nullptr for a category
  int treeKind;
};

Result<std::int64_t> FindOrCreate(catalogue::Catalogue& catalogue, Recordset& table, const FolderTable& def,
                                  const std::string& name, std::int64_t parentId, ImportSink& sink) {
  Criterion criterion(def.nameField, name);
  if (def.parentField) criterion.And(def.parentField, parentId);
  if (table.FindFirst(criterion)) return table.Field(def.idField).ToInt();
  if (!table.LastError().ok()) return table.LastError();

  const auto added = catalogue::AddFolderRow(catalogue, def.table, name, parentId);
  if (!added.ok()) return added;
  // The row holds exactly what was written: its values go to the tree.
  sink.InsertTreeItem(def.treeKind, added.value(), def.parentField ? parentId : 0, name);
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
  return FindOrCreate(catalogue, catalogue.rsCategory(),
                      {catalogue::Table::kCategory, "CategoryID", "CategoryName", nullptr, 0}, name, 0, sink);
}

Result<std::int64_t> FindOrCreateArtist(catalogue::Catalogue& catalogue, const std::string& name,
                                        std::int64_t categoryId, ImportSink& sink) {
  return FindOrCreate(catalogue, catalogue.rsArtist(),
                      {catalogue::Table::kArtist, "ArtistID", "ArtistName", "CategoryID", 1}, name, categoryId, sink);
}

Result<std::int64_t> FindOrCreateAlbum(catalogue::Catalogue& catalogue, const std::string& title,
                                       std::int64_t artistId, ImportSink& sink) {
  return FindOrCreate(catalogue, catalogue.rsAlbum(), {catalogue::Table::kAlbum, "AlbumID", "AlbumTitle", "ArtistID", 2},
                      FirstCharacters(title, kAlbumTitleChars), artistId, sink);
}

std::unordered_set<std::string> CataloguedNames(catalogue::Catalogue& catalogue, const std::string& directory) {
  std::unordered_set<std::string> names;
  Recordset& tracks = catalogue.rsTrack();
  const Criterion criterion("TrackDirectory", directory);
  for (bool found = tracks.FindFirst(criterion); found; found = tracks.FindNext(criterion)) {
    names.insert(tracks.Field("TrackName").ToText());
  }
  return names;
}

Result<std::int64_t> AddTrackRow(catalogue::Catalogue& catalogue, const std::string& fileName,
                                 const std::string& directory, std::int64_t categoryId, std::int64_t artistId,
                                 std::int64_t albumId, const MpegAudioInfo& info, std::int64_t* nextId) {
  Recordset& tracks = catalogue.rsTrack();
  std::int64_t id = nextId && *nextId > 0 ? *nextId : 0;
  if (id == 0) {
    const auto next = catalogue::NextId(tracks);
    if (!next.ok()) {
      if (nextId) *nextId = 0;
      return next.status();
    }
    id = next.value();
  }
  if (nextId) *nextId = 0;
  if (id > catalogue::kMaxId) return catalogue::NoIdentifierLeft(tracks);
  tracks.AddNew();
  tracks.SetField("TrackID", id);
  tracks.SetField("CategoryID", categoryId);
  tracks.SetField("ArtistID", artistId);
  tracks.SetField("AlbumID", albumId);
  tracks.SetField("TrackDirectory", directory);
  tracks.SetField("TrackName", fileName);
  tracks.SetField("TrackNum", 0);
  // The title is the name without its last four characters (the extension);
  // a name of four characters or fewer leaves none.
  const std::size_t chars = Utf8Length(fileName);
  tracks.SetField("TrackTitle", chars > 4 ? FirstCharacters(fileName, chars - 4) : std::string());
  if (info.valid) {
    tracks.SetField("TrackBitrate", info.bitrateKbps ? catalogue::Value(*info.bitrateKbps) : catalogue::Value());
    tracks.SetField("TrackTime", FormatPlayTime(info.playSeconds));
  } else {
    tracks.SetField("TrackBitrate", 0);
    tracks.SetField("TrackTime", "0");
  }
  Status written = tracks.Update();
  // A refused row is tried once more with the next identifier; a catalogue
  // that cannot be written is not tried again.
  if (!written.ok() && !CannotWriteCatalogue(written) && id < catalogue::kMaxId) {
    tracks.SetField("TrackID", ++id);
    written = tracks.Update();
  }
  if (!written.ok()) {
    tracks.CancelUpdate();
    return written;
  }
  if (nextId) *nextId = id + 1;
  return id;
}

TrackResult ImportTrackFile(catalogue::Catalogue& catalogue, const std::string& fileName,
                            const std::string& directory, std::int64_t categoryId, std::int64_t artistId,
                            std::int64_t albumId, ImportSink& sink) {
  if (catalogue.rsTrack().FindFirst(Criterion("TrackName", fileName).And("TrackDirectory", directory))) {
    return TrackResult::kSkipped;
  }
  const auto added =
      AddTrackRow(catalogue, fileName, directory, categoryId, artistId, albumId, ReadMpegAudioInfo(directory + fileName));
  if (added.ok()) return TrackResult::kAdded;
  sink.ShowMessage("Unable to update database, please retry!");
  return TrackResult::kFailed;
}

}  // namespace trackwise::import
