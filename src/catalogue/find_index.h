// Find: the categories, artists, albums and tracks whose names hold every
// word typed (tracks: each word in their title, directory or file name, or in
// the name of their category, artist or album), letter case and accents
// aside (see common/search_fold.h).
//
// The search structures live in the catalogue beside its four tables, which
// keep their form: one SQLite FTS5 table per kind with the trigram tokenizer
// (TrackwiseFindCategory, -Artist, -Album, -TrackRun), holding each folder's
// folded text under the folder's rowid, and for tracks one row for each run
// of up to 32 tracks (by rowid) in one directory and folders, holding the
// folded directory and folder names and the words of every title and file
// name under the run's first rowid; TrackwiseFindState, how far each kind has
// been indexed (rows up to BuiltTo, in rowid order); and
// TrackwiseFindPending, the rows changed since they were indexed. Plain SQL
// triggers on the four tables record every insert, delete and change of a
// name among the rows indexed, whoever writes the file (another program, the
// sqlite3 shell, an older build), so the index is never silently out of
// step: rows changed since and rows past BuiltTo are read directly by every
// search, and every row the index points at is checked as the table holds
// it. A catalogue without the structures gains them on first use
// (EnsureStructures) and is indexed a step at a time (IndexStep); until then
// a search reads the rows directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/recordset.h"
#include "common/status.h"
#include "platform/sqlite.h"

namespace trackwise::catalogue {

// A search looks in each of the four tables; a hit's kind is its table.
inline constexpr int kFindKinds = 4;

// A row found. Its values, in storage class: folders {ID, name}; tracks
// {TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory,
// TrackName, TrackNum, TrackBitrate, TrackTime}.
struct FindHit {
  Table kind = Table::kTrack;
  std::int64_t rowid = 0;
  Row values;
};

struct FindResult {
  std::vector<FindHit> hits;                // categories, artists, albums, then tracks; each in rowid order
  std::array<bool, kFindKinds> more{};      // a kind had more hits than the limit
  bool cancelled = false;
  Status status;                            // a read that failed; the hits found before it stay
};

// The triggers an insert in bulk took out, and where each table's rows
// ended before it (see Finder::SuspendInsertTriggers).
struct SuspendedTriggers {
  std::vector<std::pair<std::string, std::string>> triggers;  // name, SQL
  std::array<std::optional<std::int64_t>, kFindKinds> largest;  // rowid; nothing: no row
};

class Finder {
 public:
  // `db` must outlive the finder.
  explicit Finder(const sqlite::Database& db) : db_(db) {}

  // Whether the catalogue has every search structure.
  bool HasStructures() const;
  // Lays the search structures out (in one transaction) when they are not
  // all there; nothing is indexed yet. Fails on a read-only catalogue, or
  // where SQLite lacks FTS5: searches then read the rows directly.
  Status EnsureStructures() const;
  // Indexes up to `rows` rows (changed ones first, then those never
  // indexed) in one transaction. Returns whether the index is complete.
  Result<bool> IndexStep(int rows) const;
  // After a VACUUM: a table without an INTEGER PRIMARY KEY may have given
  // its rows new rowids, so its index starts again from nothing.
  Status ForgetRenumberedRows() const;
  // Whether the index of every kind that is complete holds as many rows as
  // its table (give or take the rows changed since): another program may
  // have deleted or added rows of the index itself, which the triggers do
  // not see. Reads two counts per kind; meant for once a session, not for
  // every search. `disagreeing` gets the tables whose index disagrees.
  Result<bool> IndexAgrees(std::vector<std::string>* disagreeing = nullptr) const;
  // Makes the index of every disagreeing kind again from nothing (indexed
  // in later steps; searches read those rows directly meanwhile). Returns
  // the tables whose index was dropped.
  Result<std::vector<std::string>> ForgetDisagreeingIndexes() const;
  // Searches read every row directly, as without the structures: for a
  // catalogue whose index disagrees and cannot be made again (read-only).
  void IgnoreIndex() { ignoreIndex_ = true; }
  bool IndexIgnored() const { return ignoreIndex_; }
  // What a session does once before it searches: an index that disagrees
  // is made again (ForgetDisagreeingIndexes) or, when the catalogue cannot
  // be written (`mayWrite` false, or locked), ignored. Returns the tables
  // whose index was dropped or is ignored.
  std::vector<std::string> EnsureIndexAgrees(bool mayWrite);

  // Within a write transaction of the caller's that inserts many rows:
  // takes out the triggers that record inserted rows (each fires for every
  // row, even when it records nothing); those on changes and deletes stay.
  // Nothing is taken out without the structures, or where a table's rowids
  // come near the largest one (new rows might then take rowids below those
  // before).
  Result<SuspendedTriggers> SuspendInsertTriggers() const;
  // Before the caller commits: records the rows inserted since the
  // triggers were taken out, as they would have, and makes them again, so
  // no other connection ever sees the file without them. When this fails,
  // the caller must roll back.
  Status ResumeInsertTriggers(const SuspendedTriggers& suspended) const;

  // Indexes everything in steps; `progress` is told the rows done so far.
  Status IndexAll(const std::function<void(std::int64_t)>& progress = {}) const;
  // Sets FTS5 up for the many steps of a whole build (`building`), or back
  // for the few rows a step takes once the index is complete.
  Status SetBuilding(bool building) const;

  // The rows of the kinds asked for whose text holds every word (words
  // from SearchWords), at most `limit` of each kind. `cancelled` is asked
  // now and then; when it says so, the search ends early.
  FindResult Find(const std::vector<std::string>& words, std::size_t limit,
                  std::array<bool, kFindKinds> kinds = {true, true, true, true},
                  const std::function<bool()>& cancelled = {}) const;

 private:
  // Empties one kind's index and its state: it is built again from nothing.
  Status ForgetKind(int kind) const;
  // The version of the file's search structures (1: before it was kept;
  // 0: no structures).
  int StructuresVersion() const;

  const sqlite::Database& db_;
  bool ignoreIndex_ = false;
};

// The text a row is indexed and compared by: its folded fields joined by
// line breaks (folding turns control characters into blanks, so no word
// reaches across a break).
std::string FindText(Table kind, const Row& values);

}  // namespace trackwise::catalogue
