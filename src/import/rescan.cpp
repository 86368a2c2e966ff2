/*
 * Rescans catalogue tracks in place. A Rescanner builds one paged SELECT over Track, filtered by
 * the folder's kind, and reads up to 256 rows at a time in rowid order. It reads each row's file
 * again and writes the four track fields only when they differ from the stored ones. Writes share
 * a transaction that opens at the first change and is committed once it is 500 ms old, checked
 * after each write, and again at the end. All counts and problem lists live in one RescanProgress
 * that each Report hands to the optional callback.
 */
#include "import/rescan.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "import/catalogue_import.h"
#include "import/extended_reader.h"

namespace trackwise::import {

using catalogue::FolderKind;
using catalogue::FolderRef;

namespace {

using catalogue::Value;

// Age of the open transaction at which the next write commits it.
constexpr auto kBatchTime = std::chrono::milliseconds(500);
// Also the LIMIT of each read: a page shorter than this is the last one.
constexpr int kRowsPerRead = 256;

// The four track values stay as Values, so the comparison can tell NULL, integer and text apart.
struct TrackRow {
  std::int64_t rowid = 0;
  std::string directory, name;
  Value title, number, bitrate, time;
};

// One run. Run prepares the statements that ReadRows and RescanRow reuse, so it must come first
// and be called once.
class Rescanner {
 public:
  Rescanner(catalogue::Catalogue& catalogue, const FolderRef& folder,
            const std::function<void(const RescanProgress&)>& progress)
      : catalogue_(catalogue), folder_(folder), onProgress_(progress) {}

  RescanProgress Run() {
    // Folder kinds other than these three get no filter, and every track is rescanned.
    const char* field = folder_.kind == FolderKind::kCategory ? "CategoryID"
                        : folder_.kind == FolderKind::kArtist ? "ArtistID"
                        : folder_.kind == FolderKind::kAlbum  ? "AlbumID"
                                                              : nullptr;
    // An album without an artist: its tracks in that one category.
    const bool scoped = folder_.kind == FolderKind::kAlbum && folder_.category;
    // The rows are read in row ID order, a few at a time, so that the
    // updates between the reads cannot move a row ahead of the walk.
    std::string select =
        "SELECT rowid, TrackDirectory, TrackName, TrackTitle, TrackNum, TrackBitrate, TrackTime FROM Track "
        "WHERE rowid >= ?";
    // IS compares as = does, and finds an identifier stored as NULL too.
    if (field) select += std::string(" AND ") + field + " IS ?";
    // Example: an album folder with category 7 reads "rowid >= ? AND AlbumID IS ? AND ArtistID =
    // -1 AND CategoryID IS ?", with the category as parameter 3.
    if (scoped) select += " AND ArtistID = -1 AND CategoryID IS ?";
    select += " ORDER BY rowid LIMIT " + std::to_string(kRowsPerRead);
    auto read = catalogue_.db().Prepare(select);
    auto update = catalogue_.db().Prepare(
        "UPDATE Track SET TrackNum = ?, TrackTitle = ?, TrackBitrate = ?, TrackTime = ? WHERE rowid = ?");
    // No transaction is open yet, so a failed prepare only reports and returns.
    if (!read.ok()) return Stopped(read.status());
    if (!update.ok()) return Stopped(update.status());
    read_ = std::move(read.value());
    update_ = std::move(update.value());

    // Starting at the smallest int64 takes in negative rowids too.
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    for (bool more = true; more && progress_.stopped.ok();) {
      std::vector<TrackRow> rows;
      if (Status status = ReadRows(from, field != nullptr, rows); !status.ok()) return Stopped(status);
      // Example: 256 rows ask for another page, and 255 end the walk. A total that is a multiple
      // of 256 costs one more read, which returns empty.
      more = rows.size() == static_cast<std::size_t>(kRowsPerRead);
      for (const TrackRow& row : rows) {
        // A stop from a failed begin, write or commit ends this page, and then the outer loop.
        if (!progress_.stopped.ok()) break;
        RescanRow(row);
      }
      if (!rows.empty()) {
        // Adding 1 to the largest rowid would overflow, and no row can follow it anyway.
        if (rows.back().rowid == std::numeric_limits<std::int64_t>::max()) break;
        from = rows.back().rowid + 1;
      }
    }
    // A failed final commit becomes the stop reason, and Commit takes its writes back out of
    // tracksUpdated.
    if (batch_) {
      if (Status committed = Commit(); !committed.ok()) progress_.stopped = committed;
    }
    // Gives the callback the final counts even when the last row returned without reporting.
    Report();
    return progress_;
  }

 private:
  Status ReadRows(std::int64_t from, bool filtered, std::vector<TrackRow>& rows) {
    // Resets the statement on every return, so the next page can bind it again.
    sqlite::ResetOnExit reset(read_);
    read_.BindInt(1, from);
    if (filtered) catalogue::BindValue(read_, 2, folder_.id);
    if (filtered && folder_.category) catalogue::BindValue(read_, 3, *folder_.category);
    int rc;
    while ((rc = read_.Step()) == SQLITE_ROW) {
      TrackRow row;
      row.rowid = read_.ColumnInt(0);
      row.directory = catalogue::ReadValue(read_, 1).ToText();
      row.name = catalogue::ReadValue(read_, 2).ToText();
      row.title = catalogue::ReadValue(read_, 3);
      row.number = catalogue::ReadValue(read_, 4);
      row.bitrate = catalogue::ReadValue(read_, 5);
      row.time = catalogue::ReadValue(read_, 6);
      rows.push_back(std::move(row));
    }
    // Any other step code, such as SQLITE_BUSY, ends the page and is returned as the catalogue's
    // error.
    return rc == SQLITE_DONE ? Status::Ok() : catalogue_.db().LastError(rc);
  }

