// An open catalogue file with the eight recordsets through which the program
// reads and changes it: four updatable table recordsets and four read-only
// snapshots in display order.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/recordset.h"
#include "catalogue/undo.h"
#include "common/status.h"
#include "platform/in_use_lock.h"
#include "platform/sqlite.h"

namespace trackwise::catalogue {

// Whether the path can name a catalogue: a regular file (links followed), or
// nothing at all, which opening reports in its own words. A directory, FIFO
// or device is "not a Trackwise catalogue" at once, without opening it.
Status CheckCatalogueFile(const std::string& path);
// Checks, without writing, that an open database is a catalogue this
// program can read: a known version holding the four tables with all their
// fields. A lock of another program is said as such, not as a bad file.
Status CheckLayout(const std::string& path, const sqlite::Database& db);

class Catalogue {
 public:
  // Opens an existing catalogue shared for reading and writing, with all
  // eight recordsets, and marks it as in use until it is closed. Fails,
  // without writing to the file, when the file is missing, read-only,
  // locked, being compacted, not a database or lacks a table or field.
  static Result<std::unique_ptr<Catalogue>> Open(const std::string& path);
  // The same for reading only: a read-only file is fine, nothing is written.
  static Result<std::unique_ptr<Catalogue>> OpenForReading(const std::string& path);

  // Lays out a new, empty catalogue. Refuses a path that already exists.
  // `fill`, when given, writes its first rows in the same transaction: the
  // file appears under `path` only with all of them.
  static Status Create(const std::string& path, const std::function<Status(const sqlite::Database&)>& fill = {});

  const std::string& path() const { return path_; }

  // The first read that failed since the catalogue opened (or since
  // ClearReadError): a damaged file stops a walk early, and this says so.
  const Status& ReadError() const { return *readErrors_; }
  void ClearReadError() { *readErrors_ = Status::Ok(); }
  void RestoreReadError(Status status) { *readErrors_ = std::move(status); }
  // A read error that another program's lock caused: reported, then
  // forgotten, since the next read may well succeed.
  void ForgetReadError() {
    ClearReadError();
    readErrorReported_ = false;
  }
  // The read error once, for the one message a window shows; nothing after
  // that, or when all reads went well.
  std::optional<Status> TakeUnreportedReadError() {
    if (readErrors_->ok() || readErrorReported_) return std::nullopt;
    readErrorReported_ = true;
    return *readErrors_;
  }
  const sqlite::Database& db() const { return db_; }

  // The deletes and renames made through the program while this catalogue
  // is open (see catalogue/undo.h).
  void RememberChange(Change change) { history_.Remember(std::move(change)); }
  ChangeHistory& history() { return history_; }

  Recordset& rsAlbum() { return *rsAlbum_; }
  Recordset& rsArtist() { return *rsArtist_; }
  Recordset& rsCategory() { return *rsCategory_; }
  Recordset& rsTrack() { return *rsTrack_; }
  Recordset& rsAlbumSorted() { return *rsAlbumSorted_; }
  Recordset& rsArtistSorted() { return *rsArtistSorted_; }
  Recordset& rsCategorySorted() { return *rsCategorySorted_; }
  Recordset& rsTrackSorted() { return *rsTrackSorted_; }
  Recordset& Sorted(Table table);
  // Runs the sorted snapshots of `tables` again (all four when none is
  // named), so that the program's own writes reach the views; the first
  // failure is returned.
  Status RequerySorted(std::initializer_list<Table> tables = {});

 private:
  static Result<std::unique_ptr<Catalogue>> Open(const std::string& path, bool readOnly);
  Catalogue(std::string path, platform::InUseLock inUse, sqlite::Database db)
      : path_(std::move(path)), inUse_(std::move(inUse)), db_(std::move(db)) {}

  std::string path_;
  std::shared_ptr<Status> readErrors_ = std::make_shared<Status>();
  bool readErrorReported_ = false;
  ChangeHistory history_;
  platform::InUseLock inUse_;  // released after the connection is closed
  sqlite::Database db_;        // declared before the recordsets: closed after them
  std::unique_ptr<Recordset> rsAlbum_, rsArtist_, rsCategory_, rsTrack_;
  std::unique_ptr<Recordset> rsAlbumSorted_, rsArtistSorted_, rsCategorySorted_, rsTrackSorted_;
};

// A failed read as a user reads it: "the catalogue is locked by another
// program (...)" when another program's lock outlasted the wait, else "the
// catalogue is damaged: ...".
std::string DescribeReadFailure(const Status& failure);

}  // namespace trackwise::catalogue
