/*
 * Implements the RAII wrappers over the SQLite C API: opening or creating a connection, preparing
 * and executing statements, mapping result codes to Status kinds, and scoping a write transaction.
 * Every connection opened here goes through Configure before it is returned, so the busy wait,
 * extended result codes and the name collation are set on each one.
 */
#include "platform/sqlite.h"

#include "common/collation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trackwise::sqlite {

namespace {

// How long a statement waits for another process to release the file.
constexpr int kBusyTimeoutMs = 1500;

Status::Code CodeFor(int rc) {
  // Extended result codes are enabled in Configure, so the low byte is masked to get the primary
  // code; an extended busy code thus maps to kBusy like SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Status::Code::kBusy;
    case SQLITE_CONSTRAINT:
      return Status::Code::kConstraint;
    case SQLITE_READONLY:
      return Status::Code::kReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
      return Status::Code::kIo;
    default:
      return Status::Code::kInvalid;
  }
}

// Adapts SQLite's length-and-pointer collation callback to CompareNames; the strings are not
// null-terminated, so the given sizes bound them.
int CollateNames(void*, int leftSize, const void* left, int rightSize, const void* right) {
  return CompareNames({static_cast<const char*>(left), static_cast<std::size_t>(leftSize)},
                      {static_cast<const char*>(right), static_cast<std::size_t>(rightSize)});
}

// What every connection of the program has: the busy wait, extended result
// codes, and the name comparison.
void Configure(sqlite3* raw) {
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_create_collation_v2(raw, kNameCollation, SQLITE_UTF8, nullptr, CollateNames, nullptr);
}

}  // namespace

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The held statement is finalized before taking the other's; sqlite3_finalize on a null handle
    // does nothing.
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

std::string_view Statement::ColumnText(int col) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // SQL NULL yields a null pointer and becomes an empty view; the view is valid only until the
  // next step, reset or finalize.
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
}

Database::~Database() { sqlite3_close_v2(db_); }

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Result<Database> Database::OpenExisting(const std::string& path, bool readOnly) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                 (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX, nullptr);
  // The handle is wrapped before the check because sqlite3_open_v2 may hand back a handle even on
  // failure; the Database then closes it when the error is returned.
  Database db(raw);
  if (rc != SQLITE_OK) {
    std::string message = raw ? sqlite3_errmsg(raw) : "out of memory";
    return Status::Error(CodeFor(rc), "Cannot open " + path + ": " + message);
  }
  Configure(raw);
  return db;
}

Result<Database> Database::CreateNew(const std::string& path) {
  // Claim the name first with O_EXCL so that an existing file is never touched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    // An existing path counts as a caller error (kInvalid), any other failure as I/O.
    return Status::Error(err == EEXIST ? Status::Code::kInvalid : Status::Code::kIo,
                         path + ": " + (err == EEXIST ? "file already exists" : std::strerror(err)));
  }
  ::close(fd);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) {
    // If SQLite cannot open the file it just claimed, that empty file is unlinked so the name is
    // free again.
    std::string message = raw ? sqlite3_errmsg(raw) : "out of memory";
    ::unlink(path.c_str());
    return Status::Error(CodeFor(rc), "Cannot create " + path + ": " + message);
  }
  Configure(raw);
  return db;
}

Result<Statement> Database::Prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return LastError(rc);
  }
  return Statement(stmt);
}

Status Database::Exec(const std::string& sql) const {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status::Ok() : LastError(rc);
}

Status Database::LastError(int rc) const { return Status::Error(CodeFor(rc), sqlite3_errmsg(db_)); }

Transaction::Transaction(const Database& db) : db_(db) {
  // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy
  // timeout, rather than at the first write.
  begun_ = db_.Exec("BEGIN IMMEDIATE");
  open_ = begun_.ok();
}

Transaction::~Transaction() {
  if (open_) db_.Exec("ROLLBACK");
}

Status Transaction::Commit() {
  // When BEGIN failed, Commit returns that failure; after a successful commit, a second call
  // reports that no transaction is open.
  if (!open_) return begun_.ok() ? Status::Error(Status::Code::kInvalid, "no open transaction") : begun_;
  Status status = db_.Exec("COMMIT");
  // A failed COMMIT leaves open_ set, so the destructor still rolls back.
  if (status.ok()) open_ = false;
  return status;
}

}  // namespace trackwise::sqlite
