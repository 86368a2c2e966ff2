/*
 * Builds and reads catalogue files for tests. Creating and opening go through the catalogue
 * engine, while the two SQL helpers reach the file directly through SQLite, so fixture data and
 * checks do not depend on the engine. Each SQL helper opens its own connection, waits for locks
 * and closes the connection before returning.
 */
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "catalogue/catalogue.h"

namespace trackwise::test {

void CreateCatalogue(const std::string& path) {
  const Status status = catalogue::Catalogue::Create(path);
  // ASSERT here only returns from this helper, so the calling test keeps running after a failure.
  ASSERT_TRUE(status.ok()) << status.message();
}

std::unique_ptr<catalogue::Catalogue> OpenCatalogue(const std::string& path) {
  auto opened = catalogue::Catalogue::Open(path);
  EXPECT_TRUE(opened.ok()) << opened.status().message();
  // EXPECT records the failure but lets the test go on, so callers get nullptr and must check it.
  return opened.ok() ? std::move(opened.value()) : nullptr;
}

void ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Like any other program, it waits while the program under test (or its
  // search worker) writes.
  sqlite3_busy_timeout(db, 5000);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the connection is closed before the
  // assertion so a failure does not leave it open.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::string QueryText(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    // Only the first row's first column is read; a failed prepare or an empty result leaves `text`
    // empty.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* value = sqlite3_column_text(stmt, 0);
      if (value) text = reinterpret_cast<const char*>(value);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return text;
}

}  // namespace trackwise::test