  void RescanRow(const TrackRow& row) {
    ++progress_.tracksSeen;
    // Directory and name are joined with nothing in between.
    const std::string path = row.directory + row.name;
    const ExtendedInfo info = ReadExtendedInfo(path, TagFields::kForRow);
    // The row is left as it is; strerror gives the text for the open error.
    if (info.openError != 0 || !info.regularFile) {
      progress_.files.Add(path + ": " + (info.openError != 0 ? std::strerror(info.openError) : "not a file"));
      Report();
      return;
    }
    if (!info.refused.empty()) {
      progress_.files.Add(path + ": " + info.refused);
      Report();
      return;
    }
    const TrackFields fields = ExtendedTrackFields(row.name, info);
    // A missing bitrate matches only a NULL. Stored 128 with read 128 is the same; stored NULL
    // with read 128 is not.
    const bool sameBitrate = fields.bitrate ? row.bitrate.IsInt() && row.bitrate.ToInt() == *fields.bitrate
                                            : row.bitrate.IsNull();
    // Types count too: a title stored as NULL, or a number stored as text, is rewritten even when
    // its value is equal.
    if (sameBitrate && row.title.IsText() && row.title.AsBytes() == fields.title && row.number.IsInt() &&
        row.number.ToInt() == fields.number && row.time.IsText() && row.time.AsBytes() == fields.time) {
      ++progress_.tracksUnchanged;
      Report();
      return;
    }
    // The group opens at the first changed row, so a run that changes nothing writes nothing. Its
    // age is measured from here.
    if (!batch_) {
      batch_ = std::make_unique<sqlite::Transaction>(catalogue_.db());
      batchStart_ = std::chrono::steady_clock::now();
      // Returns without a report; the loop then sees the stop and Run reports.
      if (!batch_->begun().ok()) {
        progress_.stopped = batch_->begun();
        batch_.reset();
        return;
      }
    }
    {
      sqlite::ResetOnExit reset(update_);
      // Fills parameters 1 to 4 in the order of the SET columns; the rowid is parameter 5.
      BindTrackFields(update_, 1, fields);
      update_.BindInt(5, row.rowid);
      const int rc = update_.Step();
      if (rc == SQLITE_DONE) {
        ++progress_.tracksUpdated;
        // Counts the open group's writes, so a failed commit can subtract them.
        ++batchUpdated_;
      } else {
        const Status failed = catalogue_.db().LastError(rc);
        // A failure that means the catalogue cannot be written stops the run. Any other failure is
        // listed against this track, and the walk goes on.
        if (CannotWriteCatalogue(failed)) {
          Stop(failed);
          return;
        }
        progress_.tracks.Add(path + ": " + failed.message());
      }
    }
    // Example: a group opened at 0 ms and a write at 510 ms commit here. The next changed row
    // opens a new group.
    if (std::chrono::steady_clock::now() - batchStart_ >= kBatchTime) {
      if (Status committed = Commit(); !committed.ok()) progress_.stopped = committed;
    }
    Report();
  }

  // Needs an open group. It always drops the group, and on failure its writes leave tracksUpdated.
  Status Commit() {
    Status status = batch_->Commit();
    if (!status.ok()) progress_.tracksUpdated -= batchUpdated_;
    batch_.reset();
    batchUpdated_ = 0;
    return status;
  }

  // Keeps what the open group holds when it can still be committed.
  void Stop(const Status& why) {
    progress_.stopped = why;
    // Commit's own result is ignored here: the stop reason stays `why`.
    if (batch_) Commit();
  }

  RescanProgress Stopped(const Status& why) {
    Stop(why);
    Report();
    return progress_;
  }

  void Report() {
    if (onProgress_) onProgress_(progress_);
  }

  catalogue::Catalogue& catalogue_;
  FolderRef folder_;
  // A reference to Rescan's parameter, which outlives this temporary Rescanner.
  const std::function<void(const RescanProgress&)>& onProgress_;
  RescanProgress progress_;
  sqlite::Statement read_, update_;
  // Null while no group is open.
  std::unique_ptr<sqlite::Transaction> batch_;
  std::chrono::steady_clock::time_point batchStart_;
  std::int64_t batchUpdated_ = 0;
};

}  // namespace

RescanProgress Rescan(catalogue::Catalogue& catalogue, const FolderRef& folder,
                      const std::function<void(const RescanProgress&)>& progress) {
  // Rows read again no longer hold what an undo would compare: the history
  // of deletes and renames ends here.
  catalogue.history().Clear();
  return Rescanner(catalogue, folder, progress).Run();
}

std::string RescanProblems(const RescanProgress& progress,
                           const std::function<std::string(std::string_view)>& shown) {
  if (progress.Complete()) return {};
  std::string text;
  if (!progress.stopped.ok()) {
    // tracksUpdated counts only committed writes, since Commit subtracts failed groups. For
    // example, 1 gives "1 track was updated."
    text = "The catalogue could not be read or written:\n" + progress.stopped.message() + "\nThe rescan stopped; " +
           std::to_string(progress.tracksUpdated) + (progress.tracksUpdated == 1 ? " track was" : " tracks were") +
           " updated.";
  }
  if (progress.files.count + progress.tracks.count > 0) {
    // The blank line separates the two parts only when a stop paragraph precedes the lists.
    text += std::string(text.empty() ? "" : "\n\n") + "Not rescanned:";
    AppendNotImported(text, "files missing or unreadable (their rows are kept)", progress.files, shown);
    AppendNotImported(text, "tracks could not be written", progress.tracks, shown);
  }
  return text;
}

}  // namespace trackwise::import
