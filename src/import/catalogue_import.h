// The catalogue writes of an import: a directory name becomes a category,
// artist or album (found, or added with the next identifier), and an MP3
// file becomes a track row unless its directory and name are catalogued.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <optional>
#include "catalogue/catalogue.h"
#include "catalogue/folder.h"

#include "import/extended_reader.h"
#include "import/mpeg_reader.h"

namespace trackwise::import {

// The window's part in an import: new folders appear in the folder tree at
// once, and a track that cannot be written is reported.
class ImportSink {
 public:
  virtual ~ImportSink() = default;
  // A new folder: a category (parent 0), an artist (parent CategoryID) or an
  // album (parent ArtistID).
  virtual void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                              const std::string& name) = 0;
  virtual void RepaintFolderTree() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

// An album title keeps at most this many characters; a category or artist
// name, a track title at most kNameChars.
inline constexpr std::size_t kAlbumTitleChars = 100;
inline constexpr std::size_t kNameChars = 255;
// The first `chars` characters of a name, cut at a character boundary.
std::string FirstCharacters(const std::string& name, std::size_t chars);

// Each returns the folder's identifier (whatever its value, negative ones
// included), or why it could neither be found nor written. Names are matched
// exactly as given, letter case aside. An album title longer than an album
// holds is stored and looked up by its first 100 characters.
Result<std::int64_t> FindOrCreateCategory(catalogue::Catalogue& catalogue, const std::string& name, ImportSink& sink);
Result<std::int64_t> FindOrCreateArtist(catalogue::Catalogue& catalogue, const std::string& name,
                                        std::int64_t categoryId, ImportSink& sink);
Result<std::int64_t> FindOrCreateAlbum(catalogue::Catalogue& catalogue, const std::string& title,
                                       std::int64_t artistId, ImportSink& sink);

// Whether a failed write means that the catalogue cannot be written at all
// (locked by another program past the wait, disk full, read-only, an I/O
// error), as opposed to one row being refused.
bool CannotWriteCatalogue(const Status& status);

enum class TrackResult { kAdded, kSkipped, kFailed };

// Adds the file `directory` + `fileName` (the directory ends with "/") as a
// track: title = the name without its last four characters, number 0,
// bitrate and play time from its MPEG header (0 and "0" without frame sync).
// A file already catalogued under that directory and name is skipped. A
// failed write is tried once more with the next identifier, then reported
// with "Unable to update database, please retry!".
TrackResult ImportTrackFile(catalogue::Catalogue& catalogue, const std::string& fileName,
                            const std::string& directory, std::int64_t categoryId, std::int64_t artistId,
                            std::int64_t albumId, ImportSink& sink);

// What a track row holds besides its place: title, number, bitrate (absent:
// empty) and play time.
struct TrackFields {
  std::string title;
  std::int64_t number = 0;
  std::optional<std::int64_t> bitrate;
  std::string time;
};
// The fields of the default reading: the title is the file name without its
// last four characters, number 0, bitrate and time from the frame header at
// the start (0 and "0" without frame sync).
TrackFields DefaultTrackFields(const std::string& fileName, const MpegAudioInfo& info);
// The fields of the extended reading: the title tag (cut to what the field
// holds; the file name rule without one), the track number tag, the
// average bitrate and the play time (0 and "0" when no frame was found).
TrackFields ExtendedTrackFields(const std::string& fileName, const ExtendedInfo& info);
// Binds TrackNum, TrackTitle, TrackBitrate and TrackTime, in that order,
// from parameter `first` on (no bitrate: an empty field).
void BindTrackFields(sqlite::Statement& stmt, int first, const TrackFields& fields);

// The track writes of a walk over whole directories, with statements
// prepared once: the names catalogued in one directory (one indexed range
// instead of a find per file), and the row of a file whose header was read
// already.
class TrackRows {
 public:
  explicit TrackRows(catalogue::Catalogue& catalogue) : catalogue_(catalogue) {}

  // The names of the files catalogued in `directory` (compared byte for
  // byte, as the file system does).
  Result<std::unordered_set<std::string>> CataloguedNames(const std::string& directory);

  // Adds the track row and returns its TrackID, or the failure of its last
  // try (a refused row is tried once more with the next identifier; a
  // catalogue that cannot be written is not). `nextId`, when given and
  // positive, is the identifier after the table's last one, known to the
  // caller (it holds the write lock and wrote the last row); it is updated
  // for the next call, or set to 0 when unknown.
  Result<std::int64_t> Add(const std::string& fileName, const std::string& directory, std::int64_t categoryId,
                           std::int64_t artistId, std::int64_t albumId, const TrackFields& fields,
                           std::int64_t* nextId = nullptr);

  // A row waiting to be added with others.
  struct NewRow {
    std::string directory;
    std::string fileName;
    std::int64_t categoryId;
    std::int64_t artistId;
    std::int64_t albumId;
    TrackFields fields;
  };
  // Rows written by one statement. SQLite keeps a statement journal of
  // every page a statement changes when the statement fires a trigger (the
  // search structures' do) or writes several rows, and calls a function (the
  // table's CHECK constraints call length()); one statement for many rows
  // journals each page once instead of once a row.
  static constexpr std::size_t kRowsPerStatement = 16;
  // Adds rows[first, first + kRowsPerStatement) with the identifiers
  // nextId, nextId + 1, ... (known to the caller as for Add) in one
  // statement. Returns how many were written before one was refused (all of
  // them, or fewer: the refused row and those after it are not written),
  // `nextId` following on; or the failure when the catalogue cannot be
  // written.
  Result<std::size_t> AddInOne(const std::vector<NewRow>& rows, std::size_t first, std::int64_t& nextId);

 private:
  Status Prepare(sqlite::Statement& stmt, const char* sql);
  Status Insert(std::int64_t id);

  catalogue::Catalogue& catalogue_;
  sqlite::Statement names_, insert_, insertMany_;
};

}  // namespace trackwise::import
