#include "catalogue/find_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <future>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/search_fold.h"
#include "common/text.h"

namespace trackwise::catalogue {

namespace {

struct KindDef {
  Table table;
  const char* index;  // the FTS5 table
  int textColumns;    // the first columns after the ID that are searched
};

constexpr KindDef kKinds[kFindKinds] = {
    {Table::kCategory, "TrackwiseFindCategory", 1},
    {Table::kArtist, "TrackwiseFindArtist", 1},
    {Table::kAlbum, "TrackwiseFindAlbum", 1},
    {Table::kTrack, "TrackwiseFindTrackRun", 3},
};
constexpr int kTrackKind = static_cast<int>(Table::kTrack);

// The version of the search structures is kept in TrackwiseFindState under
// the kind kVersionKind. From version 2 on, a track is found by the names of
// its category, artist and album; from version 3 on, the index of tracks
// holds runs of tracks that share a directory and folders. Whenever the
// structures were last laid out by another version, the tracks are indexed
// again.
constexpr int kVersionKind = -1;

// How a kind is kept in TrackwiseFindState and TrackwiseFindPending: the
// tracks' runs under 4, since 3 is the kind of the tracks' rows of versions
// 1 and 2. A build of those versions reads kind 3 and its table; taken away
// by this version, they have it index its tracks anew rather than take this
// version's rows for its own.
constexpr int kTrackRunsKind = 4;
constexpr int kOlderTrackKind = 3;
constexpr const char* kOlderTrackIndex = "TrackwiseFindTrack";
int Stored(int kind) { return kind == kTrackKind ? kTrackRunsKind : kind; }
// The kind a stored one stands for; nothing for one of another version.
std::optional<int> KindOf(std::int64_t stored) {
  if (stored == kTrackRunsKind) return kTrackKind;
  if (stored >= 0 && stored < kFindKinds && stored != kOlderTrackKind) return static_cast<int>(stored);
  return std::nullopt;
}

// The most tracks one row of the index of tracks holds: a word found in it
// has each of them checked.
constexpr std::size_t kRunTracks = 32;

const KindDef& Def(int kind) { return kKinds[kind]; }

std::string Fts(int kind) { return Def(kind).index; }
std::string TableName(int kind) { return std::string(Definition(Def(kind).table).name); }

// The columns a hit carries, by the catalogue's one definition of the
// table: a folder's identifier and name, every field of a track.
const std::string& Columns(int kind) {
  static const std::array<std::string, kFindKinds> columns = [] {
    std::array<std::string, kFindKinds> all;
    for (int k = 0; k < kFindKinds; ++k) {
      const TableDef& def = Definition(Def(k).table);
      std::string& list = all[k];
      for (const FieldDef& field : def.fields) {
        if (k == kTrackKind || field.name == def.idField || field.compare == Compare::kName) {
          list += (list.empty() ? "" : ", ") + std::string(field.name);
        }
      }
    }
    return all;
  }();
  return columns[kind];
}

// Every object the structures consist of: 4 indexes, 2 tables, 12 triggers
// for the rows of the four tables, and 9 for the tracks of a changed folder.
constexpr int kStructureObjects = kFindKinds + 2 + kFindKinds * 3 + 9;

// Whether two tracks lie in one place: the same category, artist, album and
// directory, as stored.
bool SamePlace(const Row& a, const Row& b) {
  return a[5] == b[5] && a[3] == b[3] && a[2] == b[2] && a[1] == b[1];
}

// Whether a track joins the run of `runTracks` tracks before it, the last
// of them `before`: a run holds at most kRunTracks tracks of one place.
bool JoinsRun(std::size_t runTracks, const Row& before, const Row& track) {
  return runTracks < kRunTracks && SamePlace(before, track);
}

// The folded names of the folders tracks are filed in, read once a search
// or an index step: tracks come grouped by folder, so most are known.
class FolderNames {
 public:
  explicit FolderNames(const sqlite::Database& db) : db_(db) {}

  using Names = std::array<const std::string*, 3>;

  // The folded names of the track's category, artist and album; they stay
  // where they are while the finder lives.
  Names Of(const Row& values) {
    return {&Name(0, values[1]), &Name(1, values[2]), &Name(2, values[3])};
  }

  // The track's own text, then the names of its category, artist and album
  // (as FindText, with the folded directory of the track before kept: tracks
  // come grouped by directory too).
  std::string TrackText(const Row& values) {
    if (!(values[5] == directory_.first)) directory_ = {values[5], FoldForSearch(values[5].ToText())};
    std::string text = FoldForSearch(values[4].ToText()) + "\n" + directory_.second + "\n" +
                       FoldForSearch(values[6].ToText());
    for (const std::string* name : Of(values)) text += "\n" + *name;
    return text;
  }

  // The text of a run of tracks in one place: the directory and the names
  // of the folders of the first, then the title and file name of each.
  static std::string RunText(std::span<const Row> tracks, const Names& names) {
    std::string text = FoldForSearch(tracks.front()[5].ToText());
    for (const std::string* name : names) text += "\n" + *name;
    for (const Row& values : tracks) {
      text += "\n" + FoldForSearch(values[4].ToText());
      text += "\n" + FoldForSearch(values[6].ToText());
    }
    return text;
  }

 private:
  const std::string& Name(int level, const Value& id) {
    static const std::string kNone;
    if (id.IsNull()) return kNone;
    // Tracks come grouped by folder: most often the folder of the row before.
    if (last_[level] && last_[level]->first == id) return *last_[level]->second;
    auto& known = names_[level];
    const std::string key = Literal(id);
    if (const auto found = known.find(key); found != known.end()) {
      last_[level] = {id, &found->second};
      return found->second;
    }

    static constexpr const char* kQueries[] = {"SELECT CategoryName FROM Category WHERE CategoryID = ?",
                                               "SELECT ArtistName FROM Artist WHERE ArtistID = ?",
                                               "SELECT AlbumTitle FROM Album WHERE AlbumID = ?"};
    std::string name;
    if (!statements_[level]) {
      auto prepared = db_.Prepare(kQueries[level]);
      if (prepared.ok()) statements_[level] = std::move(prepared.value());
    }
    if (sqlite::Statement& stmt = statements_[level]) {
      sqlite::ResetOnExit reset(stmt);
      BindValue(stmt, 1, id);
      if (stmt.Step() == SQLITE_ROW) name = FoldForSearch(ReadValue(stmt, 0).ToText());
    }
    const std::string& stored = known.emplace(key, std::move(name)).first->second;
    last_[level] = {id, &stored};
    return stored;
  }

