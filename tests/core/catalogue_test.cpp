// The catalogue file: its layout, its constraints and the indexes behind
// every lookup the program makes.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using test::CreateCatalogue;
using test::ExecSql;
using test::TempDir;

// Runs one query on a raw connection and returns every row, columns joined by '|'.
std::vector<std::string> Query(const std::string& path, const std::string& sql) {
  // Opens its own read-only connection on each call, so what it sees is the file as committed,
  // never a write the code under test still holds open; a statement that fails to prepare comes
  // back as one row starting with "ERROR " plus the SQLite message, so callers comparing rows see
  // the reason instead of an empty list.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // The separator goes only before the second and later columns, so columns 1 and Rock give
        // "1|Rock"; a NULL column adds an empty string, so NULL and '' look alike here.
        row += (i ? "|" : "") + std::string(text ? text : "");
      }
      rows.push_back(row);
    }
  } else {
    rows.push_back(std::string("ERROR ") + sqlite3_errmsg(db));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

TEST(CatalogueLayout, HoldsTheFourTablesWithTheirFieldsAsNamed) {
  TempDir dir;
  CreateCatalogue(dir.File("c.mdb"));
  // Sets, so the order in which the file declares its columns does not matter, only that each
  // named field is present and none extra.
  const std::pair<const char*, std::set<std::string>> expected[] = {
      {"Category", {"CategoryID", "CategoryName"}},
      {"Artist", {"ArtistID", "ArtistName", "CategoryID"}},
      {"Album", {"AlbumID", "ArtistID", "AlbumTitle"}},
      {"Track",
       {"TrackID", "CategoryID", "ArtistID", "AlbumID", "TrackTitle", "TrackDirectory", "TrackName", "TrackNum",
        "TrackBitrate", "TrackTime"}},
  };
  for (const auto& [table, fields] : expected) {
    std::set<std::string> actual;
    for (const std::string& row : Query(dir.File("c.mdb"), std::string("SELECT name FROM pragma_table_info('") +
                                                                table + "')")) {
      actual.insert(row);
    }
    EXPECT_EQ(actual, fields) << table;
  }
  // The code's own description of the tables agrees with the file.
  for (Table table : kAllTables) {
    // Only the number of fields is compared for the code's own table definitions; the names are
    // the ones checked against the literal list above.
    const TableDef& def = Definition(table);
    EXPECT_EQ(def.fields.size(), Query(dir.File("c.mdb"), "SELECT name FROM pragma_table_info('" +
                                                              std::string(def.name) + "')").size());
  }
}

TEST(CatalogueLayout, AlbumTitleTakes100CharactersAndRefuses101) {
  TempDir dir;
  const std::string path = dir.File("c.mdb");
  CreateCatalogue(path);
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  Recordset& albums = (*opened)->rsAlbum();

  const std::string hundred(100, 'a');
  // "é" takes two bytes in UTF-8, so this title is 100 characters but 101 bytes; its acceptance
  // shows the limit counts characters, not bytes.
  const std::string hundredAccented = std::string(99, 'a') + "é";  // 100 characters, 101 bytes
  for (const std::string& title : {hundred, hundredAccented}) {
    ASSERT_TRUE(albums.AddNew().ok());
    albums.SetField("ArtistID", 1);
    albums.SetField("AlbumTitle", title);
    // On failure the byte length is printed, which tells the two titles apart.
    EXPECT_TRUE(albums.Update().ok()) << title.size();
  }
  ASSERT_TRUE(albums.AddNew().ok());
  albums.SetField("ArtistID", 1);
  albums.SetField("AlbumTitle", std::string(101, 'a'));
  // 101 plain ASCII letters: one character over the limit, so the constraint must refuse the row.
  const Status refused = albums.Update();
  EXPECT_EQ(refused.code(), Status::Code::kConstraint) << refused.message();
  // The refused row is still pending; dropping it leaves only the two accepted albums, which the
  // raw count then checks.
  albums.CancelUpdate();
  EXPECT_EQ(Query(path, "SELECT count(*) FROM Album"), std::vector<std::string>{"2"});
}

TEST(CatalogueLayout, AnAlbumNeedsAnArtistID) {
  TempDir dir;
  const std::string path = dir.File("c.mdb");
  CreateCatalogue(path);
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  Recordset& albums = (*opened)->rsAlbum();
  ASSERT_TRUE(albums.AddNew().ok());
  albums.SetField("AlbumTitle", "No artist");
  // With no ArtistID set the pending row is refused, and the same pending row is kept for a second
  // try below.
  EXPECT_EQ(albums.Update().code(), Status::Code::kConstraint);
  // The second Update on the same pending record succeeds, so a refused Update leaves the record
  // open for editing rather than discarding it.
  albums.SetField("ArtistID", -1);  // "no artist" is a value, not an empty field
  EXPECT_TRUE(albums.Update().ok());
}

TEST(CatalogueLayout, EveryLookupOfTheProgramIsAnIndexSeek) {
  TempDir dir;
  const std::string path = dir.File("c.mdb");
  CreateCatalogue(path);
  const char* lookups[] = {
      "SELECT * FROM Category WHERE CategoryID = 1",
      "SELECT * FROM Category WHERE CategoryName = 'x' ORDER BY CategoryID",
      "SELECT * FROM Category WHERE (CategoryName, CategoryID) > ('x', 1) ORDER BY CategoryName, CategoryID",
      "SELECT * FROM Artist WHERE ArtistName = 'x' AND CategoryID = 1 ORDER BY ArtistID",
      "SELECT * FROM Artist WHERE CategoryID = 1 ORDER BY CategoryID, ArtistName, ArtistID",
      "SELECT * FROM Album WHERE AlbumTitle = 'x' AND ArtistID = 1 ORDER BY AlbumID",
      "SELECT * FROM Album WHERE ArtistID = 1 ORDER BY ArtistID, AlbumTitle, AlbumID",
      "SELECT * FROM Track WHERE TrackName = 'x' AND TrackDirectory = '/m/' ORDER BY TrackID",
      "SELECT * FROM Track WHERE CategoryID = 1 AND ArtistID = 2 AND AlbumID = 3 "
      "ORDER BY CategoryID, ArtistID, AlbumID, TrackTitle, TrackID",
      "SELECT * FROM Track WHERE TrackID = 3",
  };
  for (const char* sql : lookups) {
    // In the plan, "SCAN" marks a walk over a whole table and "TEMP B-TREE" a sort built at query
    // time; neither may appear, so each WHERE and ORDER BY above must be served by an index in
    // exactly that column order.
    for (const std::string& step : Query(path, std::string("EXPLAIN QUERY PLAN ") + sql)) {
      EXPECT_EQ(step.find("SCAN"), std::string::npos) << sql << "\n  " << step;
      EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << sql << "\n  " << step;
    }
  }
}

TEST(CatalogueCreate, RefusesAnExistingFileAndLeavesItAlone) {
  TempDir dir;
  const std::string path = dir.File("music.mdb");
  test::WriteFile(path, "precious");
  // The file holds text, not a database; Create must refuse it on existence alone and leave its
  // bytes as they were.
  const Status status = Catalogue::Create(path);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("exists"), std::string::npos) << status.message();
  EXPECT_EQ(test::ReadFile(path), "precious");
}

TEST(CatalogueOpen, AnEmptyCatalogueOpensWithEmptyRecordsets) {
  TempDir dir;
  CreateCatalogue(dir.File("c.mdb"));
  auto opened = Catalogue::Open(dir.File("c.mdb"));
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  // One plain table recordset and two sorted ones; with no rows each sits at both BOF and EOF at
  // once.
  for (Recordset* rs : {&(*opened)->rsCategory(), &(*opened)->rsTrackSorted(), &(*opened)->rsAlbumSorted()}) {
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->RecordCount(), 0);
  }
}

}  // namespace
}  // namespace trackwise::catalogue
