// Recordsets: the one way the program reads and changes a catalogue.
//
// A table recordset (updatable) covers a whole table in ascending identifier
// order and sees every change made through the catalogue at once. A snapshot
// (read-only) walks a table in its display order; rows added after it was
// opened or re-queried stay out of it until the next Requery().
//
// Neither kind copies its table into memory: rows are fetched in small,
// growing batches by indexed queries that continue after the current row's
// key, and no statement stays open between calls, so no read lock is held
// while the program waits for the user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/criterion.h"
#include "catalogue/schema.h"
#include "catalogue/value.h"
#include "common/status.h"
#include "platform/sqlite.h"

namespace trackwise::catalogue {

using Row = std::vector<Value>;

// A column of the statement's current row in its storage class.
Value ReadValue(const sqlite::Statement& stmt, int column);
// Binds a value in the storage class it was read in, so that it compares
// with the file's values as the file's own did.
void BindValue(sqlite::Statement& stmt, int index, const Value& v);

class Recordset {
 public:
  enum class Kind { kTable, kSnapshot };

  // Opens a recordset over `table`, positioned at its first row. `db` must
  // outlive the recordset. A read that fails (a damaged file) is also kept
  // in `readErrors`, when given and still empty, for whoever shows it.
  static Result<std::unique_ptr<Recordset>> Open(const sqlite::Database& db, Table table, Kind kind,
                                                 std::shared_ptr<Status> readErrors = {});

  Kind kind() const { return kind_; }
  const TableDef& def() const { return def_; }

  // Position. BOF and EOF are both set when the recordset holds no row.
  bool IsBOF() const { return bof_; }
  bool IsEOF() const { return eof_; }
  bool NoMatch() const { return noMatch_; }
  void MoveFirst();
  void MoveNext();
  void MoveLast();

  // Finds the first (next) row in the recordset's order that matches every
  // term; texts compare as the catalogue compares them. Returns whether one
  // was found; without a match the position stays where it was.
  bool FindFirst(const Criterion& criterion);
  bool FindNext(const Criterion& criterion);

  // Rows in the recordset (for a snapshot: as of its last Requery).
  std::int64_t RecordCount();
  // The largest value of a field in the recordset, as the field orders
  // (Null when it holds no row or only empty values): one indexed read,
  // the position unchanged.
  Result<Value> Largest(std::string_view field);

  // A field of the current row by name; Null when there is no current row.
  const Value& Field(std::string_view name) const;
  bool HasCurrentRow() const { return onRow_; }

  // Re-runs the query: a snapshot then includes every row added since, and
  // the position returns to the first row.
  Status Requery();

  // The error of the last move or find that failed, if any.
  const Status& LastError() const { return lastError_; }

  // Writing (table recordsets only). AddNew or Edit opens the edit buffer,
  // SetField fills it, Update writes it. A failed Update keeps the buffer so
  // that a caller can change a field and try again; CancelUpdate drops it.
  Status AddNew();
  Status Edit();
  Status SetField(std::string_view name, Value value);
  Status Update();
  void CancelUpdate();
  Status Delete();
  // Every row of the table that matches the criterion, whole (its fields
  // as stored, then its row ID), in one statement: what DeleteAll would
  // take, kept to put back.
  Result<std::vector<Row>> RowsMatching(const Criterion& criterion);
  // The row ID of the current row (0: none), for MoveToBookmark.
  std::int64_t Bookmark() const { return CurrentRowid(); }
  // The current row whole, as RowsMatching gives rows (empty: none).
  Row CurrentRow() const { return onRow_ ? *position_ : Row(); }

  // Deletes every row that matches the criterion, in one statement, and
  // returns how many went: the result of finding, deleting and finding the
  // next row until none is left. The recordset then stands on no row.
  Result<std::int64_t> DeleteAll(const Criterion& criterion);

  // Bookmark of the last row written by Update: its row ID (0: none).
  std::int64_t LastModified() const { return lastModified_; }
  Status MoveToBookmark(std::int64_t bookmark);

 private:
  struct Window {
    std::vector<Row> rows;
    std::size_t next = 0;               // index of the next row to hand out
    std::optional<Criterion> filter;    // nullopt: plain moves
    bool complete = false;              // nothing follows rows.back()
    std::int64_t stamp = 0;             // connection change count at fetch time
    std::size_t size = 0;               // batch size used for this window
    bool valid = false;
  };
  // A walk of a snapshot with a filter: the rows that match, in display
  // order, handed out a window at a time. One query and one sort in this
  // process, instead of SQLite sorting the rows left anew for every window
  // (names compare through a collation no index has, so each window would
  // cost a sort of the whole rest). Laid out again from the last row shown
  // when this connection changed the catalogue.
  struct SortedPass {
    std::optional<Criterion> filter;
    std::vector<Row> rows;
    std::size_t next = 0;
    std::int64_t stamp = 0;
    bool valid = false;
  };
  enum class EditMode { kNone, kAdd, kEdit };