  const sqlite::Database& db_;
  // By the identifier's literal (values of every kind kept apart); the
  // names stay where they are as the maps grow.
  std::array<std::unordered_map<std::string, std::string>, 3> names_;
  std::array<std::optional<std::pair<Value, const std::string*>>, 3> last_;
  std::array<sqlite::Statement, 3> statements_;
  std::pair<Value, std::string> directory_;  // as stored, folded
};

// The text a row of `kind` is indexed and checked by.
std::string SearchText(int kind, const Row& values, FolderNames& names) {
  return kind == kTrackKind ? names.TrackText(values) : FindText(static_cast<Table>(kind), values);
}

// What the index holds of a row's search text: each of its words (the runs
// between blanks and line breaks) once, joined by line breaks, leaving out a
// word that is part of one already kept. A track's text repeats itself (its
// title in its file name, its folders' names in its directory), and the
// index works for every letter it is given. A typed word holds neither
// blanks nor line breaks, so it lies within one word of the text, which is
// kept or is part of one kept: the index finds the rows it found from the
// whole text, and no others.
std::string IndexText(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = text.find_first_not_of(" \n", at);
    if (begin == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \n", begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(begin, end - begin);
    if (kept.find(word) == std::string::npos) {
      if (!kept.empty()) kept += '\n';
      kept += word;
    }
    at = end;
  }
  return kept;
}

// `count` values of a row, from column `first` on.
Row ReadValues(const sqlite::Statement& stmt, int first, int count) {
  Row row;
  row.reserve(count);
  for (int i = 0; i < count; ++i) row.push_back(ReadValue(stmt, first + i));
  return row;
}

// The values of a row as FindHit carries them, from column `first` on.
Row ReadRow(int kind, const sqlite::Statement& stmt, int first) {
  return ReadValues(stmt, first, kind == kTrackKind ? 10 : 2);
}

// The values of a row its index text is made of: a track's up to its file
// name, a folder's both.
Row ReadIndexedRow(int kind, const sqlite::Statement& stmt, int first) {
  return ReadValues(stmt, first, kind == kTrackKind ? 7 : 2);
}

// The GLOB pattern that finds `word` anywhere in a text: its special
// characters stand for themselves.
std::string Pattern(const std::string& word) {
  std::string pattern = "*";
  for (const char c : word) {
    if (c == '*' || c == '?' || c == '[') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern + "*";
}

// The words the index is asked for, and how; every word is checked on the
// row itself afterwards. The trigram index can look up a plain word of
// three characters or more; it is asked only for such words when there are
// any. Otherwise (words of one or two characters, words holding glob
// characters) the index's texts are read through by SQLite itself, the
// index never asked: SQLite 3.40's trigram index counts bytes where it
// should count characters, and so finds nothing for a word of two
// characters of several bytes ("東京", "mø"), and it crashes on some
// patterns that hold glob characters. A long word is asked for by its first
// kIndexWordChars characters: what the index finds is a superset either
// way, and the work of a lookup grows with the characters asked for, not
// with what a text can hold (the rows found are checked against the whole
// words, which costs nothing for a word longer than a text).
constexpr std::size_t kIndexWordChars = 32;

struct IndexQuery {
  std::vector<std::string> words;
  bool lookUp = true;  // false: read the texts through
};

IndexQuery IndexWords(const std::vector<std::string>& words) {
  std::vector<std::string> longPlain;
  for (const std::string& whole : words) {
    if (whole.find_first_of("*?[") != std::string::npos) continue;
    const std::string word(Utf8Prefix(whole, kIndexWordChars));
    if (Utf8Length(word) >= 3) longPlain.push_back(word);
  }
  if (!longPlain.empty()) return {longPlain, true};
  return {words, false};
}

// The condition on an index's text for one word: looked up by the index, or
// (with the column written as an expression, which the index is never
// handed) tested on every text.
std::string TextCondition(bool lookUp) { return lookUp ? "Text GLOB ?" : "+Text GLOB ?"; }

// One number a query gives.
Result<std::int64_t> Count(const sqlite::Database& db, const std::string& sql, std::optional<std::int64_t> bind = {}) {
  auto stmt = db.Prepare(sql);
  if (!stmt.ok()) return stmt.status();
  sqlite::ResetOnExit reset(*stmt);
  if (bind) stmt->BindInt(1, *bind);
  const int rc = stmt->Step();
  if (rc != SQLITE_ROW) return db.LastError(rc);
  return stmt->ColumnInt(0);
}

// Reads the state of one kind: how far it is indexed (nothing: no row yet).
Result<std::optional<std::int64_t>> BuiltTo(const sqlite::Database& db, int kind) {
  auto stmt = db.Prepare("SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = ?");
  if (!stmt.ok()) return stmt.status();
  sqlite::ResetOnExit reset(*stmt);
  stmt->BindInt(1, Stored(kind));
  const int rc = stmt->Step();
  if (rc == SQLITE_ROW) {
    if (stmt->ColumnType(0) == SQLITE_NULL) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(stmt->ColumnInt(0));
  }
  if (rc == SQLITE_DONE) return std::optional<std::int64_t>();
  return db.LastError(rc);
}

// The runs of tracks whose text holds one word, in rowid order. A run may
// take in rowids of no track, and tracks that do not hold the word.
class WordTracks {
 public:
  struct Span {
    std::int64_t first, last;
  };

  Status Open(const sqlite::Database& db, const std::string& pattern, bool lookUp) {
    db_ = &db;
    auto runs = db.Prepare("SELECT rowid, Last FROM " + Fts(kTrackKind) + " WHERE " + TextCondition(lookUp) +
                           " ORDER BY rowid");
    if (!runs.ok()) return runs.status();
    runs_ = std::move(runs.value());
    runs_.BindText(1, pattern);
    return Status::Ok();
  }

  // The first run that ends at `from` or later, from `from` on; nothing
  // when there is none.
  Result<std::optional<Span>> From(std::int64_t from) {
    while (!done_ && (!run_ || run_->last < from)) {
      const int rc = runs_.Step();
      if (rc == SQLITE_ROW) {
        const std::int64_t first = runs_.ColumnInt(0);
        run_ = Span{first, std::max(first, runs_.ColumnInt(1))};
      } else if (rc == SQLITE_DONE) {
        done_ = true;
        run_.reset();
      } else {
        return db_->LastError(rc);
      }
    }
    std::optional<Span> run = run_;
    if (run) run->first = std::max(run->first, from);
    return run;
  }

 private:
  const sqlite::Database* db_ = nullptr;
  sqlite::Statement runs_;
  std::optional<Span> run_;
  bool done_ = false;
};

class KindSearch {
 public:
  KindSearch(const sqlite::Database& db, int kind, const std::vector<std::string>& words, std::size_t limit,
             const std::function<bool()>& cancelled)
      : db_(db), kind_(kind), words_(words), limit_(limit), cancelled_(cancelled), names_(db) {}

  // Hits in rowid order, at most the limit; `more` when there were more.
  Status Run(bool indexed, std::vector<FindHit>& hits, bool& more, bool& wasCancelled) {
    auto fetch = db_.Prepare(std::string("SELECT ") + Columns(kind_) + " FROM " + TableName(kind_) +
                             " WHERE rowid = ?");
    if (!fetch.ok()) return fetch.status();
    fetch_ = std::move(fetch.value());

    std::vector<FindHit> fromIndex, direct;
    bool moreIndexed = false, moreDirect = false;
    std::optional<std::int64_t> builtTo;
    std::set<std::int64_t> pending;
    if (indexed) {
      auto built = BuiltTo(db_, kind_);
      if (!built.ok()) return built.status();
      builtTo = built.value();
      if (Status s = ReadPending(pending); !s.ok()) return s;
    }
    if (builtTo) {
      if (Status s = SearchIndex(pending, fromIndex, moreIndexed); !s.ok()) return s;
      // Rows changed since they were indexed (those past BuiltTo are read
      // with the rows not indexed yet).
      for (const std::int64_t rowid : pending) {
        if (rowid > *builtTo) break;
        if (Stopped()) break;
        if (Status s = Check(rowid, direct); !s.ok()) return s;
      }
    }
    // Rows not indexed yet (all of them without the structures).
    if (Status s = Scan(builtTo, direct, moreDirect); !s.ok()) return s;
    const auto byRowid = [](const FindHit& a, const FindHit& b) { return a.rowid < b.rowid; };
    std::sort(direct.begin(), direct.end(), byRowid);
    // Both lists are in rowid order; the first `limit` of the two.
    std::vector<FindHit> merged;
    merged.reserve(fromIndex.size() + direct.size());
    std::merge(std::make_move_iterator(fromIndex.begin()), std::make_move_iterator(fromIndex.end()),
               std::make_move_iterator(direct.begin()), std::make_move_iterator(direct.end()),
               std::back_inserter(merged), byRowid);
    more = moreIndexed || moreDirect || merged.size() > limit_;
    if (merged.size() > limit_) merged.resize(limit_);
    std::move(merged.begin(), merged.end(), std::back_inserter(hits));
    wasCancelled = stopped_;
    return Status::Ok();
  }

 private:
  bool Stopped() {
    if (!stopped_ && cancelled_ && (asked_++ % 64) == 0) stopped_ = cancelled_();
    return stopped_;
  }

  Status ReadPending(std::set<std::int64_t>& pending) {
    auto stmt = db_.Prepare("SELECT Row FROM TrackwiseFindPending WHERE Kind = ?");
    if (!stmt.ok()) return stmt.status();
    sqlite::ResetOnExit reset(*stmt);
    stmt->BindInt(1, Stored(kind_));
    int rc = SQLITE_ROW;
    while ((rc = stmt->Step()) == SQLITE_ROW) pending.insert(stmt->ColumnInt(0));
    return rc == SQLITE_DONE ? Status::Ok() : db_.LastError(rc);
  }

  // The indexed rows whose text holds every word; changed rows are left to
  // the direct reads.
  Status SearchIndex(const std::set<std::int64_t>& pending, std::vector<FindHit>& hits, bool& more) {
    const IndexQuery query = IndexWords(words_);
    const std::vector<std::string>& asked = query.words;
    if (kind_ == kTrackKind) return SearchTracks(query, pending, hits, more);
    std::string sql = "SELECT rowid FROM " + Fts(kind_) + " WHERE ";
    for (std::size_t i = 0; i < asked.size(); ++i) sql += (i ? " AND " : "") + TextCondition(query.lookUp);
    sql += " ORDER BY rowid";
    auto stmt = db_.Prepare(sql);
    if (!stmt.ok()) return stmt.status();
    sqlite::ResetOnExit reset(*stmt);
    for (std::size_t i = 0; i < asked.size(); ++i) stmt->BindText(static_cast<int>(i + 1), Pattern(asked[i]));
    int rc = SQLITE_ROW;
    while (!Stopped() && (rc = stmt->Step()) == SQLITE_ROW) {
      const std::int64_t rowid = stmt->ColumnInt(0);
      if (pending.count(rowid)) continue;
      if (hits.size() == limit_) {
        more = true;
        break;
      }
      // The row itself is read for what the hit shows, and checked again.
      if (Status s = Check(rowid, hits); !s.ok()) return s;
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status::Ok() : db_.LastError(rc);
  }

  // The indexed tracks that hold every word: those where the runs of every
  // word meet, in rowid order, each checked.
  Status SearchTracks(const IndexQuery& query, const std::set<std::int64_t>& pending, std::vector<FindHit>& hits,
                      bool& more) {
    const std::vector<std::string>& asked = query.words;
    std::vector<WordTracks> words(asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      if (Status s = words[i].Open(db_, Pattern(asked[i]), query.lookUp); !s.ok()) return s;
    }
    auto range = db_.Prepare("SELECT rowid, " + Columns(kTrackKind) + " FROM " + TableName(kTrackKind) +
                             " WHERE rowid >= ? AND rowid <= ? ORDER BY rowid");
    if (!range.ok()) return range.status();
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    while (!Stopped()) {
      std::int64_t first = from, last = std::numeric_limits<std::int64_t>::max();
      for (WordTracks& word : words) {
        auto span = word.From(from);
        if (!span.ok()) return span.status();
        if (!span.value()) return Status::Ok();
        first = std::max(first, span.value()->first);
        last = std::min(last, span.value()->last);
      }
      if (first > last) {
        from = first;  // no span holds a rowid before it
        continue;
      }
      // The tracks between, each read for what the hit shows and checked again.
      sqlite::ResetOnExit reset(*range);
      range->BindInt(1, first);
      range->BindInt(2, last);
      int rc = SQLITE_ROW;
      while (!Stopped() && (rc = range->Step()) == SQLITE_ROW) {
        const std::int64_t rowid = range->ColumnInt(0);
        if (pending.count(rowid)) continue;
        Row values = ReadRow(kind_, *range, 1);
        // A run's track may not hold the words.
        if (!ContainsAllWords(SearchText(kind_, values, names_), words_)) continue;
        if (hits.size() == limit_) {
          more = true;
          return Status::Ok();
        }
        hits.push_back({static_cast<Table>(kind_), rowid, std::move(values)});
      }
      if (stopped_) break;
      if (rc != SQLITE_DONE) return db_.LastError(rc);
      if (last == std::numeric_limits<std::int64_t>::max()) return Status::Ok();
      from = last + 1;
    }
    return Status::Ok();
  }

  // Reads the row `rowid` and keeps it when it holds every word.
  Status Check(std::int64_t rowid, std::vector<FindHit>& hits) {
    sqlite::ResetOnExit reset(fetch_);
    fetch_.BindInt(1, rowid);
    const int rc = fetch_.Step();
    if (rc == SQLITE_DONE) return Status::Ok();  // deleted
    if (rc != SQLITE_ROW) return db_.LastError(rc);
    Row values = ReadRow(kind_, fetch_, 0);
    if (ContainsAllWords(SearchText(kind_, values, names_), words_)) {
      hits.push_back({static_cast<Table>(kind_), rowid, std::move(values)});
    }
    return Status::Ok();
  }

  // Reads the rows past `builtTo` (every row without it) and keeps those
  // that hold every word, up to the limit.
  Status Scan(const std::optional<std::int64_t>& builtTo, std::vector<FindHit>& hits, bool& more) {
    // In slices of rows, each its own statement: between them the file is
    // not held, so a writer (the window's, another program's) never waits
    // for a long read.
    constexpr int kSlice = 4096;
    auto first = db_.Prepare(std::string("SELECT rowid, ") + Columns(kind_) + " FROM " + TableName(kind_) +
                             " ORDER BY rowid LIMIT ?");
    auto next = db_.Prepare(std::string("SELECT rowid, ") + Columns(kind_) + " FROM " + TableName(kind_) +
                            " WHERE rowid > ? ORDER BY rowid LIMIT ?");
    if (!first.ok()) return first.status();
    if (!next.ok()) return next.status();
    std::optional<std::int64_t> after = builtTo;
    std::size_t found = 0;
    for (;;) {
      sqlite::Statement& stmt = after ? *next : *first;
      sqlite::ResetOnExit reset(stmt);
      int p = 1;
      if (after) stmt.BindInt(p++, *after);
      stmt.BindInt(p, kSlice);
      int rc = SQLITE_ROW;
      int rows = 0;
      while (!Stopped() && (rc = stmt.Step()) == SQLITE_ROW) {
        ++rows;
        after = stmt.ColumnInt(0);
        Row values = ReadRow(kind_, stmt, 1);
        if (!ContainsAllWords(SearchText(kind_, values, names_), words_)) continue;
        if (found == limit_) {
          more = true;
          return Status::Ok();
        }
        ++found;
        hits.push_back({static_cast<Table>(kind_), *after, std::move(values)});
      }
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return db_.LastError(rc);
      if (stopped_ || rows < kSlice) return Status::Ok();
    }
  }

  const sqlite::Database& db_;
  int kind_;
  const std::vector<std::string>& words_;
  std::size_t limit_;
  const std::function<bool()>& cancelled_;
  sqlite::Statement fetch_;
  FolderNames names_;
  bool stopped_ = false;
  unsigned asked_ = 0;
};

}  // namespace

std::string FindText(Table kind, const Row& values) {
  const int first = kind == Table::kTrack ? 4 : 1;
  const int count = Def(static_cast<int>(kind)).textColumns;
  std::string text;
  for (int i = 0; i < count && first + i < static_cast<int>(values.size()); ++i) {
    if (i > 0) text += '\n';
    text += FoldForSearch(values[first + i].ToText());
  }
  return text;
}

bool Finder::HasStructures() const {
  if (StructuresVersion() != FindStructuresVersion()) return false;
  // A catalogue of this version whose objects another program dropped is
  // made whole again.
  auto stmt = db_.Prepare(
      "SELECT count(*) FROM sqlite_master WHERE name IN ('TrackwiseFindState', 'TrackwiseFindPending',"
      " 'TrackwiseFindCategory', 'TrackwiseFindArtist', 'TrackwiseFindAlbum', 'TrackwiseFindTrackRun')"
      " OR (type = 'trigger' AND name LIKE 'TrackwiseFind%')");
  if (!stmt.ok()) return false;
  sqlite::ResetOnExit reset(*stmt);
  return stmt->Step() == SQLITE_ROW && stmt->ColumnInt(0) == kStructureObjects;
}

int Finder::StructuresVersion() const {
  auto stmt = db_.Prepare("SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = ?");
  if (!stmt.ok()) return 0;  // none yet
  sqlite::ResetOnExit reset(*stmt);
  stmt->BindInt(1, kVersionKind);
  // The first structures kept no version.
  return stmt->Step() == SQLITE_ROW ? static_cast<int>(stmt->ColumnInt(0)) : 1;
}

Status Finder::EnsureStructures() const {
  if (HasStructures()) return Status::Ok();
  sqlite::Transaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  const int version = StructuresVersion();
  // Triggers of an older version (or a partial set) are made again from
  // this version's SQL; the tables and what they hold are kept.
  std::vector<std::string> triggers;
  {
    auto listed = db_.Prepare("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'TrackwiseFind%'");
    if (!listed.ok()) return listed.status();
    sqlite::ResetOnExit reset(*listed);
    while (listed->Step() == SQLITE_ROW) triggers.emplace_back(listed->ColumnText(0));
  }
  for (const std::string& trigger : triggers) {
    if (Status dropped = db_.Exec("DROP TRIGGER IF EXISTS \"" + trigger + "\""); !dropped.ok()) return dropped;
  }
  // The runs of tracks are made anew unless this version kept them all
  // along: a build of another version does not keep them in step. What
  // such a build keeps of tracks (its table, kind 3) goes, so that it
  // indexes its tracks anew when it opens the file again.
  auto runs = Count(db_, "SELECT count(*) FROM sqlite_master WHERE name = '" + Fts(kTrackKind) + "'");
  if (!runs.ok()) return runs.status();
  if (Status made = db_.Exec(std::string(FindStructuresSql())); !made.ok()) return made;
  const std::string older = std::to_string(kOlderTrackKind);
  if (Status dropped = db_.Exec(std::string("DROP TABLE IF EXISTS ") + kOlderTrackIndex +
                                "; DELETE FROM TrackwiseFindState WHERE Kind = " + older +
                                "; DELETE FROM TrackwiseFindPending WHERE Kind = " + older);
      !dropped.ok()) {
    return dropped;
  }
  if (Status stored = db_.Exec("INSERT OR REPLACE INTO TrackwiseFindState VALUES (" + std::to_string(kVersionKind) +
                               ", " + std::to_string(FindStructuresVersion()) + ")");
      !stored.ok()) {
    return stored;
  }
  if (runs.value() == 0 || version != FindStructuresVersion()) {
    if (Status forgotten = ForgetKind(kTrackKind); !forgotten.ok()) return forgotten;
  }
  return transaction.Commit();
}

namespace {

// Whether any row waits to be indexed: a changed one, or one past BuiltTo.
// Read without a write lock, so that an index in step costs writers nothing.
Result<bool> Behind(const sqlite::Database& db) {
  auto pending = db.Prepare("SELECT EXISTS (SELECT 1 FROM TrackwiseFindPending)");
  if (!pending.ok()) return pending.status();
  {
    sqlite::ResetOnExit reset(*pending);
    const int rc = pending->Step();
    if (rc != SQLITE_ROW) return db.LastError(rc);
    if (pending->ColumnInt(0) != 0) return true;
  }
  for (int kind = 0; kind < kFindKinds; ++kind) {
    auto built = BuiltTo(db, kind);
    if (!built.ok()) return built.status();
    auto past = db.Prepare(std::string("SELECT EXISTS (SELECT 1 FROM ") + TableName(kind) +
                           (built.value() ? " WHERE rowid > ?)" : ")"));
    if (!past.ok()) return past.status();
    sqlite::ResetOnExit reset(*past);
    if (built.value()) past->BindInt(1, *built.value());
    const int rc = past->Step();
    if (rc != SQLITE_ROW) return db.LastError(rc);
    if (past->ColumnInt(0) != 0) return true;
  }
  return false;
}

// One row of the index of tracks: a run's first and last rowid, how many
// tracks it holds, and its text.
struct Run {
  std::int64_t first = 0, last = 0, tracks = 0;
  std::string text;
};

// Writes rows of the index of tracks.
class RunWriter {
 public:
  explicit RunWriter(const sqlite::Database& db) : db_(db) {}

  Status Insert(const Run& run) {
    if (!insert_) {
      auto prepared = db_.Prepare("INSERT INTO " + Fts(kTrackKind) + " (rowid, Text, Last, Tracks) VALUES (?, ?, ?, ?)");
      if (!prepared.ok()) return prepared.status();
      insert_ = std::move(prepared.value());
    }
    sqlite::ResetOnExit reset(insert_);
    insert_.BindInt(1, run.first);
    insert_.BindText(2, run.text);
    insert_.BindInt(3, run.last);
    insert_.BindInt(4, run.tracks);
    const int rc = insert_.Step();
    return rc == SQLITE_DONE ? Status::Ok() : db_.LastError(rc);
  }

 private:
  const sqlite::Database& db_;
  sqlite::Statement insert_;
};

// Tracks the index has passed that changed since (in rowid order, each
// once): each is split off its run and indexed again, with the changed
// tracks right beside it in its place; a deleted one is left out. What is
// left of a run keeps its text, which may now find more than it holds.
Status IndexChangedTracks(const sqlite::Database& db, const std::vector<std::int64_t>& tracks, FolderNames& names) {
  if (tracks.empty()) return Status::Ok();
  const std::string fts = Fts(kTrackKind);
  auto covering = db.Prepare("SELECT rowid, Last, Text FROM " + fts + " WHERE rowid <= ? ORDER BY rowid DESC LIMIT 1");
  auto remove = db.Prepare("DELETE FROM " + fts + " WHERE rowid = ?");
  auto count = db.Prepare("SELECT count(*) FROM " + TableName(kTrackKind) + " WHERE rowid >= ? AND rowid <= ?");
  auto read = db.Prepare(std::string("SELECT ") + Columns(kTrackKind) + " FROM " + TableName(kTrackKind) +
                         " WHERE rowid = ?");
  for (const Status& s : {covering.status(), remove.status(), count.status(), read.status()}) {
    if (!s.ok()) return s;
  }
  RunWriter runs(db);

  // The runs the changed tracks lie in, taken out.
  std::vector<Run> split;
  for (const std::int64_t rowid : tracks) {
    if (!split.empty() && rowid <= split.back().last) continue;
    sqlite::ResetOnExit reset(*covering);
    covering->BindInt(1, rowid);
    const int rc = covering->Step();
    if (rc == SQLITE_DONE) continue;
    if (rc != SQLITE_ROW) return db.LastError(rc);
    Run run{covering->ColumnInt(0), std::max(covering->ColumnInt(1), covering->ColumnInt(0)), 0,
            std::string(covering->ColumnText(2))};
    if (run.last < rowid) continue;
    sqlite::ResetOnExit removeReset(*remove);
    remove->BindInt(1, run.first);
    if (const int drc = remove->Step(); drc != SQLITE_DONE) return db.LastError(drc);
    split.push_back(std::move(run));
  }
  // What is left of them between the changed tracks, where tracks are left.
  const auto keep = [&](std::int64_t first, std::int64_t last, const std::string& text) -> Status {
    sqlite::ResetOnExit reset(*count);
    count->BindInt(1, first);
    count->BindInt(2, last);
    if (const int rc = count->Step(); rc != SQLITE_ROW) return db.LastError(rc);
    const std::int64_t left = count->ColumnInt(0);
    return left == 0 ? Status::Ok() : runs.Insert({first, last, left, text});
  };
  auto changed = tracks.begin();
  for (const Run& run : split) {
    std::int64_t from = run.first;
    bool tail = true;
    for (changed = std::lower_bound(changed, tracks.end(), run.first); changed != tracks.end() && *changed <= run.last;
         ++changed) {
      if (*changed > from) {
        if (Status s = keep(from, *changed - 1, run.text); !s.ok()) return s;
      }
      if (*changed == run.last) {
        tail = false;
        break;
      }
      from = *changed + 1;  // at most run.last
    }
    if (tail) {
      if (Status s = keep(from, run.last, run.text); !s.ok()) return s;
    }
  }
  // The changed tracks themselves, in runs of their own.
  std::vector<Row> group;
  std::int64_t groupFirst = 0;
  const auto writeGroup = [&]() -> Status {
    if (group.empty()) return Status::Ok();
    Run run{groupFirst, groupFirst + static_cast<std::int64_t>(group.size()) - 1,
            static_cast<std::int64_t>(group.size()), IndexText(FolderNames::RunText(group, names.Of(group.front())))};
    group.clear();
    return runs.Insert(run);
  };
  for (const std::int64_t rowid : tracks) {
    sqlite::ResetOnExit reset(*read);
    read->BindInt(1, rowid);
    const int rc = read->Step();
    if (rc == SQLITE_DONE) continue;  // deleted
    if (rc != SQLITE_ROW) return db.LastError(rc);
    Row values = ReadIndexedRow(kTrackKind, *read, 0);
    const bool joins = !group.empty() && rowid == groupFirst + static_cast<std::int64_t>(group.size()) &&
                       JoinsRun(group.size(), group.back(), values);
    if (!joins) {
      if (Status s = writeGroup(); !s.ok()) return s;
      groupFirst = rowid;
    }
    group.push_back(std::move(values));
  }
  return writeGroup();
}

// Rows changed since they were indexed (TrackwiseFindPending): indexed
// again, or taken out. Spends `budget`; false when rows were left for the
// next step.
Result<bool> IndexChangedRows(const sqlite::Database& db, int& budget, FolderNames& names) {
  bool complete = true;
  std::vector<std::pair<std::int64_t, std::int64_t>> changed;  // stored kind, rowid
  {
    auto pending = db.Prepare("SELECT Kind, Row FROM TrackwiseFindPending LIMIT ?");
    if (!pending.ok()) return pending.status();
    sqlite::ResetOnExit reset(*pending);
    pending->BindInt(1, budget + 1);
    int rc = SQLITE_ROW;
    while ((rc = pending->Step()) == SQLITE_ROW) changed.emplace_back(pending->ColumnInt(0), pending->ColumnInt(1));
    if (rc != SQLITE_DONE) return db.LastError(rc);
  }
  if (static_cast<int>(changed.size()) > budget) {
    changed.pop_back();
    complete = false;
  }
  budget -= static_cast<int>(changed.size());
  auto done = db.Prepare("DELETE FROM TrackwiseFindPending WHERE Kind = ? AND Row = ?");
  if (!done.ok()) return done.status();
  struct KindStatements {
    bool ready = false;
    std::optional<std::int64_t> builtTo;
    sqlite::Statement remove, read, insert;  // folders
  };
  std::array<KindStatements, kFindKinds> statements;
  std::vector<std::int64_t> tracks;  // changed tracks the index has passed
  for (const auto& [stored, rowid] : changed) {
    // A row of another version's kind is only taken away.
    if (const std::optional<int> kind = KindOf(stored)) {
      KindStatements& k = statements[*kind];
      if (!k.ready) {
        auto built = BuiltTo(db, *kind);
        if (!built.ok()) return built.status();
        k.ready = true;
        k.builtTo = built.value();
        if (*kind != kTrackKind) {
          auto remove = db.Prepare("DELETE FROM " + Fts(*kind) + " WHERE rowid = ?");
          auto read = db.Prepare(std::string("SELECT ") + Columns(*kind) + " FROM " + TableName(*kind) +
                                 " WHERE rowid = ?");
          auto insert = db.Prepare("INSERT INTO " + Fts(*kind) + " (rowid, Text) VALUES (?, ?)");
          if (!remove.ok()) return remove.status();
          if (!read.ok()) return read.status();
          if (!insert.ok()) return insert.status();
          k.remove = std::move(remove.value());
          k.read = std::move(read.value());
          k.insert = std::move(insert.value());
        }
      }
      // Rows past BuiltTo are indexed in their turn.
      if (k.builtTo && rowid <= *k.builtTo && *kind == kTrackKind) {
        tracks.push_back(rowid);
      } else if (k.builtTo && rowid <= *k.builtTo) {
        {
          sqlite::ResetOnExit reset(k.remove);
          k.remove.BindInt(1, rowid);
          if (const int rc = k.remove.Step(); rc != SQLITE_DONE) return db.LastError(rc);
        }
        sqlite::ResetOnExit reset(k.read);
        k.read.BindInt(1, rowid);
        const int rc = k.read.Step();
        if (rc == SQLITE_ROW) {
          sqlite::ResetOnExit insertReset(k.insert);
          k.insert.BindInt(1, rowid);
          k.insert.BindText(2, IndexText(SearchText(*kind, ReadRow(*kind, k.read, 0), names)));
          if (const int irc = k.insert.Step(); irc != SQLITE_DONE) return db.LastError(irc);
        } else if (rc != SQLITE_DONE) {
          return db.LastError(rc);
        }
      }
    }
    sqlite::ResetOnExit reset(*done);
    done->BindInt(1, stored);
    done->BindInt(2, rowid);
    if (const int rc = done->Step(); rc != SQLITE_DONE) return db.LastError(rc);
  }
  std::sort(tracks.begin(), tracks.end());
  tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
  if (Status s = IndexChangedTracks(db, tracks, names); !s.ok()) return s;
  return complete;
}

// Rows read for the index, whose texts are made on another thread while
// the rows before them are inserted: folding the text costs about a third
// of what the index costs to fill.
struct IndexBatch {
  int kind = 0;
  std::vector<std::int64_t> rowids;
  std::vector<Row> rows;
  std::vector<std::string> texts;  // folders: each row's
  // Tracks: where each run starts (runs end with the batch) and the names of
  // its folders; then the runs themselves.
  std::vector<std::size_t> runStarts;
  std::vector<FolderNames::Names> runFolders;
  std::vector<Run> runs;

  // Whether the track read last into the batch starts a run.
  bool StartsRun() const {
    const std::size_t at = rows.size() - 1;
    return at == 0 || !JoinsRun(at - runStarts.back(), rows[at - 1], rows[at]);
  }

  void MakeTexts() {
    if (kind != kTrackKind) {
      texts.resize(rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) texts[i] = IndexText(FindText(static_cast<Table>(kind), rows[i]));
    } else {
      runs.resize(runStarts.size());
      for (std::size_t r = 0; r < runStarts.size(); ++r) {
        const std::size_t begin = runStarts[r], end = r + 1 < runStarts.size() ? runStarts[r + 1] : rows.size();
        const std::span<const Row> tracks(rows.data() + begin, end - begin);
        runs[r] = {rowids[begin], rowids[end - 1], static_cast<std::int64_t>(end - begin),
                   IndexText(FolderNames::RunText(tracks, runFolders[r]))};
      }
    }
    // Freed here rather than by the thread that writes the index.
    rows.clear();
  }
  void Clear() {
    rowids.clear();
    rows.clear();
    texts.clear();
    runStarts.clear();
    runFolders.clear();
    runs.clear();
  }
};

// Rows never indexed (past BuiltTo), in rowid order, kind by kind. Spends
// `budget`; false when rows were left for the next step.
Result<bool> IndexNewRows(const sqlite::Database& db, int& budget, FolderNames& names) {
  constexpr std::size_t kBatchRows = 4096;
  bool complete = true;
  for (int kind = 0; kind < kFindKinds; ++kind) {
    if (budget <= 0) {
      complete = false;  // the next step tells
      break;
    }
    auto built = BuiltTo(db, kind);
    if (!built.ok()) return built.status();
    const std::optional<std::int64_t> builtTo = built.value();
    auto read = db.Prepare(std::string("SELECT rowid, ") + Columns(kind) + " FROM " + TableName(kind) +
                            (builtTo ? " WHERE rowid > ?1" : "") + " ORDER BY rowid LIMIT ?2");
    auto insert = db.Prepare("INSERT INTO " + Fts(kind) + " (rowid, Text) VALUES (?, ?)");
    if (!read.ok()) return read.status();
    if (!insert.ok()) return insert.status();
    std::optional<std::int64_t> last;
    RunWriter runs(db);
    const auto insertAll = [&](const IndexBatch& batch) -> Status {
      for (const Run& run : batch.runs) {
        if (Status s = runs.Insert(run); !s.ok()) return s;
      }
      if (!batch.runs.empty()) last = batch.runs.back().last;
      for (std::size_t i = 0; i < batch.texts.size(); ++i) {
        sqlite::ResetOnExit insertReset(*insert);
        insert->BindInt(1, batch.rowids[i]);
        insert->BindText(2, batch.texts[i]);
        if (const int rc = insert->Step(); rc != SQLITE_DONE) return db.LastError(rc);
        last = batch.rowids[i];
      }
      return Status::Ok();
    };
    {
      // Declared before the texts in the making, which are waited for when
      // they end (also on an early return).
      std::array<IndexBatch, 2> batches;
      batches[0].kind = batches[1].kind = kind;
      std::future<void> making;
      std::size_t reading = 0;
      sqlite::ResetOnExit reset(*read);
      if (builtTo) read->BindInt(1, *builtTo);
      read->BindInt(2, budget + 1);
      int rc = SQLITE_ROW;
      int taken = 0;
      for (bool more = true; more;) {
        IndexBatch& batch = batches[reading];
        batch.Clear();
        while (batch.rows.size() < kBatchRows && (rc = read->Step()) == SQLITE_ROW) {
          if (taken == budget) {
            complete = false;
            break;
          }
          ++taken;
          batch.rowids.push_back(read->ColumnInt(0));
          batch.rows.push_back(ReadIndexedRow(kind, *read, 1));
          if (kind == kTrackKind && batch.StartsRun()) {
            batch.runStarts.push_back(batch.rows.size() - 1);
            batch.runFolders.push_back(names.Of(batch.rows.back()));
          }
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return db.LastError(rc);
        more = rc == SQLITE_ROW && taken < budget;
        if (making.valid()) {
          making.get();
          if (Status s = insertAll(batches[1 - reading]); !s.ok()) return s;
        }
        // On another thread when one can be started; else when its texts are asked for.
        making = std::async(std::launch::async | std::launch::deferred, [&batch] { batch.MakeTexts(); });
        reading = 1 - reading;
      }
      making.get();
      if (Status s = insertAll(batches[1 - reading]); !s.ok()) return s;
      budget -= taken;
    }
    if (last) {
      auto state = db.Prepare("UPDATE TrackwiseFindState SET BuiltTo = ? WHERE Kind = ?");
      if (!state.ok()) return state.status();
      state->BindInt(1, *last);
      state->BindInt(2, Stored(kind));
      if (const int rc = state->Step(); rc != SQLITE_DONE) return db.LastError(rc);
    }
  }
  return complete;
}

}  // namespace

Result<bool> Finder::IndexStep(int rows) const {
  auto behind = Behind(db_);
  if (!behind.ok()) return behind.status();
  if (!behind.value()) return true;
  sqlite::Transaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  int budget = rows;
  FolderNames names(db_);
  auto changed = IndexChangedRows(db_, budget, names);
  if (!changed.ok()) return changed.status();
  auto fresh = IndexNewRows(db_, budget, names);
  if (!fresh.ok()) return fresh.status();
  if (Status committed = transaction.Commit(); !committed.ok()) return committed;
  return changed.value() && fresh.value();
}

Status Finder::ForgetKind(int kind) const {
  const std::string k = std::to_string(Stored(kind));
  return db_.Exec("DELETE FROM " + Fts(kind) + "; UPDATE TrackwiseFindState SET BuiltTo = NULL WHERE Kind = " + k +
                  "; DELETE FROM TrackwiseFindPending WHERE Kind = " + k + ";");
}

Status Finder::ForgetRenumberedRows() const {
  if (!HasStructures()) return Status::Ok();
  sqlite::Transaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  for (int kind = 0; kind < kFindKinds; ++kind) {
    // The rowid is the identifier only for a single INTEGER PRIMARY KEY.
    auto aliased = db_.Prepare(
        "SELECT count(*) = 1 AND sum(pk = 1 AND upper(type) = 'INTEGER') = 1 FROM pragma_table_info(?) WHERE pk > 0");
    if (!aliased.ok()) return aliased.status();
    aliased->BindText(1, TableName(kind));
    const int rc = aliased->Step();
    if (rc != SQLITE_ROW) return db_.LastError(rc);
    const bool keepsRowids = aliased->ColumnInt(0) == 1;
    aliased->Reset();
    if (keepsRowids) continue;
    if (Status s = ForgetKind(kind); !s.ok()) return s;
  }
  return transaction.Commit();
}


Result<bool> Finder::IndexAgrees(std::vector<std::string>* disagreeing) const {
  if (!HasStructures()) return true;
  // The counts of one state of the file: in a read transaction of their own
  // unless the caller holds one.
  const bool own = sqlite3_get_autocommit(db_.get()) != 0;
  if (own) {
    if (Status begun = db_.Exec("BEGIN"); !begun.ok()) return begun;
  }
  struct EndRead {
    const sqlite::Database& db;
    bool own;
    ~EndRead() {
      if (own) db.Exec("COMMIT");
    }
  } end{db_, own};
  bool agrees = true;
  for (int kind = 0; kind < kFindKinds; ++kind) {
    auto built = BuiltTo(db_, kind);
    if (!built.ok()) return built.status();
    if (!built.value()) continue;  // nothing indexed: nothing to disagree
    // Only a complete index is counted: then every row of the table is in
    // it, and the table's count is cheap (its smallest index).
    const std::string table = TableName(kind);
    auto past = Count(db_, "SELECT EXISTS (SELECT 1 FROM " + table + " WHERE rowid > ?)", *built.value());
    if (!past.ok()) return past.status();
    if (past.value() != 0) continue;
    auto rows = Count(db_, "SELECT count(*) FROM " + table);
    // A row of the index of tracks says how many tracks it holds.
    auto indexed = Count(db_, kind == kTrackKind ? "SELECT CAST(total(Tracks) AS INTEGER) FROM " + Fts(kind)
                                                 : "SELECT count(*) FROM " + Fts(kind) + "_content");
    auto pending = Count(db_, "SELECT count(*) FROM TrackwiseFindPending WHERE Kind = ?", Stored(kind));
    if (!rows.ok()) return rows.status();
    if (!indexed.ok()) return indexed.status();
    if (!pending.ok()) return pending.status();
    // A row changed since it was indexed may be in the index or not yet.
    const std::int64_t difference = rows.value() - indexed.value();
    if (difference > pending.value() || -difference > pending.value()) {
      agrees = false;
      if (disagreeing) disagreeing->push_back(table);
    }
  }
  return agrees;
}

Result<std::vector<std::string>> Finder::ForgetDisagreeingIndexes() const {
  if (!HasStructures()) return std::vector<std::string>();
  sqlite::Transaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  std::vector<std::string> tables;
  auto agrees = IndexAgrees(&tables);
  if (!agrees.ok()) return agrees.status();
  if (tables.empty()) return tables;
  for (int kind = 0; kind < kFindKinds; ++kind) {
    if (std::find(tables.begin(), tables.end(), TableName(kind)) == tables.end()) continue;
    if (Status s = ForgetKind(kind); !s.ok()) return s;
  }
  if (Status s = transaction.Commit(); !s.ok()) return s;
  return tables;
}

std::vector<std::string> Finder::EnsureIndexAgrees(bool mayWrite) {
  if (mayWrite) {
    auto dropped = ForgetDisagreeingIndexes();
    if (dropped.ok()) return dropped.value();
  }
  std::vector<std::string> tables;
  auto agrees = IndexAgrees(&tables);
  if (agrees.ok() && !agrees.value()) IgnoreIndex();
  return tables;
}

Status Finder::SetBuilding(bool building) const {
  // FTS5 keeps a step's terms in memory (up to 'hashsize' bytes) and writes
  // them as one segment when the step ends, and merges segments once
  // 'automerge' of them lie on one level. While a whole index is built, 16
  // keeps it from merging small segments again and again; afterwards the
  // merging that small steps want is restored. Both are kept in the file.
  const auto configure = [this](const char* option, int value) -> Status {
    for (int kind = 0; kind < kFindKinds; ++kind) {
      const std::string fts = Fts(kind);
      if (Status s = db_.Exec("INSERT INTO " + fts + " (" + fts + ", rank) VALUES ('" + option + "', " +
                              std::to_string(value) + ")");
          !s.ok()) {
        return s;
      }
    }
    return Status::Ok();
  };
  if (!building) return configure("automerge", 4);
  if (Status s = configure("hashsize", 64 << 20); !s.ok()) return s;
  return configure("automerge", 16);
}

Result<SuspendedTriggers> Finder::SuspendInsertTriggers() const {
  SuspendedTriggers suspended;
  if (!HasStructures()) return suspended;
  // A row inserted without a rowid takes the one after the largest, unless
  // the largest is the last there is; the import's own identifiers come
  // after the largest too.
  constexpr std::int64_t kRoom = std::int64_t{1} << 40;
  for (int kind = 0; kind < kFindKinds; ++kind) {
    auto largest = db_.Prepare("SELECT max(rowid) FROM " + TableName(kind));
    if (!largest.ok()) return largest.status();
    sqlite::ResetOnExit reset(*largest);
    if (const int rc = largest->Step(); rc != SQLITE_ROW) return db_.LastError(rc);
    if (largest->ColumnType(0) == SQLITE_NULL) continue;
    if (largest->ColumnInt(0) > std::numeric_limits<std::int64_t>::max() - kRoom) return SuspendedTriggers{};
    suspended.largest[kind] = largest->ColumnInt(0);
  }
  std::vector<std::string> names;
  for (int kind = 0; kind < kFindKinds; ++kind) {
    names.push_back("TrackwiseFind" + TableName(kind) + "Insert");
    if (kind != kTrackKind) names.push_back("TrackwiseFind" + TableName(kind) + "TracksInsert");
  }
  auto sql = db_.Prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?");
  if (!sql.ok()) return sql.status();
  for (const std::string& name : names) {
    sqlite::ResetOnExit reset(*sql);
    sql->BindText(1, name);
    const int rc = sql->Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SuspendedTriggers{} : Result<SuspendedTriggers>(db_.LastError(rc));
    suspended.triggers.emplace_back(name, std::string(sql->ColumnText(0)));
  }
  // All of them or none.
  if (Status s = db_.Exec("SAVEPOINT TrackwiseSuspend"); !s.ok()) return s;
  for (const auto& [name, text] : suspended.triggers) {
    if (Status dropped = db_.Exec("DROP TRIGGER \"" + name + "\""); !dropped.ok()) {
      db_.Exec("ROLLBACK TO TrackwiseSuspend; RELEASE TrackwiseSuspend");
      return dropped;
    }
  }
  if (Status s = db_.Exec("RELEASE TrackwiseSuspend"); !s.ok()) return s;
  return suspended;
}

Status Finder::ResumeInsertTriggers(const SuspendedTriggers& suspended) const {
  if (suspended.triggers.empty()) return Status::Ok();
  // The rows inserted since: past the largest rowid before.
  const auto since = [&suspended](int kind, const std::string& table) {
    const auto& largest = suspended.largest[kind];
    return largest ? table + ".rowid > " + std::to_string(*largest) : std::string("1");
  };
  // Each row past the rows indexed, as each table's insert trigger records it.
  for (int kind = 0; kind < kFindKinds; ++kind) {
    auto built = BuiltTo(db_, kind);
    if (!built.ok()) return built.status();
    if (!built.value()) continue;
    const std::string table = TableName(kind);
    if (Status s = db_.Exec("INSERT OR IGNORE INTO TrackwiseFindPending SELECT " + std::to_string(Stored(kind)) + ", rowid FROM " +
                            table + " WHERE " + since(kind, table) + " AND rowid <= " + std::to_string(*built.value()));
        !s.ok()) {
      return s;
    }
  }
  // The tracks indexed before that are filed in a new folder, as the
  // folders' triggers record them; from each new folder to its tracks.
  auto tracksBuilt = BuiltTo(db_, kTrackKind);
  if (!tracksBuilt.ok()) return tracksBuilt.status();
  if (tracksBuilt.value()) {
    const std::string pending =
        "INSERT OR IGNORE INTO TrackwiseFindPending SELECT " + std::to_string(kTrackRunsKind) + ", Track.rowid FROM ";
    const std::string indexed = " AND Track.rowid <= " + std::to_string(*tracksBuilt.value());
    const std::string sql[] = {
        pending + "Category CROSS JOIN Track WHERE " + since(0, "Category") +
            " AND Track.CategoryID IN (Category.CategoryID)" + indexed,
        pending + "Artist CROSS JOIN Track WHERE " + since(1, "Artist") +
            " AND Track.CategoryID IN (Artist.CategoryID) AND Track.ArtistID IN (Artist.ArtistID)" + indexed,
        pending + "Album CROSS JOIN Track WHERE " + since(2, "Album") +
            " AND Track.CategoryID IN (SELECT CategoryID FROM Artist WHERE ArtistID IN (Album.ArtistID)"
            " UNION SELECT CategoryID FROM Category WHERE Album.ArtistID = -1)"
            " AND Track.ArtistID IN (Album.ArtistID) AND Track.AlbumID IN (Album.AlbumID)" + indexed,
    };
    for (const std::string& statement : sql) {
      if (Status s = db_.Exec(statement); !s.ok()) return s;
    }
  }
  for (const auto& [name, text] : suspended.triggers) {
    if (Status s = db_.Exec(text); !s.ok()) return s;
  }
  return Status::Ok();
}

Status Finder::IndexAll(const std::function<void(std::int64_t)>& progress) const {
  // Steps of many rows, each holding the file for about a second: a whole
  // build writes a few large segments.
  constexpr int kStep = 100000;
  if (Status s = SetBuilding(true); !s.ok()) return s;
  std::int64_t done = 0;
  for (;;) {
    auto step = IndexStep(kStep);
    if (!step.ok()) return step.status();
    done += kStep;
    if (step.value()) return SetBuilding(false);
    if (progress) progress(done);
  }
}

FindResult Finder::Find(const std::vector<std::string>& words, std::size_t limit, std::array<bool, kFindKinds> kinds,
                        const std::function<bool()>& cancelled) const {
  FindResult result;
  if (words.empty()) return result;
  const bool indexed = !ignoreIndex_ && HasStructures();
  for (int kind = 0; kind < kFindKinds && !result.cancelled; ++kind) {
    if (!kinds[kind]) continue;
    KindSearch search(db_, kind, words, limit, cancelled);
    bool more = false;
    result.status = search.Run(indexed, result.hits, more, result.cancelled);
    result.more[kind] = more;
    if (!result.status.ok()) break;
  }
  return result;
}

}  // namespace trackwise::catalogue
