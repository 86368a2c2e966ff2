#include "catalogue/relocate.h"

#include <sys/stat.h>

#include <map>
#include <vector>

#include "catalogue/jet_convert.h"
#include "common/text.h"

namespace trackwise::catalogue {

namespace {

std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Track directories that may be Windows ones: those starting with a letter
// or a backslash, found through the index of directories (a catalogue of
// Linux paths, which start with '/', is not read row by row).
constexpr const char* kMaybeWindows =
    "typeof(TrackDirectory) = 'text' AND ((TrackDirectory >= 'A' AND TrackDirectory < ']') OR "
    "(TrackDirectory >= 'a' AND TrackDirectory < '{'))";

// How many tracks a report names of those left alone.
constexpr std::size_t kNamedLeftAlone = 3;

// The tracks under a Linux directory whose directory is stored as a BLOB:
// counted and the first few named, since nothing rewrites them.
Status CountBlobTracks(const sqlite::Database& db, const std::string& oldDirectory, RelocateReport& report) {
  auto select = db.Prepare(
      "SELECT TrackID, TrackDirectory, TrackName FROM Track WHERE typeof(TrackDirectory) = 'blob' AND "
      "substr(TrackDirectory, 1, length(CAST(?1 AS BLOB))) = CAST(?1 AS BLOB)");
  if (!select.ok()) return select.status();
  select->BindText(1, oldDirectory);
  int rc;
  while ((rc = select->Step()) == SQLITE_ROW) {
    if (report.leftAlone++ < kNamedLeftAlone) {
      report.leftAloneNamed.push_back("track " + std::string(select->ColumnText(0)) + ": " +
                                      std::string(select->ColumnText(1)) + std::string(select->ColumnText(2)));
    }
  }
  return rc == SQLITE_DONE ? Status::Ok() : db.LastError(rc);
}

// Moves the tracks under a Linux directory; compared as bytes, since a
// directory is a path, not a name. `moved` gets the new paths of their files.
Status RelocateLinuxTracks(const sqlite::Database& db, const std::string& oldDirectory, const std::string& newDirectory,
                           std::vector<std::string>& moved) {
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
  return rc == SQLITE_DONE ? Status::Ok() : db.LastError(rc);
}

// Moves the tracks under a Windows prefix as a conversion maps them.
Status RelocateWindowsTracks(const sqlite::Database& db, const std::string& oldPrefix, const std::string& newDirectory,
                             std::vector<std::string>& moved) {
  const std::vector<PathMapping> mapping = {{oldPrefix, newDirectory}};
  struct Move {
    std::int64_t rowid;
    std::string directory, name;
  };
  std::vector<Move> moves;
  {
    auto select = db.Prepare(std::string("SELECT rowid, TrackDirectory, TrackName FROM Track WHERE ") + kMaybeWindows);
    if (!select.ok()) return select.status();
    int rc;
    while ((rc = select->Step()) == SQLITE_ROW) {
      const std::string_view directory = select->ColumnText(1);
      if (!IsWindowsDirectory(directory)) continue;
      if (auto mapped = MapDirectory(directory, mapping)) {
        moves.push_back({select->ColumnInt(0), std::move(*mapped), std::string(select->ColumnText(2))});
      }
    }
    if (rc != SQLITE_DONE) return db.LastError(rc);
  }
  auto update = db.Prepare("UPDATE Track SET TrackDirectory = ? WHERE rowid = ?");
  if (!update.ok()) return update.status();
  for (const Move& move : moves) {
    sqlite::ResetOnExit reset(*update);
    update->BindText(1, move.directory);
    update->BindInt(2, move.rowid);
    if (const int rc = update->Step(); rc != SQLITE_DONE) return db.LastError(rc);
    moved.push_back(move.directory + move.name);
  }
  return Status::Ok();
}

}  // namespace

bool IsRelocatableDirectory(std::string_view directory, bool old) {
  return (!directory.empty() && directory.front() == '/') || (old && IsWindowsDirectory(directory));
}

bool IsWindowsDirectory(std::string_view directory) {
  if (directory.size() >= 2 && IsAsciiLetter(directory[0]) && directory[1] == ':') {
    return directory.size() == 2 || directory[2] == '\\' || directory[2] == '/';
  }
  return directory.substr(0, 2) == "\\\\";
}

Result<RelocateReport> RelocateTracks(Catalogue& catalogue, std::string oldDirectory, std::string newDirectory) {
  const bool windows = IsWindowsDirectory(oldDirectory);
  if (windows) {
    // The Windows form, whichever slashes the user typed.
    for (char& c : oldDirectory) {
      if (c == '/') c = '\\';
    }
  } else {
    oldDirectory = WithSlash(std::move(oldDirectory));
  }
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
    const Status relocated = windows ? RelocateWindowsTracks(db, oldDirectory, newDirectory, moved)
                                     : RelocateLinuxTracks(db, oldDirectory, newDirectory, moved);
    if (!relocated.ok()) return relocated;
    if (!windows) {
      if (const Status counted = CountBlobTracks(db, oldDirectory, report); !counted.ok()) return counted;
    }
    report.changed = moved.size();
    if (const Status committed = transaction.Commit(); !committed.ok()) return committed;
  }
  // Tracks moved are no longer where an undo would put them back: the
  // history of deletes and renames ends here.
  if (report.changed > 0) catalogue.history().Clear();
  for (const std::string& path : moved) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ++report.filesFound;
  }
  if (const Status requeried = catalogue.RequerySorted({Table::kTrack}); !requeried.ok()) return requeried;
  return report;
}

Result<std::vector<std::pair<std::string, std::size_t>>> WindowsPrefixes(const Catalogue& catalogue) {
  const sqlite::Database& db = catalogue.db();
  auto select = db.Prepare(std::string("SELECT TrackDirectory, count(*) FROM Track WHERE ") + kMaybeWindows +
                           " GROUP BY TrackDirectory");
  if (!select.ok()) return select.status();
  std::map<std::string, std::size_t> counts;
  int rc;
  while ((rc = select->Step()) == SQLITE_ROW) {
    const std::string_view directory = select->ColumnText(0);
    if (IsWindowsDirectory(directory)) {
      counts[DirectoryPrefix(directory)] += static_cast<std::size_t>(select->ColumnInt(1));
    }
  }
  if (rc != SQLITE_DONE) return db.LastError(rc);
  return std::vector<std::pair<std::string, std::size_t>>(counts.begin(), counts.end());
}

std::string DescribeRelocation(const RelocateReport& report) {
  std::string text = "Tracks moved: " + std::to_string(report.changed) + ", of which " +
                     std::to_string(report.filesFound) + " exist at their new place.\n";
  if (report.leftAlone > 0) {
    text += "Left alone: " + std::to_string(report.leftAlone) +
            " tracks under the old directory whose directory is not stored as text:\n";
    for (const std::string& named : report.leftAloneNamed) text += "    " + EscapeControls(named) + "\n";
  }
  return text;
}

}  // namespace trackwise::catalogue
