#include "catalogue/file_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "catalogue/find_index.h"
#include "catalogue/jet_catalogue.h"
#include "catalogue/relocate.h"
#include "platform/file_exists.h"
#include "platform/file_replace.h"
#include "platform/in_use_lock.h"
#include "platform/sqlite.h"

namespace trackwise::catalogue {

namespace {

Status Errno(const std::string& what) { return Status::Error(Status::Code::kIo, what + ": " + std::strerror(errno)); }

Status Locked() { return Status::Error(Status::Code::kBusy, "the file is locked by another program"); }

bool IsLockCode(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// Why a read of the whole catalogue failed: a lock of another program, a
// damaged file (it fails SQLite's quick check), or the failure as it came.
Status ExplainReadFailure(const std::string& path, const sqlite::Database& db, int rc, const Status& failure) {
  if (IsLockCode(rc)) return Locked();
  auto damaged = [&path](const std::string& why) {
    return Status::Error(Status::Code::kInvalid, path + ": the catalogue is damaged (" + why + ")");
  };
  if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) return damaged(failure.message());
  auto check = db.Prepare("PRAGMA quick_check(1)");
  if (!check.ok()) return failure;
  const int checked = check->Step();
  if (checked == SQLITE_ROW && check->ColumnText(0) != "ok") return damaged(std::string(check->ColumnText(0)));
  if ((checked & 0xFF) == SQLITE_CORRUPT || (checked & 0xFF) == SQLITE_NOTADB) {
    return damaged(db.LastError(checked).message());
  }
  return failure;
}

// Copies every page of `from`'s main database into `to`'s, in one step
// under one read transaction of `from` and one write transaction of `to`.
Status CopyPages(const sqlite::Database& from, const sqlite::Database& to) {
  sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
  if (backup == nullptr) return to.LastError(sqlite3_errcode(to.get()));
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (stepped == SQLITE_DONE && finished == SQLITE_OK) return Status::Ok();
  const int rc = stepped != SQLITE_DONE ? stepped : finished;
  if (IsLockCode(rc)) return Locked();
  return to.LastError(finished != SQLITE_OK ? finished : rc);
}

// Writes the compacted copy of the catalogue that `path` names into the
// claimed (empty) file `temp`, with its search index fit for the copy.
Status MakeCompactedCopy(const std::string& path, const std::string& temp) {
  auto copier = sqlite::Database::OpenExisting(path);
  if (!copier.ok()) return copier.status();
  // The copy is scratch until its pages are written back into the
  // catalogue under its journal: nothing of it needs to reach the disk.
  if (Status s = copier->Exec("PRAGMA synchronous = OFF"); !s.ok()) return s;
  auto vacuum = copier->Prepare("VACUUM INTO ?");
  if (!vacuum.ok()) return vacuum.status();
  vacuum->BindText(1, temp);
  if (const int rc = vacuum->Step(); rc != SQLITE_DONE) {
    return ExplainReadFailure(path, *copier, rc, copier->LastError(rc));
  }
  // Rows of tables without an INTEGER PRIMARY KEY may have new rowids in
  // the copy: their search index is made again from nothing.
  auto copy = sqlite::Database::OpenExisting(temp);
  if (!copy.ok()) return copy.status();
  if (Status s = copy->Exec("PRAGMA synchronous = OFF"); !s.ok()) return s;
  return Finder(*copy).ForgetRenumberedRows();
}

// Writes the pages of the compacted copy back into the catalogue, held by
// `guard` in a write transaction since before the copy was made, so that no
// other program's change can fall between the two. The rollback journal
// makes the write atomic: killed at any moment, the catalogue is found as
// it was or wholly compacted.
Status WriteBack(const sqlite::Database& guard, const platform::ClaimedFile& temp) {
  auto compacted = sqlite::Database::OpenExisting(temp.path(), true);
  if (!compacted.ok()) return compacted.status();
  if (!temp.StillNamed()) {
    return Status::Error(Status::Code::kIo, temp.path() + " was replaced by another program during the compaction");
  }
  // The lock of the write transaction is kept past its (empty) end, up to
  // the exclusive lock that the write needs, until it is written.
  if (Status s = guard.Exec("PRAGMA locking_mode = EXCLUSIVE"); !s.ok()) return s;
  if (Status s = guard.Exec("COMMIT"); !s.ok()) return s.code() == Status::Code::kBusy ? Locked() : s;
  Status status = CopyPages(*compacted, guard);
  guard.Exec("PRAGMA locking_mode = NORMAL");
  // A read ends the exclusive mode and lets the lock go.
  guard.Exec("SELECT count(*) FROM sqlite_master");
  return status;
}

}  // namespace

Status CompactCatalogue(const std::string& path, std::chrono::milliseconds waitForOther) {
  auto fail = [&path](const Status& why) {
    return Status::Error(why.code(), "Cannot compact " + path + ":\n" + why.message());
  };
  if (Status file = CheckCatalogueFile(path); !file.ok()) return fail(file);
  struct stat original {};
  if (::stat(path.c_str(), &original) != 0) return fail(Errno(path));
  if ((original.st_mode & 0222) == 0) return fail(Status::Error(Status::Code::kReadOnly, "the file is read-only"));

  // Not while another window of Trackwise shows the catalogue: its rows may
  // be renumbered (see MakeCompactedCopy).
  auto alone = platform::InUseLock::Exclusive(path);
  if (!alone.ok()) return fail(alone.status());
  auto guard = sqlite::Database::OpenExisting(path);
  if (!guard.ok()) return fail(guard.status());
  if (guard->IsReadOnly()) return fail(Status::Error(Status::Code::kReadOnly, "the file is read-only"));
  if (Status layout = CheckLayout(path, *guard); !layout.ok()) return fail(layout);
  // No other program may write the catalogue from here on; reading stays
  // open to them until the compacted pages are written back.
  if (Status locked = guard->Exec("BEGIN IMMEDIATE"); !locked.ok()) {
    return fail(locked.code() == Status::Code::kBusy ? Locked() : locked);
  }

  // The copy is made beside the file itself (a link's target), where there
  // is room for the catalogue, under the one name that a compaction in this
  // folder claims.
  auto real = platform::FollowLinks(path);
  if (!real.ok()) return fail(real.status());
  auto temp = platform::ClaimedFile::Claim(platform::DirectoryOf(*real) + "/" + kCompactTempName, waitForOther);
  if (!temp.ok()) return fail(temp.status());
  Status status = MakeCompactedCopy(path, temp->path());
  if (status.ok()) status = WriteBack(*guard, *temp);
  if (!status.ok()) return fail(status);
  return Status::Ok();
}

Status CopyCatalogue(const std::string& from, const std::string& to) {
  auto fail = [&to](const Status& why) {
    return Status::Error(why.code(), "Cannot save " + to + ":\n" + why.message());
  };
  if (Status file = CheckCatalogueFile(from); !file.ok()) return fail(file);
  struct stat source {};
  if (::stat(from.c_str(), &source) != 0) return fail(Errno(from));

  // A link is kept: the file it points to is the one replaced.
  auto target = platform::FollowLinks(to);
  if (!target.ok()) return fail(target.status());
  struct stat existing {};
  auto kind = platform::KindOf(*target, &existing);
  if (!kind.ok()) return fail(kind.status());
  if (kind.value() == platform::FileKind::kDirectory) {
    return fail(Status::Error(Status::Code::kInvalid, *target + ": is a directory"));
  }
  if (kind.value() == platform::FileKind::kOther) {
    return fail(Status::Error(Status::Code::kInvalid, *target + ": not a regular file"));
  }
  if (kind.value() == platform::FileKind::kRegular && existing.st_dev == source.st_dev &&
      existing.st_ino == source.st_ino) {
    return Status::Ok();  // already that file
  }
  platform::InUseLock targetLock;
  if (kind.value() == platform::FileKind::kRegular) {
    if (auto locked = platform::InUseLock::Exclusive(*target); locked.ok()) {
      targetLock = std::move(locked.value());
    } else if (locked.status().code() == Status::Code::kBusy) {
      return fail(locked.status());
    }
  }

  // Read through SQLite, so that the copy holds what the catalogue holds
  // (also what another program left in a write-ahead log), as one
  // consistent state: the read transaction of the copy keeps writers out.
  auto reader = sqlite::Database::OpenExisting(from);
  if (!reader.ok() && reader.status().code() == Status::Code::kReadOnly) {
    reader = sqlite::Database::OpenExisting(from, true);
  }
  if (!reader.ok()) return fail(reader.status());
  if (Status layout = CheckLayout(from, *reader); !layout.ok()) return fail(layout);
  auto replacement = platform::Replacement::Begin(*target);
  if (!replacement.ok()) return fail(replacement.status());
  {
    auto copy = sqlite::Database::OpenExisting(replacement->temp());
    if (!copy.ok()) return fail(copy.status());
    // Flushed once, as a whole, when it is put in place.
    if (Status s = copy->Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF"); !s.ok()) return fail(s);
    if (Status s = CopyPages(*reader, *copy); !s.ok()) return fail(s);
  }
  if (Status s = replacement->Commit(source.st_mode); !s.ok()) return fail(s);
  return Status::Ok();
}

platform::FileDialogOptions FileCommands::CatalogueDialog(const char* title) const {
  platform::FileDialogOptions options;
  options.title = title;
  // In the open catalogue's folder, whatever folder a dialog used last.
  options.fileName = current_.DatabasePath;
  if (!current_.DatabasePath.empty()) options.directory = platform::DirectoryOf(AbsolutePath(current_.DatabasePath));
  options.filter = kCatalogueFilter;
  options.defaultExt = "MDB";
  return options;
}

Status FileCommands::Reload() {
  const Status loaded = LoadDatabase(current_, host_);
  if (refresh_) refresh_();
  return loaded;
}

void FileCommands::ShowFailure(const std::string& text) {
  dialogs_.ShowMessage(text, platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
}

bool FileCommands::LoadAndRefresh() {
  if (convertJet_ && IsJetFile(current_.DatabasePath)) {
    const std::string jet = AbsolutePath(current_.DatabasePath);
    // Until a conversion gives a catalogue, the one open before stays the
    // one the program names.
    current_.DatabasePath = current_.CatalogueDb ? current_.CatalogueDb->path() : std::string();
    if (dialogs_.ShowMessage(kJetCatalogue, platform::MsgButtons::kYesNo, platform::MsgIcon::kQuestion) !=
        platform::MsgAnswer::kYes) {
      return false;
    }
    const auto converted = convertJet_(jet);
    if (!converted) return false;
    current_.DatabasePath = *converted;
  }
  const Status loaded = Reload();
  if (!loaded.ok()) ShowFailure(loaded.message());
  return loaded.ok();
}

bool FileCommands::CreateCatalogueFile(const std::string& path) {
  if (const Status created = Catalogue::Create(path); !created.ok()) {
    ShowFailure(created.code() == Status::Code::kInvalid
                    ? path + " already exists: choose another name (an existing file is never replaced)."
                    : created.message());
    return false;
  }
  return true;
}

void FileCommands::CreateNew() {
  platform::FileDialogOptions options = CatalogueDialog("New Trackwise database");
  options.fileName = "Music Collection.mdb";
  const auto chosen = dialogs_.SaveFile(options);
  if (!chosen) return;
  const std::string path = AbsolutePath(*chosen);
  if (!CreateCatalogueFile(path)) return;
  current_.DatabasePath = path;
  LoadAndRefresh();
}

bool FileCommands::OpenAtStart(const std::string& proposed) {
  if (platform::FileExists(current_.DatabasePath, dialogs_) == 0 && !ChooseFirstCatalogue(proposed)) return false;
  LoadAndRefresh();
  return true;
}

bool FileCommands::ChooseFirstCatalogue(const std::string& proposed) {
  for (;;) {
    struct stat existing {};
    const bool there = ::stat(proposed.c_str(), &existing) == 0;
    const std::string question =
        std::string("No catalogue is open yet.\n\n") +
        (there ? "Open the catalogue\n" + proposed + "?"
               : "Create a new, empty catalogue\n" + proposed +
                     "?\n(Your music goes into it with File, Import data from disk.)") +
        "\n\nYes: " + (there ? "open it" : "create it") +
        "\nNo: choose an existing catalogue\nCancel: end Trackwise";
    const platform::MsgAnswer answer =
        dialogs_.ShowMessage(question, platform::MsgButtons::kYesNoCancel, platform::MsgIcon::kQuestion);
    if (answer == platform::MsgAnswer::kCancel) return false;
    if (answer == platform::MsgAnswer::kYes) {
      if (!there) {
        // Its folder is made when it is not there yet (the data folder).
        std::error_code ignored;
        std::filesystem::create_directories(platform::DirectoryOf(proposed), ignored);
        if (!CreateCatalogueFile(proposed)) continue;
      }
      current_.DatabasePath = proposed;
      return true;
    }
    platform::FileDialogOptions options;
    options.title = "Please select default Trackwise database";
    options.fileName = "*.mdb";
    options.directory = platform::DirectoryOf(proposed);
    options.filter = kCatalogueFilter;
    options.defaultExt = "MDB";
    options.mustExist = true;
    if (const auto chosen = dialogs_.OpenFile(options)) {
      current_.DatabasePath = AbsolutePath(*chosen);
      return true;
    }
    // Cancelled: the question again.
  }
}

void FileCommands::Open() {
  platform::FileDialogOptions options = CatalogueDialog("Open Trackwise database");
  options.mustExist = true;
  const auto chosen = dialogs_.OpenFile(options);
  if (!chosen) return;
  current_.DatabasePath = AbsolutePath(*chosen);
  LoadAndRefresh();
}

void FileCommands::Relocate() {
  if (!current_.CatalogueDb) return;
  // Tracks a conversion left in Windows folders are offered by those folders.
  std::string label = "Directory the tracks were catalogued in (their old place):";
  std::vector<std::string> windowsFolders;
  if (const auto prefixes = WindowsPrefixes(*current_.CatalogueDb); prefixes.ok() && !prefixes->empty()) {
    label += "\n\nWindows folders in this catalogue:";
    for (const auto& [prefix, tracks] : *prefixes) {
      label += "\n" + prefix + " (" + std::to_string(tracks) + (tracks == 1 ? " track)" : " tracks)");
      windowsFolders.push_back(prefix);
    }
  }
  const auto from = dialogs_.AskText(" Relocate music", label, "", windowsFolders);
  if (!from || from->empty()) return;
  if (!IsRelocatableDirectory(*from, true)) {
    ShowFailure("\"" + *from + "\" is no directory to move from: give it from the root (/media/old/Music) or as a "
                "Windows folder (F:\\Audio). Nothing was changed.");
    return;
  }
  const auto to = dialogs_.ChooseDirectory("Directory the music is in now", "");
  if (!to) return;
  const auto report = RelocateTracks(*current_.CatalogueDb, *from, *to);
  if (!report.ok()) {
    ShowFailure(report.status().message());
    return;
  }
  if (refresh_) refresh_();
  dialogs_.ShowMessage(DescribeRelocation(report.value()), platform::MsgButtons::kOk,
                       report->leftAlone > 0 ? platform::MsgIcon::kExclamation : platform::MsgIcon::kInformation,
                       " Relocate music");
}

void FileCommands::SaveAs() {
  const auto chosen = dialogs_.SaveFile(CatalogueDialog("Save Trackwise database as..."));
  if (!chosen) return;
  // A copy that failed is reported; the catalogue open so far stays open.
  const Status copied = CopyCatalogue(current_.DatabasePath, *chosen);
  if (!copied.ok()) {
    ShowFailure(copied.message());
    return;
  }
  current_.DatabasePath = AbsolutePath(*chosen);
  LoadAndRefresh();
}

void FileCommands::Compact() {
  const std::string question = "Compact current database?\n[" + current_.DatabasePath + "]";
  if (dialogs_.ShowMessage(question, platform::MsgButtons::kYesNo, platform::MsgIcon::kNone, "Compact database?") ==
      platform::MsgAnswer::kNo) {
    return;
  }
  // The catalogue is closed while it is compacted, then opened again
  // (compacted, or as it was when compaction failed). A compaction running
  // in the same folder is not waited for: the window would freeze.
  current_.CatalogueDb.reset();
  const Status compacted = CompactCatalogue(current_.DatabasePath, std::chrono::milliseconds(0));
  const Status loaded = Reload();
  if (!compacted.ok()) {
    ShowFailure(compacted.message() + (loaded.ok() ? "" : "\n\n" + loaded.message()));
  } else if (!loaded.ok()) {
    ShowFailure(loaded.message());
  } else {
    dialogs_.ShowMessage("Completed!", platform::MsgButtons::kOk, platform::MsgIcon::kNone, "Compact database");
  }
}

}  // namespace trackwise::catalogue