  Recordset(const sqlite::Database& db, Table table, Kind kind, std::shared_ptr<Status> readErrors);

  // The cached statement for `key`, prepared from `sql()` on first use.
  template <class MakeSql>
  Status Prepare(const std::string& key, MakeSql&& sql, sqlite::Statement*& out) {
    auto it = statements_.find(key);
    if (it == statements_.end()) {
      auto prepared = db_.Prepare(sql());
      if (!prepared.ok()) return prepared.status();
      it = statements_.emplace(key, std::move(prepared.value())).first;
    }
    out = &it->second;
    return Status::Ok();
  }
  Status CheckCriterion(const Criterion& criterion) const;
  // How one term of a criterion compares: an empty value with IS; a whole
  // number on an identifier field of a table without types (where a row may
  // hold 7 as a number or as the text '7') with IN, finding either; any
  // other value with =.
  enum class TermForm { kEmpty, kEither, kEqual };
  TermForm FormOf(const Criterion::Term& term) const;
  // The part of a statement's cache key that a criterion decides, its
  // condition on one term, and the binding of its values from parameter
  // `index` on (returns the next index).
  std::string CriterionKey(const Criterion& criterion) const;
  std::string TermSql(const Criterion::Term& term) const;
  // " WHERE term AND term ..." of the criterion (empty without terms).
  std::string WhereSql(const Criterion& criterion) const;
  int BindTerm(sqlite::Statement& stmt, int index, const Criterion::Term& term) const;
  Status FetchWindow(const std::optional<Criterion>& filter, const Row* after, std::size_t size);
  // The order key of a row: bytes that compare as the display order does.
  std::string OrderKey(const Row& row) const;
  // Lays out the sorted pass of `filter` for the rows after `after` (all
  // rows without it).
  Status StartSortedPass(const Criterion& filter, const Row* after);
  // The next window of the sorted pass.
  void TakeSortedWindow(const Criterion& filter);
  Status FetchRowByRowid(std::int64_t rowid, const Criterion* filter, std::optional<Row>& out);
  Status ReadMaxRowid();
  // The SQL of a field (or of the row ID) as it compares and orders.
  std::string Column(int index) const;
  // The value a row has in the order at `index`: a field, the row ID, or the
  // album number key.
  Value OrderValue(const Row& row, int index) const;
  // Keeps a failed read as the last error (and in the shared read errors).
  void Failed(const Status& status);
  void ReadRow(sqlite::Statement& stmt, Row& row) const;
  // Hands out the next row of the window (fetching more as needed);
  // false when none is left or an error occurred.
  bool Advance(const std::optional<Criterion>& filter);
  // Stands on row `index` of the window, or on a row of its own.
  void StandOnWindowRow(std::size_t index);
  void StandOnRow(Row row);
  // Replaces the window; a position inside the old one is kept as a copy.
  void ReplaceWindow(Window window);
  void ResetPosition();
  std::int64_t ChangeStamp() const;
  std::int64_t CurrentRowid() const;

  const sqlite::Database& db_;
  const TableDef& def_;
  Kind kind_;
  std::shared_ptr<Status> readErrors_;
  std::vector<int> order_;  // field indexes of the order, the row ID last
  int idIndex_ = 0;
  int rowidIndex_ = 0;  // rows hold the row ID after the fields
  std::string columns_;
  // Per field: an integer field whose column has no INTEGER affinity, where
  // a whole number may be stored as a text.
  std::vector<bool> looseNumber_;
  std::int64_t maxRowid_ = 0;  // snapshots: the largest row ID at Requery
  std::optional<std::int64_t> count_;

  // The row the recordset stands on, or last stood on: the next move
  // continues after it. It points into window_.rows or at detached_, so a
  // walk never copies rows.
  Row* position_ = nullptr;
  bool onRow_ = false;  // position_ is a current row (not deleted, not past the end)
  std::optional<Row> detached_;
  bool bof_ = true;
  bool eof_ = true;
  bool noMatch_ = false;
  Window window_;
  SortedPass pass_;
  Status lastError_;

  EditMode edit_ = EditMode::kNone;
  Row buffer_;
  std::vector<bool> dirty_;
  std::int64_t editRowid_ = 0;
  std::int64_t lastModified_ = 0;

  std::unordered_map<std::string, sqlite::Statement> statements_;
};

}  // namespace trackwise::catalogue
