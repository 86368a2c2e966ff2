// A thin RAII layer over the SQLite C API: a connection and its prepared
// statements. Every value reaches SQL through a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

namespace trackwise::sqlite {

// One prepared statement. Move-only; finalized when destroyed.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // Parameters are numbered from 1.
  void BindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void BindText(int index, std::string_view value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void BindNull(int index) { sqlite3_bind_null(stmt_, index); }
  void BindReal(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
  void BindBlob(int index, std::string_view value) {
    sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(stmt_); }
  // Ends the statement's use of the database (releases its read lock).
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  // Columns are numbered from 0.
  int ColumnType(int col) const { return sqlite3_column_type(stmt_, col); }
  std::int64_t ColumnInt(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string_view ColumnText(int col) const;
  double ColumnReal(int col) const { return sqlite3_column_double(stmt_, col); }
  std::string_view ColumnBlob(int col) const {
    const void* data = sqlite3_column_blob(stmt_, col);
    return {static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope ends, so no read lock outlives a call.
class ResetOnExit {
 public:
  explicit ResetOnExit(Statement& stmt) : stmt_(stmt) {}
  ~ResetOnExit() { stmt_.Reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  Statement& stmt_;
};

// One connection. Move-only; closed when destroyed (after its statements).
class Database {
 public:
  Database() = default;
  ~Database();
  Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing file for reading and writing (or, with `readOnly`,
  // for reading only); never creates one.
  static Result<Database> OpenExisting(const std::string& path, bool readOnly = false);
  // Creates a new file; fails when the path already exists.
  static Result<Database> CreateNew(const std::string& path);

  sqlite3* get() const { return db_; }
  bool IsReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

  Result<Statement> Prepare(std::string_view sql) const;
  Status Exec(const std::string& sql) const;
  // The connection's last error as a Status of a matching kind.
  Status LastError(int rc) const;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// Rolls a write transaction back unless Commit() succeeded.
class Transaction {
 public:
  explicit Transaction(const Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  const Status& begun() const { return begun_; }
  Status Commit();

 private:
  const Database& db_;
  Status begun_;
  bool open_ = false;
};

}  // namespace trackwise::sqlite
