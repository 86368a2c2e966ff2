/*
 * Implements Recordset, a cursor over one catalogue table in SQLite that is walked row by row and,
 * for the table kind, edited through a buffer. Rows are read in windows, each fetch asking for the
 * rows after a given row in the recordset's order, which ends in the row ID, so a walk continues
 * from position_ without offsets. A snapshot holds only rows up to the maximum row ID read at
 * Requery and, when walked with a filter, sorts all matching rows once in memory by OrderKey.
 * position_ points into the current window or into detached_, and ReplaceWindow keeps it valid
 * when the window changes. Statements are built once per shape under a short key through Prepare,
 * and values are bound rather than written into the SQL.
 */
#include "catalogue/recordset.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/collation.h"

namespace trackwise::catalogue {

namespace {

// Batches start small (a find of one row must stay cheap) and grow while a
// walk goes on, up to a bound that keeps memory flat on any table size.
constexpr std::size_t kFirstTableBatch = 1;
// First batch of a snapshot walk without a filter; a table starts with kFirstTableBatch, and both
// then grow through Grow.
constexpr std::size_t kFirstSnapshotBatch = 16;
constexpr std::size_t kMaxBatch = 1024;

// Each batch is four times the previous, at least 16 and at most kMaxBatch: 1, 16, 64, 256, 1024,
// 1024.
std::size_t Grow(std::size_t size) { return std::min(kMaxBatch, std::max<std::size_t>(16, size * 4)); }

// Returned by reference from Field when there is no value to give, so it must outlive every such
// reference.
const Value kNull;

}  // namespace

// A value that is none of integer, real, text or BLOB is bound as NULL.
void BindValue(sqlite::Statement& stmt, int index, const Value& v) {
  if (v.IsInt()) {
    stmt.BindInt(index, v.ToInt());
  } else if (v.IsReal()) {
    stmt.BindReal(index, v.AsReal());
  } else if (v.IsText()) {
    stmt.BindText(index, v.AsBytes());
  } else if (v.IsBlob()) {
    stmt.BindBlob(index, v.AsBytes());
  } else {
    stmt.BindNull(index);
  }
}

// The default branch takes SQLITE_TEXT; a BLOB is wrapped in Blob so it stays apart from text.
Value ReadValue(const sqlite::Statement& stmt, int column) {
  switch (stmt.ColumnType(column)) {
    case SQLITE_NULL: return Value();
    case SQLITE_INTEGER: return Value(stmt.ColumnInt(column));
    case SQLITE_FLOAT: return Value(stmt.ColumnReal(column));
    case SQLITE_BLOB: return Value(Blob{std::string(stmt.ColumnBlob(column))});
    default: return Value(std::string(stmt.ColumnText(column)));
  }
}

namespace {

Status NotUpdatable() { return Status::Error(Status::Code::kInvalid, "The recordset is read-only"); }

// The place in an order of the album number key (kAlbumNumberKey), which no
// field has.
constexpr int kAlbumNumberIndex = -2;
// The key of a track without a number, or outside an album: after every
// number, so that such tracks keep their order by title.
constexpr std::int64_t kNoNumber = std::numeric_limits<std::int64_t>::max();

}  // namespace

// Each row holds the table's fields and then the row ID, so rowidIndex_ equals the field count. A
// snapshot sorts by the definition's sortedOrder, with the album number key mapped to
// kAlbumNumberIndex; a table walks by its identifier field.
Recordset::Recordset(const sqlite::Database& db, Table table, Kind kind, std::shared_ptr<Status> readErrors)
    : db_(db), def_(Definition(table)), kind_(kind), readErrors_(std::move(readErrors)) {
  idIndex_ = def_.FieldIndex(def_.idField);
  rowidIndex_ = static_cast<int>(def_.fields.size());
  if (kind_ == Kind::kSnapshot) {
    for (std::string_view name : def_.sortedOrder) {
      order_.push_back(name == kAlbumNumberKey ? kAlbumNumberIndex : def_.FieldIndex(name));
    }
  } else {
    order_.push_back(idIndex_);
  }
  // The row ID ends every order: it is unique and never empty, so a walk
  // always moves on, whatever the other fields hold.
  order_.push_back(rowidIndex_);
  // columns_ lists the fields in definition order and ends with rowid, matching the indexes
  // ReadRow fills.
  for (const FieldDef& field : def_.fields) {
    if (!columns_.empty()) columns_ += ", ";
    columns_ += field.name;
  }
  columns_ += ", rowid";
}

Result<std::unique_ptr<Recordset>> Recordset::Open(const sqlite::Database& db, Table table, Kind kind,
                                                   std::shared_ptr<Status> readErrors) {
  std::unique_ptr<Recordset> rs(new Recordset(db, table, kind, std::move(readErrors)));
  // The declared types, as SQLite gives a column its affinity: one whose
  // type names INT stores a whole number as a number, whatever was written.
  rs->looseNumber_.assign(rs->def_.fields.size(), false);
  // Only fields defined as integers are checked. A column whose declared type lacks INT may hold a
  // whole number written as text, so such a field is marked loose and its searches match both
  // forms (see FormOf).
  auto types = db.Prepare("SELECT upper(type) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
  if (!types.ok()) return types.status();
  for (std::size_t i = 0; i < rs->def_.fields.size(); ++i) {
    if (rs->def_.fields[i].type != FieldType::kInteger) continue;
    // Resets the statement at the end of each pass so it can be bound and stepped again.
    sqlite::ResetOnExit reset(*types);
    types->BindText(1, rs->def_.name);
    types->BindText(2, rs->def_.fields[i].name);
    // A column with no row here counts as not integer, which marks the field loose.
    const bool integer = types->Step() == SQLITE_ROW && types->ColumnText(0).find("INT") != std::string_view::npos;
    rs->looseNumber_[i] = !integer;
  }
  // Requery reads the snapshot bound and moves to the first row, so an opened recordset is already
  // positioned.
  Status status = rs->Requery();
  if (!status.ok()) return status;
  return rs;
}

// Runs before any SQL is built, since that SQL uses the field index of every term.
Status Recordset::CheckCriterion(const Criterion& criterion) const {
  for (const auto& term : criterion.terms()) {
    if (def_.FieldIndex(term.field) < 0) {
      return Status::Error(Status::Code::kInvalid,
                           "Unknown field " + term.field + " in table " + std::string(def_.name));
    }
  }
  return Status::Ok();
}

// NULL needs IS, since = never matches it; a whole number searched in a loose field needs both its
// number and its text form.
Recordset::TermForm Recordset::FormOf(const Criterion::Term& term) const {
  if (term.value.IsNull()) return TermForm::kEmpty;
  const int index = def_.FieldIndex(term.field);
  if (index >= 0 && looseNumber_[index] && WholeNumber(term.value)) return TermForm::kEither;
  return TermForm::kEqual;
}

// Describes the statement's shape, not its values: one character for the field index ('0' + index)
// and one for the form, so field 2 compared by equality gives "2=" and a NULL search on field 4
// gives "4n".
std::string Recordset::CriterionKey(const Criterion& criterion) const {
  std::string key;
  for (const auto& term : criterion.terms()) {
    key += static_cast<char>('0' + def_.FieldIndex(term.field));
    const TermForm form = FormOf(term);
    key += form == TermForm::kEmpty ? 'n' : form == TermForm::kEither ? 'e' : '=';
  }
  return key;
}

std::string Recordset::WhereSql(const Criterion& criterion) const {
  std::string where;
  for (const auto& term : criterion.terms()) where += (where.empty() ? " WHERE " : " AND ") + TermSql(term);
  return where;
}

// Column adds the field's collation, so equality compares as the field sorts.
std::string Recordset::TermSql(const Criterion::Term& term) const {
  const std::string column = Column(def_.FieldIndex(term.field));
  switch (FormOf(term)) {
    case TermForm::kEmpty: return column + " IS ?";
    case TermForm::kEither: return column + " IN (?, ?)";
    case TermForm::kEqual: break;
  }
  return column + " = ?";
}

// Returns the next free parameter index: kEither takes two, so the value 7 bound at 3 puts 7 at 3
// and "7" at 4, and returns 5.
int Recordset::BindTerm(sqlite::Statement& stmt, int index, const Criterion::Term& term) const {
  if (FormOf(term) != TermForm::kEither) {
    BindValue(stmt, index, term.value);
    return index + 1;
  }
  const std::int64_t number = *WholeNumber(term.value);
  stmt.BindInt(index, number);
  stmt.BindText(index + 1, std::to_string(number));
  return index + 2;
}

// Counts the rows this connection has inserted, updated or deleted since it opened; a window or
// pass stamped with another count may be out of date.
std::int64_t Recordset::ChangeStamp() const { return sqlite3_total_changes64(db_.get()); }

// 0 when the recordset is off a row.
std::int64_t Recordset::CurrentRowid() const { return onRow_ ? (*position_)[rowidIndex_].ToInt() : 0; }

// rowid and the album number key compare as plain values; other fields get a COLLATE by their
// Compare, so ORDER BY and the comparisons in the SQL follow the same collation as OrderKey.
std::string Recordset::Column(int index) const {
  if (index == rowidIndex_) return "rowid";
  if (index == kAlbumNumberIndex) {
    // Spelled out as OrderValue computes it.
    return "(CASE WHEN typeof(AlbumID) = 'integer' AND AlbumID <> -1 AND typeof(TrackNum) = 'integer' AND "
           "TrackNum > 0 THEN TrackNum ELSE " +
           std::to_string(kNoNumber) + " END)";
  }
  const FieldDef& field = def_.fields[index];
  switch (field.compare) {
    case Compare::kName: return std::string(field.name) + " COLLATE " + kNameCollation;
    case Compare::kExact: return std::string(field.name) + " COLLATE BINARY";
    case Compare::kNumber: break;
  }
  return std::string(field.name);
}

// For the album number key: AlbumID 12 with TrackNum 3 gives 3; AlbumID -1, a TrackNum of 0 or
// below, or either not an integer gives kNoNumber.
Value Recordset::OrderValue(const Row& row, int index) const {
  if (index != kAlbumNumberIndex) return row[index];
  const Value& album = row[def_.FieldIndex("AlbumID")];
  const Value& number = row[def_.FieldIndex("TrackNum")];
  if (album.IsInt() && album.ToInt() != -1 && number.IsInt() && number.ToInt() > 0) return number;
  return Value(kNoNumber);
}

namespace {

// Bytes of a whole number that compare as the number does.
void AppendOrdered(std::string& key, std::uint64_t bits) {
  // Most significant byte first, so std::string comparison, which compares bytes as unsigned,
  // orders the keys as the unsigned values.
  for (int shift = 56; shift >= 0; shift -= 8) key += static_cast<char>((bits >> shift) & 0xFF);
}

// Bytes that compare as the bytes do and end where they end: a zero inside
// is written 0 1, the end 0 0.
void AppendEscaped(std::string& key, std::string_view bytes) {
  // Example: "a" gives a 0 0 and "a\0b" gives a 0 1 b 0 0, so "a" sorts first, as a shorter prefix
  // does byte for byte.
  for (const char c : bytes) {
    key += c;
    if (c == '\0') key += '\x01';
  }
  key += '\0';
  key += '\0';
}

}  // namespace

// Each order field adds a type tag (1 NULL, 2 number, 3 text, 4 BLOB) and then its value, so
// comparing two keys as strings compares the rows in the recordset's order; the row ID at the end
// makes every key unique.
std::string Recordset::OrderKey(const Row& row) const {
  // As SQLite orders values: NULL, then numbers (whole and real by their
  // value), then texts (by the field's collation), then BLOBs (by bytes).
  std::string key;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    // The row's own value where there is one: no copy of a long name.
    const Value computed = order_[i] == kAlbumNumberIndex ? OrderValue(row, order_[i]) : Value();
    const Value& value = order_[i] == kAlbumNumberIndex ? computed : row[order_[i]];
    // The row ID and the album number key have no field definition and compare as numbers.
    const Compare compare = order_[i] >= 0 && order_[i] < static_cast<int>(def_.fields.size())
                                ? def_.fields[order_[i]].compare
                                : Compare::kNumber;
    if (value.IsNull()) {
      key += '\x01';
    } else if (value.IsInt() || value.IsReal()) {
      key += '\x02';
      // Zero has one key whatever its sign, as SQLite compares it.
      const double number = value.IsInt() ? static_cast<double>(value.ToInt()) : value.AsReal() + 0.0;
      std::uint64_t bits = 0;
      std::memcpy(&bits, &number, sizeof bits);
      // Negative doubles get all bits flipped and the others only the sign bit, so the unsigned
      // value grows with the number.
      AppendOrdered(key, (bits >> 63) ? ~bits : bits ^ (std::uint64_t{1} << 63));
      // Whole numbers a double cannot tell apart, told apart by their value;
      // a real at 2^63 or above is larger than every whole number.
      std::int64_t whole = std::numeric_limits<std::int64_t>::min();
      char beyond = 0;
      // Example: the integers 2^53 and 2^53 + 1 give the same double and differ only in this
      // second part; a real below -2^63 keeps the minimum here.
      if (value.IsInt()) {
        whole = value.ToInt();
      } else if (number >= 0x1p63) {
        whole = std::numeric_limits<std::int64_t>::max();
        beyond = 1;
      } else if (number >= -0x1p63) {
        whole = static_cast<std::int64_t>(number);
      }
      // Biased by 2^63 so that negative integers come below positive ones as unsigned values.
      AppendOrdered(key, static_cast<std::uint64_t>(whole) ^ (std::uint64_t{1} << 63));
      key += beyond;
    } else if (value.IsText()) {
      key += '\x03';
      if (compare == Compare::kName) {
        // A name-compared text takes NameSortKey's bytes; any other text is compared by its raw
        // bytes.
        key += NameSortKey(value.AsBytes());
      } else {
        AppendEscaped(key, value.AsBytes());
      }
    } else {
      key += '\x04';
      AppendEscaped(key, value.AsBytes());
    }
  }
  return key;
}

// Reads every matching row up to maxRowid_, keys each with OrderKey, keeps those after `after` and
// sorts them in memory; the pass then feeds windows through TakeSortedWindow. Memory grows with
// the number of matching rows.
Status Recordset::StartSortedPass(const Criterion& filter, const Row* after) {
  pass_ = SortedPass();
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(
      "P" + CriterionKey(filter),
      [&] {
        // The matching row IDs first (from an index of the filter's fields
        // where there is one), then the rows in row ID order: the table read
        // front to back, not one page jump a row.
        std::string sql = "SELECT " + columns_ + " FROM " + std::string(def_.name) +
                          " WHERE rowid IN (SELECT rowid FROM " + std::string(def_.name) + " WHERE rowid <= ?";
        for (const auto& term : filter.terms()) sql += " AND " + TermSql(term);
        return sql + ")";
      },
      stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  int p = 1;
  stmt->BindInt(p++, maxRowid_);
  for (const auto& term : filter.terms()) p = BindTerm(*stmt, p, term);
  // Rows at or before the key of `after` were already walked.
  const std::optional<std::string> afterKey = after ? std::optional(OrderKey(*after)) : std::nullopt;
  std::vector<std::pair<std::string, std::size_t>> keyed;
  std::vector<Row> rows;
  Row row;
  int rc;
  while ((rc = stmt->Step()) == SQLITE_ROW) {
    ReadRow(*stmt, row);
    std::string key = OrderKey(row);
    if (afterKey && key <= *afterKey) continue;
    keyed.emplace_back(std::move(key), rows.size());
    rows.push_back(std::move(row));
    // Resets the moved-from row before ReadRow fills it again.
    row = Row();
  }
  if (rc != SQLITE_DONE) return db_.LastError(rc);
  // Keys are unique through the row ID, so the stored index never decides the order.
  std::sort(keyed.begin(), keyed.end());
  pass_.rows.reserve(rows.size());
  for (const auto& [key, at] : keyed) pass_.rows.push_back(std::move(rows[at]));
  pass_.filter = filter;
  // The stamp lets Advance tell whether the pass is still current.
  pass_.stamp = ChangeStamp();
  pass_.valid = true;
  return Status::Ok();
}

void Recordset::TakeSortedWindow(const Criterion& filter) {
  Window window;
  window.filter = filter;
  window.size = kMaxBatch;
  window.stamp = ChangeStamp();
  // Moves at most kMaxBatch rows out of the pass; the moved-from rows stay in it, but next has
  // passed them.
  const std::size_t count = std::min(kMaxBatch, pass_.rows.size() - pass_.next);
  window.rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) window.rows.push_back(std::move(pass_.rows[pass_.next + i]));
  pass_.next += count;
  window.complete = pass_.next >= pass_.rows.size();
  window.valid = true;
  ReplaceWindow(std::move(window));
}

// Reads fields.size() + 1 columns, the last being the row ID.
void Recordset::ReadRow(sqlite::Statement& stmt, Row& row) const {
  row.resize(def_.fields.size() + 1);
  for (int i = 0; i < static_cast<int>(row.size()); ++i) row[i] = ReadValue(stmt, i);
}

// Uses Column, so max follows the field's collation; a snapshot sees only rows up to maxRowid_.
Result<Value> Recordset::Largest(std::string_view field) {
  const int index = def_.FieldIndex(field);
  if (index < 0) {
    return Status::Error(Status::Code::kInvalid,
                         "Unknown field " + std::string(field) + " in table " + std::string(def_.name));
  }
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(
      "X" + std::to_string(index),
      [&] {
        return "SELECT max(" + Column(index) + ") FROM " + std::string(def_.name) +
               (kind_ == Kind::kSnapshot ? " WHERE rowid <= ?" : "");
      },
      stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  if (kind_ == Kind::kSnapshot) stmt->BindInt(1, maxRowid_);
  const int rc = stmt->Step();
  // max() gives one row even on an empty table, so any other result is an error, recorded through
  // Failed.
  if (rc != SQLITE_ROW) {
    Failed(db_.LastError(rc));
    return lastError_;
  }
  return ReadValue(*stmt, 0);
}

// The shared readErrors_ keeps the first error of all recordsets that share it; later errors reach
// only lastError_.
void Recordset::Failed(const Status& status) {
  lastError_ = status;
  if (!status.ok() && readErrors_ && readErrors_->ok()) *readErrors_ = status;
}

// The snapshot bound: rows whose row ID is above it stay out until the next Requery.
Status Recordset::ReadMaxRowid() {
  sqlite::Statement* stmt = nullptr;
  Status status =
      Prepare("M", [this] { return "SELECT max(rowid) FROM " + std::string(def_.name); }, stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  const int rc = stmt->Step();
  if (rc != SQLITE_ROW) return db_.LastError(rc);
  maxRowid_ = stmt->ColumnInt(0);
  return Status::Ok();
}

// Reads up to `size` rows in the recordset's order, starting after `after` (or from the start
// without it), and makes them the window.
Status Recordset::FetchWindow(const std::optional<Criterion>& filter, const Row* after, std::size_t size) {
  // Statements are cached by their shape: the filter's fields (and which of
  // its values are empty), where the comparison with the previous row
  // starts, and whether that row holds an empty value there.
  // The fields the filter fixes to one value (a term that finds either form
  // of a number fixes none: the two sort apart).
  std::vector<int> fixed;
  std::string key = "W";
  if (filter) {
    if (Status known = CheckCriterion(*filter); !known.ok()) return known;
    key += CriterionKey(*filter);
    for (const auto& term : filter->terms()) {
      // An IS NULL term fixes its field as much as an equality does.
      if (FormOf(term) != TermForm::kEither) fixed.push_back(def_.FieldIndex(term.field));
    }
  }
  // Order fields that the filter fixes by equality at the front of the order
  // need no comparison, which lets an index seek on them and range over the
  // rest.
  std::size_t first = 0;
  while (first + 1 < order_.size() && std::find(fixed.begin(), fixed.end(), order_[first]) != fixed.end()) ++first;
  // A NULL among the compared values would make the row-value comparison NULL and drop every later
  // row, so such a row takes the spelled-out form.
  bool emptyAfter = false;
  if (after) {
    for (std::size_t i = first; i < order_.size(); ++i) {
      emptyAfter = emptyAfter || OrderValue(*after, order_[i]).IsNull();
    }
  }
  // Example: an order of fields A, B and the row ID with a filter fixing A gives first = 1, and
  // the key ends in "1R" when the previous row's B is not NULL.
  key += after ? static_cast<char>('0' + first) : 'x';
  key += emptyAfter ? 'N' : 'R';
  auto buildSql = [&] {
    std::string where;
    auto add = [&where](const std::string& cond) {
      where += where.empty() ? " WHERE " : " AND ";
      where += cond;
    };
    // A snapshot never sees rows above maxRowid_.
    if (kind_ == Kind::kSnapshot) add("rowid <= ?");
    if (filter) {
      for (const auto& term : filter->terms()) add(TermSql(term));
    }
    if (after && !emptyAfter) {
      // The usual case: one row-value comparison, which an index can seek.
      std::string lhs, rhs;
      for (std::size_t i = first; i < order_.size(); ++i) {
        lhs += (i == first ? "" : ", ") + Column(order_[i]);
        rhs += (i == first ? "?" : ", ?");
      }
      // With only the row ID left to compare, a plain comparison is enough.
      add(order_.size() - first == 1 ? lhs + " > ?" : "(" + lhs + ") > (" + rhs + ")");
    } else if (after) {
      // An empty value sorts first and compares with nothing: "after" is
      // spelled out field by field (each value bound three times).
      std::string expr = "rowid > ?";
      // Built from the row ID outward: each field wraps the condition for the fields after it, so
      // the outermost is `first` and its three parameters come first in the text, the order the
      // binding loop below follows.
      for (std::size_t i = order_.size() - 1; i-- > first;) {
        const std::string c = Column(order_[i]);
        // Per field: a larger value, or a non-NULL value after a NULL one (NULL sorts first), or
        // the same value (IS matches NULL to NULL) with the later fields after.
        expr = "(" + c + " > ? OR (? IS NULL AND " + c + " IS NOT NULL) OR (" + c + " IS ? AND " + expr + "))";
      }
      add(expr);
    }
    std::string orderBy;
    for (int index : order_) orderBy += (orderBy.empty() ? "" : ", ") + Column(index);
    // The full order, fixed fields included, keeps rows in the recordset's order.
    return "SELECT " + columns_ + " FROM " + std::string(def_.name) + where + " ORDER BY " + orderBy + " LIMIT ?";
  };
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(key, buildSql, stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  int p = 1;
  if (kind_ == Kind::kSnapshot) stmt->BindInt(p++, maxRowid_);
  if (filter) {
    for (const auto& term : filter->terms()) p = BindTerm(*stmt, p, term);
  }
  if (after && !emptyAfter) {
    // Binds the values from `first` on in order, ending with the row ID.
    for (std::size_t i = first; i < order_.size(); ++i) BindValue(*stmt, p++, OrderValue(*after, order_[i]));
  } else if (after) {
    for (std::size_t i = first; i + 1 < order_.size(); ++i) {
      for (int k = 0; k < 3; ++k) BindValue(*stmt, p++, OrderValue(*after, order_[i]));
    }
    // The row ID closes the innermost condition.
    BindValue(*stmt, p++, (*after)[rowidIndex_]);
  }
  stmt->BindInt(p++, static_cast<std::int64_t>(size));

  Window window;
  window.filter = filter;
  window.size = size;
  window.stamp = ChangeStamp();
  int rc;
  while ((rc = stmt->Step()) == SQLITE_ROW) {
    window.rows.emplace_back();
    ReadRow(*stmt, window.rows.back());
  }
  if (rc != SQLITE_DONE) return db_.LastError(rc);
  // A short read means no rows remain beyond it.
  window.complete = window.rows.size() < size;
  window.valid = true;
  ReplaceWindow(std::move(window));
  return Status::Ok();
}

// Gives the row with this row ID if it exists and matches `filter`, else leaves `out` empty; the
// snapshot bound is not applied.
Status Recordset::FetchRowByRowid(std::int64_t rowid, const Criterion* filter, std::optional<Row>& out) {
  std::string key = "R";
  if (filter) {
    if (Status known = CheckCriterion(*filter); !known.ok()) return known;
    key += CriterionKey(*filter);
  }
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(
      key,
      [&] {
        std::string sql = "SELECT " + columns_ + " FROM " + std::string(def_.name) + " WHERE rowid = ?";
        if (filter) {
          for (const auto& term : filter->terms()) sql += " AND " + TermSql(term);
        }
        return sql;
      },
      stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  int p = 1;
  stmt->BindInt(p++, rowid);
  if (filter) {
    for (const auto& term : filter->terms()) p = BindTerm(*stmt, p, term);
  }
  const int rc = stmt->Step();
  if (rc == SQLITE_ROW) {
    out.emplace();
    ReadRow(*stmt, *out);
    return Status::Ok();
  }
  out.reset();
  return rc == SQLITE_DONE ? Status::Ok() : db_.LastError(rc);
}

// Moves to the next row after position_ in order that matches `filter`, reading windows as needed;
// returns false at the end or on an error, which is kept in lastError_. A window read for another
// filter is dropped, so a search with a new criterion reads on after the current row.
bool Recordset::Advance(const std::optional<Criterion>& filter) {
  // A snapshot walked with a filter takes its rows from one sorted pass.
  const bool sortedPass = kind_ == Kind::kSnapshot && filter.has_value();
  // position_ is null after ResetPosition, so that read starts at the beginning; otherwise it
  // starts after the current row.
  if (!window_.valid || window_.filter != filter) {
    if (sortedPass) {
      Failed(StartSortedPass(*filter, position_));
      if (lastError_.ok()) TakeSortedWindow(*filter);
    } else {
      const std::size_t size = kind_ == Kind::kTable ? kFirstTableBatch : kFirstSnapshotBatch;
      Failed(FetchWindow(filter, position_, size));
    }
    if (!lastError_.ok()) return false;
  }
  for (;;) {
    if (window_.next < window_.rows.size()) {
      const std::size_t index = window_.next++;
      // Only the table kind re-reads rows; a snapshot keeps the rows it read.
      if (kind_ == Kind::kTable && window_.stamp != ChangeStamp()) {
        // The catalogue changed since this batch was read: take the row as it
        // is now, if it still exists and still matches.
        std::optional<Row> fresh;
        Failed(FetchRowByRowid(window_.rows[index][rowidIndex_].ToInt(), filter ? &*filter : nullptr, fresh));
        if (!lastError_.ok()) return false;
        if (!fresh) {
          // The vanished row becomes the point to continue from, with the recordset off any row.
          position_ = &window_.rows[index];
          onRow_ = false;
          continue;
        }
        StandOnRow(std::move(*fresh));
        return true;
      }
      StandOnWindowRow(index);
      return true;
    }
    // A changed table may have new rows beyond a complete window, so it reads on from the window's
    // last row.
    const bool stale = kind_ == Kind::kTable && window_.stamp != ChangeStamp();
    if (window_.complete && !stale) return false;
    // An empty window continues from where the recordset stands.
    const Row* after = window_.rows.empty() ? position_ : &window_.rows.back();
    if (sortedPass) {
      // Any write through the connection since the pass was sorted makes it read and sort again
      // from `after`.
      if (!pass_.valid || pass_.filter != filter || pass_.stamp != ChangeStamp()) {
        Failed(StartSortedPass(*filter, after));
      }
      if (lastError_.ok()) TakeSortedWindow(*filter);
    } else {
      Failed(FetchWindow(filter, after, Grow(window_.size)));
    }
    if (!lastError_.ok()) return false;
    // An empty read is the end; otherwise the loop takes the new window's first row.
    if (window_.rows.empty()) return false;
  }
}

void Recordset::StandOnWindowRow(std::size_t index) {
  position_ = &window_.rows[index];
  onRow_ = true;
  bof_ = eof_ = false;
}

// A row outside the window lives in detached_, and position_ points at it.
void Recordset::StandOnRow(Row row) {
  detached_ = std::move(row);
  position_ = &*detached_;
  onRow_ = true;
  bof_ = eof_ = false;
}

// Moving the current row into detached_ keeps position_ on a live row once the old window is
// destroyed.
void Recordset::ReplaceWindow(Window window) {
  // `position_` may point into the rows about to go: keep that row.
  const bool inWindow = position_ && !window_.rows.empty() && position_ >= window_.rows.data() &&
                        position_ < window_.rows.data() + window_.rows.size();
  if (inWindow) {
    detached_ = std::move(*position_);
    position_ = &*detached_;
  }
  window_ = std::move(window);
}

void Recordset::ResetPosition() {
  window_ = Window();
  pass_ = SortedPass();
  position_ = nullptr;
  onRow_ = false;
  detached_.reset();
}

// With no row at all, both bof_ and eof_ are set.
void Recordset::MoveFirst() {
  ResetPosition();
  if (!Advance(std::nullopt)) bof_ = eof_ = true;
}

// After the end this does nothing; position_ stays as the point a later move continues from.
void Recordset::MoveNext() {
  if (eof_) return;
  if (!Advance(std::nullopt)) {
    eof_ = true;
    onRow_ = false;
  }
}

// Reads the row that sorts last by reversing every order field, and makes it a window of one
// already passed (next = 1).
void Recordset::MoveLast() {
  sqlite::Statement* stmt = nullptr;
  lastError_ = Prepare(
      "L",
      [this] {
        std::string sql = "SELECT " + columns_ + " FROM " + std::string(def_.name);
        if (kind_ == Kind::kSnapshot) sql += " WHERE rowid <= ?";
        std::string orderBy;
        for (int index : order_) orderBy += (orderBy.empty() ? "" : ", ") + Column(index) + " DESC";
        return sql + " ORDER BY " + orderBy + " LIMIT 1";
      },
      stmt);
  // Done after Prepare, so a failed Prepare still leaves the recordset reset and at both ends.
  ResetPosition();
  if (!lastError_.ok()) {
    bof_ = eof_ = true;
    return;
  }
  sqlite::ResetOnExit reset(*stmt);
  if (kind_ == Kind::kSnapshot) stmt->BindInt(1, maxRowid_);
  const int rc = stmt->Step();
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) Failed(db_.LastError(rc));
    bof_ = eof_ = true;
    return;
  }
  Window window;
  window.rows.emplace_back();
  ReadRow(*stmt, window.rows.back());
  // The last row ends a plain walk; a table may still grow behind it.
  window.next = 1;
  // For a table, complete stays false, so MoveNext reads on after the last row and finds rows
  // added since.
  window.complete = kind_ == Kind::kSnapshot;
  window.stamp = ChangeStamp();
  window.size = 1;
  window.valid = true;
  window_ = std::move(window);
  StandOnWindowRow(0);
}

bool Recordset::FindFirst(const Criterion& criterion) {
  // Keep the position in case nothing matches.
  std::optional<Row> saved;
  // A copy, since ResetPosition drops the window and detached_ that position_ points into.
  if (position_) saved = *position_;
  const bool onRow = onRow_, bof = bof_, eof = eof_;
  ResetPosition();
  if (Advance(criterion)) {
    noMatch_ = false;
    return true;
  }
  ResetPosition();
  // On no match the saved row becomes detached_ and the old flags return; the window is gone, so
  // the next move reads on after that row.
  if (saved) {
    detached_ = std::move(saved);
    position_ = &*detached_;
  }
  onRow_ = onRow;
  bof_ = bof;
  eof_ = eof;
  noMatch_ = true;
  return false;
}

bool Recordset::FindNext(const Criterion& criterion) {
  // Without a match the recordset stays on the row it was on.
  noMatch_ = !Advance(criterion);
  return !noMatch_;
}

// A snapshot counts once and caches the result until Requery; a table counts on each call. An
// error gives 0 and is kept in lastError_.
std::int64_t Recordset::RecordCount() {
  if (kind_ == Kind::kSnapshot && count_) return *count_;
  sqlite::Statement* stmt = nullptr;
  lastError_ = Prepare(
      "C",
      [this] {
        std::string sql = "SELECT count(*) FROM " + std::string(def_.name);
        if (kind_ == Kind::kSnapshot) sql += " WHERE rowid <= ?";
        return sql;
      },
      stmt);
  if (!lastError_.ok()) return 0;
  sqlite::ResetOnExit reset(*stmt);
  if (kind_ == Kind::kSnapshot) stmt->BindInt(1, maxRowid_);
  const int rc = stmt->Step();
  if (rc != SQLITE_ROW) {
    Failed(db_.LastError(rc));
    return 0;
  }
  const std::int64_t count = stmt->ColumnInt(0);
  if (kind_ == Kind::kSnapshot) count_ = count;
  return count;
}

// The reference stays valid only until the position or the window changes.
const Value& Recordset::Field(std::string_view name) const {
  if (!onRow_) return kNull;
  const int index = def_.FieldIndex(name);
  return index < 0 ? kNull : (*position_)[index];
}

// For a snapshot, reading the maximum row ID again takes in rows added since the last Requery.
Status Recordset::Requery() {
  count_.reset();
  noMatch_ = false;
  if (kind_ == Kind::kSnapshot) {
    Status status = ReadMaxRowid();
    if (!status.ok()) {
      Failed(status);
      return status;
    }
  }
  MoveFirst();
  return lastError_;
}

Status Recordset::AddNew() {
  if (kind_ != Kind::kTable) return NotUpdatable();
  edit_ = EditMode::kAdd;
  // Every field starts NULL and unmarked; only fields set through SetField are written.
  buffer_.assign(def_.fields.size(), Value());
  dirty_.assign(def_.fields.size(), false);
  return Status::Ok();
}

Status Recordset::Edit() {
  if (kind_ != Kind::kTable) return NotUpdatable();
  if (!onRow_) return Status::Error(Status::Code::kNotFound, "No current record");
  edit_ = EditMode::kEdit;
  // The buffer copies the row with its row ID slot; editRowid_ fixes which row Update writes even
  // if the recordset moves.
  buffer_ = *position_;
  dirty_.assign(def_.fields.size(), false);
  editRowid_ = CurrentRowid();
  return Status::Ok();
}

Status Recordset::SetField(std::string_view name, Value value) {
  if (edit_ == EditMode::kNone) return Status::Error(Status::Code::kInvalid, "Update without AddNew or Edit");
  const int index = def_.FieldIndex(name);
  if (index < 0) {
    return Status::Error(Status::Code::kInvalid,
                         "Unknown field " + std::string(name) + " in table " + std::string(def_.name));
  }
  // The value stays in the buffer; nothing reaches the database before Update.
  buffer_[index] = std::move(value);
  dirty_[index] = true;
  return Status::Ok();
}

Status Recordset::Update() {
  if (edit_ == EditMode::kNone) return Status::Error(Status::Code::kInvalid, "Update without AddNew or Edit");
  std::vector<int> fields;
  for (int i = 0; i < static_cast<int>(dirty_.size()); ++i) {
    if (dirty_[i]) fields.push_back(i);
  }
  // An Edit with no field set writes nothing.
  if (fields.empty() && edit_ == EditMode::kEdit) {
    edit_ = EditMode::kNone;
    return Status::Ok();
  }
  std::string key = edit_ == EditMode::kAdd ? "I" : "U";
  // One character per set field index, since each set of fields needs its own statement.
  for (int i : fields) key += static_cast<char>('0' + i);
  sqlite::Statement* stmt = nullptr;
  // One row at a time: a refused row changes nothing, so OR FAIL is the
  // default's equal here.
  Status status = Prepare(
      key,
      [&] {
        if (edit_ == EditMode::kAdd) {
          std::string names, params;
          for (int i : fields) {
            names += (names.empty() ? "" : ", ") + std::string(def_.fields[i].name);
            params += params.empty() ? "?" : ", ?";
          }
          // An AddNew with no field set inserts a row of defaults.
          return fields.empty() ? "INSERT OR FAIL INTO " + std::string(def_.name) + " DEFAULT VALUES"
                                : "INSERT OR FAIL INTO " + std::string(def_.name) + " (" + names + ") VALUES (" +
                                      params + ")";
        }
        std::string sets;
        for (int i : fields) sets += (sets.empty() ? "" : ", ") + std::string(def_.fields[i].name) + " = ?";
        return "UPDATE OR FAIL " + std::string(def_.name) + " SET " + sets + " WHERE rowid = ?";
      },
      stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  int p = 1;
  for (int i : fields) BindValue(*stmt, p++, buffer_[i]);
  if (edit_ == EditMode::kEdit) stmt->BindInt(p++, editRowid_);
  const int rc = stmt->Step();
  if (rc != SQLITE_DONE) return db_.LastError(rc);
  // An UPDATE counts a matched row as changed even when the values are equal, so 0 means the row
  // is gone.
  if (edit_ == EditMode::kEdit && sqlite3_changes64(db_.get()) == 0) {
    edit_ = EditMode::kNone;
    return Status::Error(Status::Code::kNotFound, "The row no longer exists");
  }

  if (edit_ == EditMode::kAdd) {
    // The new row's ID; the recordset itself does not move to it.
    lastModified_ = sqlite3_last_insert_rowid(db_.get());
  } else {
    lastModified_ = editRowid_;
    // The recordset sees its own change at once.
    if (onRow_ && CurrentRowid() == editRowid_) {
      std::optional<Row> fresh;
      // Replaces the current row in place, whether in the window or in detached_.
      if (FetchRowByRowid(editRowid_, nullptr, fresh).ok() && fresh) *position_ = std::move(*fresh);
    }
  }
  edit_ = EditMode::kNone;
  return Status::Ok();
}

// The buffer stays but is unused; the next AddNew or Edit fills it again.
void Recordset::CancelUpdate() { edit_ = EditMode::kNone; }

Status Recordset::Delete() {
  if (kind_ != Kind::kTable) return NotUpdatable();
  if (!onRow_) return Status::Error(Status::Code::kNotFound, "No current record");
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(
      "D", [this] { return "DELETE FROM " + std::string(def_.name) + " WHERE rowid = ?"; }, stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  stmt->BindInt(1, CurrentRowid());
  const int rc = stmt->Step();
  if (rc != SQLITE_DONE) return db_.LastError(rc);
  // The deleted row stays the point from which the next move continues.
  onRow_ = false;
  return Status::Ok();
}

// No ORDER BY, so rows come in whatever order SQLite reads them; the snapshot bound is not applied
// and the position does not change.
Result<std::vector<Row>> Recordset::RowsMatching(const Criterion& criterion) {
  if (Status known = CheckCriterion(criterion); !known.ok()) return known;
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(
      "A" + CriterionKey(criterion),
      [&] { return "SELECT " + columns_ + " FROM " + std::string(def_.name) + WhereSql(criterion); },
      stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  int p = 1;
  for (const auto& term : criterion.terms()) p = BindTerm(*stmt, p, term);
  std::vector<Row> rows;
  int rc;
  while ((rc = stmt->Step()) == SQLITE_ROW) {
    rows.emplace_back();
    ReadRow(*stmt, rows.back());
  }
  if (rc != SQLITE_DONE) return db_.LastError(rc);
  return rows;
}

Result<std::int64_t> Recordset::DeleteAll(const Criterion& criterion) {
  if (kind_ != Kind::kTable) return NotUpdatable();
  if (Status checked = CheckCriterion(criterion); !checked.ok()) return checked;
  sqlite::Statement* stmt = nullptr;
  Status status = Prepare(
      "X" + CriterionKey(criterion),
      [&] { return "DELETE FROM " + std::string(def_.name) + WhereSql(criterion); },
      stmt);
  if (!status.ok()) return status;
  sqlite::ResetOnExit reset(*stmt);
  int p = 1;
  for (const auto& term : criterion.terms()) p = BindTerm(*stmt, p, term);
  const int rc = stmt->Step();
  if (rc != SQLITE_DONE) return db_.LastError(rc);
  // The window may hold deleted rows, so the recordset is reset and left at both ends.
  ResetPosition();
  bof_ = eof_ = true;
  // Counts the rows this DELETE removed.
  return static_cast<std::int64_t>(sqlite3_changes64(db_.get()));
}

// A bookmark is a row ID. The window is dropped, so the next MoveNext reads on after this row in
// order; the snapshot bound is not applied.
Status Recordset::MoveToBookmark(std::int64_t bookmark) {
  std::optional<Row> row;
  Status status = FetchRowByRowid(bookmark, nullptr, row);
  if (!status.ok()) return status;
  if (!row) return Status::Error(Status::Code::kNotFound, "Not a valid bookmark");
  ResetPosition();
  StandOnRow(std::move(*row));
  return Status::Ok();
}

}  // namespace trackwise::catalogue
