/*
 * Checks a path before it is opened: its file kind, and whether it is in the older Jet format.
 * After opening, it checks that the database holds every table and field. Open takes the in-use
 * lock, opens the database, refuses read-only files for writing, checks the layout, then opens the
 * eight recordsets, all sharing one read-error status. Create builds a new file under a temporary
 * name in one transaction and moves it into place only if no file took the name meanwhile. Sorted
 * and RequerySorted reach the display-order snapshots.
 */
#include "catalogue/catalogue.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/jet_catalogue.h"
#include "platform/file_replace.h"

namespace trackwise::catalogue {

namespace {

Status NotACatalogue(const std::string& path, const std::string& why) {
  return Status::Error(Status::Code::kInvalid, path + ": not a Trackwise catalogue (" + why + ")");
}

}  // namespace

Status CheckCatalogueFile(const std::string& path) {
  const auto kind = platform::KindOf(path);
  if (!kind.ok()) return kind.status();
  switch (kind.value()) {
    // A missing file passes here, so that opening can report it in its own words.
    case platform::FileKind::kMissing:
      return Status::Ok();
    case platform::FileKind::kRegular:
      // A Jet file is refused with a conversion hint before SQLite reads it.
      if (IsJetFile(path)) {
        return Status::Error(Status::Code::kInvalid,
                             path +
                                 ": this catalogue was made by the Windows version of Trackwise; convert it to a "
                                 "new catalogue (trackwise-cli convert, or File, Open in the window)");
      }
      return Status::Ok();
    case platform::FileKind::kDirectory: return NotACatalogue(path, "a directory");
    case platform::FileKind::kOther: return NotACatalogue(path, "not a regular file");
  }
  // Reached only for a kind outside the four listed.
  return Status::Ok();
}

Status CheckLayout(const std::string& path, const sqlite::Database& db) {
  // A busy database is reported as a lock. Any other failure becomes "not a Trackwise catalogue"
  // with SQLite's message.
  auto failed = [&path](const Status& status) {
    return status.code() == Status::Code::kBusy
               ? Status::Error(Status::Code::kBusy, path + ": the file is locked by another program")
               : NotACatalogue(path, status.message());
  };
  auto version = db.Prepare("PRAGMA user_version");
  if (!version.ok()) return failed(version.status());
  const int rc = version->Step();
  if (rc != SQLITE_ROW) return failed(db.LastError(rc));
  // Only a newer schema is refused. For example, with kSchemaVersion 3, a file at version 2 goes
  // on to the table probes.
  if (version->ColumnInt(0) > kSchemaVersion) {
    return Status::Error(Status::Code::kInvalid, path + ": made by a newer version of Trackwise");
  }
  version->Reset();
  for (Table table : kAllTables) {
    const TableDef& def = Definition(table);
    std::string columns;
    for (const FieldDef& field : def.fields) columns += (columns.empty() ? "" : ", ") + std::string(field.name);
    // Naming every field with LIMIT 0 makes a missing table or column fail at Prepare, without
    // reading any rows; for example "SELECT a, b FROM t LIMIT 0".
    auto probe = db.Prepare("SELECT " + columns + " FROM " + std::string(def.name) + " LIMIT 0");
    if (!probe.ok()) return failed(probe.status());
  }
  return Status::Ok();
}

Result<std::unique_ptr<Catalogue>> Catalogue::Open(const std::string& path) { return Open(path, false); }

Result<std::unique_ptr<Catalogue>> Catalogue::OpenForReading(const std::string& path) { return Open(path, true); }

Result<std::unique_ptr<Catalogue>> Catalogue::Open(const std::string& path, bool readOnly) {
  // The order is: file check, lock, database, read-only check, layout, recordsets. Nothing is
  // written before the layout has passed.
  if (Status file = CheckCatalogueFile(path); !file.ok()) return file;
  auto inUse = platform::InUseLock::Share(path);
  // Only a busy lock stops the open. Any other lock failure goes on without a lock, using a
  // default InUseLock.
  if (!inUse.ok() && inUse.status().code() == Status::Code::kBusy) return inUse.status();
  auto db = sqlite::Database::OpenExisting(path, readOnly);
  if (!db.ok()) return db.status();
  // A file marked read-only is refused even where the superuser could write it.
  struct stat info {};
  // Marked read-only means no write bit is set for owner, group or others.
  const bool markedReadOnly = ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
  // Opening for reading skips this, so read-only files open fine that way.
  if (!readOnly && (db->IsReadOnly() || markedReadOnly)) {
    return Status::Error(Status::Code::kReadOnly, path + ": the file is read-only");
  }
  Status status = CheckLayout(path, *db);
  if (!status.ok()) return status;

  // The catalogue is built before its recordsets, because they take its db_ and the shared
  // readErrors_. Every recordset then records into the one status that ReadError shows.
  std::unique_ptr<Catalogue> catalogue(
      new Catalogue(path, inUse.ok() ? std::move(inUse.value()) : platform::InUseLock(), std::move(db.value())));
  struct Slot {
    std::unique_ptr<Recordset>* rs;
    Table table;
    Recordset::Kind kind;
  };
  using K = Recordset::Kind;
  const Slot slots[] = {
      {&catalogue->rsAlbum_, Table::kAlbum, K::kTable},
      {&catalogue->rsArtist_, Table::kArtist, K::kTable},
      {&catalogue->rsCategory_, Table::kCategory, K::kTable},
      {&catalogue->rsTrack_, Table::kTrack, K::kTable},
      {&catalogue->rsAlbumSorted_, Table::kAlbum, K::kSnapshot},
      {&catalogue->rsArtistSorted_, Table::kArtist, K::kSnapshot},
      {&catalogue->rsCategorySorted_, Table::kCategory, K::kSnapshot},
      {&catalogue->rsTrackSorted_, Table::kTrack, K::kSnapshot},
  };
  for (const Slot& slot : slots) {
    auto rs = Recordset::Open(catalogue->db_, slot.table, slot.kind, catalogue->readErrors_);
    // On failure, the partly filled catalogue is destroyed with its unique_ptr, and its lock goes
    // with it.
    if (!rs.ok()) return Status::Error(rs.status().code(), path + ": " + rs.status().message());
    *slot.rs = std::move(rs.value());
  }
  return catalogue;
}

Status Catalogue::Create(const std::string& path, const std::function<Status(const sqlite::Database&)>& fill) {
  struct stat existing {};
  // lstat makes even a dangling symbolic link count as existing.
  if (::lstat(path.c_str(), &existing) == 0) {
    return Status::Error(Status::Code::kInvalid, path + ": file already exists");
  }
  // The catalogue is laid out under a hidden temporary name beside its
  // place and put there only when complete: a run that is killed leaves no
  // half-made file under the chosen name.
  const auto slash = path.rfind('/');
  // For example, "/music/lib.tw" gives "/music/.lib.tw.new-XXXXXX", and "lib.tw" gives
  // ".lib.tw.new-XXXXXX" in the current directory; mkstemp then fills in the Xs.
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string temp = dir + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".new-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Status::Error(Status::Code::kIo, "Cannot create " + path + ": " + std::strerror(errno));
  ::fchmod(fd, platform::NewFileMode());
  ::close(fd);
  // Each failure after this point removes the temporary file and names the intended path in its
  // message.
  auto fail = [&](const Status& why) {
    ::unlink(temp.c_str());
    return Status::Error(why.code(), "Cannot create " + path + ": " + why.message());
  };
  {
    // Opens the empty file that mkstemp created.
    auto db = sqlite::Database::OpenExisting(temp);
    if (!db.ok()) return fail(db.status());
    Status status;
    {
      // The inner scope ends the transaction object before the outer scope closes the database,
      // and both end before the file is synced and moved.
      sqlite::Transaction transaction(*db);
      status = transaction.begun();
      if (status.ok()) status = db->Exec(std::string(SchemaSql()));
      if (status.ok() && fill) status = fill(*db);
      if (status.ok()) status = transaction.Commit();
    }
    if (!status.ok()) return fail(status);
  }
  // Flushes the contents to disk before the name changes. If the file cannot be opened, the sync
  // is skipped.
  if (const int synced = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC); synced >= 0) {
    ::fsync(synced);
    ::close(synced);
  }
  // Into place without replacing a file that appeared meanwhile.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return Status::Ok();
  // RENAME_NOREPLACE fails with EEXIST when a file took the name meanwhile.
  if (errno == EEXIST) return fail(Status::Error(Status::Code::kInvalid, "file already exists"));
  // If renameat2 failed for another reason, link gives the same no-replace rule, and the temporary
  // name is then dropped.
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return Status::Ok();
  }
  if (errno == EEXIST) return fail(Status::Error(Status::Code::kInvalid, "file already exists"));
  // The last fallback is a plain rename, tried only when lstat finds nothing at the path.
  if (::lstat(path.c_str(), &existing) != 0 && ::rename(temp.c_str(), path.c_str()) == 0) return Status::Ok();
  // errno is that of the last call that failed.
  return fail(Status::Error(Status::Code::kIo, std::strerror(errno)));
}

// kTrack, and any value not listed, gives the track snapshot.
Recordset& Catalogue::Sorted(Table table) {
  switch (table) {
    case Table::kCategory: return rsCategorySorted();
    case Table::kArtist: return rsArtistSorted();
    case Table::kAlbum: return rsAlbumSorted();
    case Table::kTrack: break;
  }
  return rsTrackSorted();
}

Status Catalogue::RequerySorted(std::initializer_list<Table> tables) {
  // An empty list means all four tables.
  const std::vector<Table> chosen =
      tables.size() > 0 ? std::vector<Table>(tables) : std::vector<Table>(kAllTables.begin(), kAllTables.end());
  Status first = Status::Ok();
  for (Table table : chosen) {
    Status status = Sorted(table).Requery();
    // Every table is requeried even after a failure; only the first failure is kept.
    if (first.ok()) first = std::move(status);
  }
  return first;
}

std::string DescribeReadFailure(const Status& failure) {
  // Only a busy code is reported as a lock; every other code reads as damage.
  if (failure.code() == Status::Code::kBusy) {
    return "the catalogue is locked by another program (" + failure.message() + ")";
  }
  return "the catalogue is damaged: " + failure.message();
}

}  // namespace trackwise::catalogue
