#include "catalogue/relocate.h"

#include <sys/stat.h>

#include <vector>

namespace trackwise::catalogue {

namespace {

std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace

Result<RelocateReport> RelocateTracks(Catalogue& catalogue, std::string oldDirectory, std::string newDirectory) {
  oldDirectory = WithSlash(std::move(oldDirectory));
  newDirectory = WithSlash(std::move(newDirectory));
  const sqlite::Database& db = catalogue.db();
  RelocateReport report;
  std::vector<std::string> moved;  // the new paths of the moved tracks' files
  {
    sqlite::Transaction transaction(db);
    if (!transaction.begun().ok()) {
      if (transaction.begun().code() == Status::Code::kBusy) {
        return Status::Error(Status::Code::kBusy,
                             catalogue.path() + ": the file is locked by another program; nothing was changed");
      }
      return transaction.begun();
    }
    // Compared as bytes: a directory is a path, not a name. The rows moved
    // come back with their new paths, for the files to be looked for.
    auto update = db.Prepare(
        "UPDATE Track SET TrackDirectory = CAST(?2 || substr(CAST(TrackDirectory AS BLOB), "
        "length(CAST(?1 AS BLOB)) + 1) AS TEXT) WHERE typeof(TrackDirectory) = 'text' AND "
        "substr(CAST(TrackDirectory AS BLOB), 1, length(CAST(?1 AS BLOB))) = CAST(?1 AS BLOB) "
        "RETURNING TrackDirectory, TrackName");
    if (!update.ok()) return update.status();
    update->BindText(1, oldDirectory);
    update->BindText(2, newDirectory);
    int rc;
    while ((rc = update->Step()) == SQLITE_ROW) {
      moved.push_back(std::string(update->ColumnText(0)) + std::string(update->ColumnText(1)));
    }
    if (rc != SQLITE_DONE) return db.LastError(rc);
    report.changed = moved.size();
    if (const Status committed = transaction.Commit(); !committed.ok()) return committed;
  }
  for (const std::string& path : moved) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ++report.filesFound;
  }
  if (const Status requeried = catalogue.RequerySorted({Table::kTrack}); !requeried.ok()) return requeried;
  return report;
}

std::string DescribeRelocation(const RelocateReport& report) {
  return "Tracks moved: " + std::to_string(report.changed) + ", of which " + std::to_string(report.filesFound) +
         " exist at their new place.\n";
}

}  // namespace trackwise::catalogue
