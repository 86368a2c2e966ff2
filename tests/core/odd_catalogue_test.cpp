// Catalogues written by other tools: any storage class in any column, empty
// values, tables without types, identifiers at the edges, names in any
// script. Every row is walked once, in display order, and the walk ends.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <sstream>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "catalogue/folder_source.h"
#include "cli/command.h"
#include "common/collation.h"
#include "import/import_walk.h"
#include "support/catalogue_fixture.h"
#include "support/import_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using Strings = std::vector<std::string>;

// The four tables as a plain sqlite3 shell would make them: no types, no
// collations, no indexes.
constexpr const char* kUntyped = R"sql(
  CREATE TABLE Category (CategoryID, CategoryName);
  CREATE TABLE Artist (ArtistID, ArtistName, CategoryID);
  CREATE TABLE Album (AlbumID, ArtistID, AlbumTitle);
  CREATE TABLE Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName, TrackNum,
                      TrackBitrate, TrackTime);
)sql";

// The schema declares no types, so every value inserted afterwards keeps the storage class of its
// literal: '7' stays text and 2.5 stays real.
void Untyped(const std::string& path, const std::string& rows) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_close(db);
  test::ExecSql(path, std::string(kUntyped) + rows);
}

// Renders each row as text, NULL as <null> and a blob as blob: plus its text, so one list shows
// both storage classes and order. MoveFirst restarts the walk on every call.
Strings Walk(Recordset& rs, const char* field) {
  Strings values;
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    const Value& v = rs.Field(field);
    values.push_back(v.IsNull() ? "<null>" : v.IsBlob() ? "blob:" + v.ToText() : v.ToText());
  }
  return values;
}

// Standard output and standard error are joined, so any failure message ends up in the returned
// text.
std::string CliTree(const std::string& path, int* status = nullptr) {
  std::ostringstream out, err;
  const int rc = cli::RunCli({"tree", path}, out, err);
  if (status) *status = rc;
  return out.str() + err.str();
}

class OddCatalogueTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.File("odd.mdb");
};

TEST_F(OddCatalogueTest, EveryStorageClassIsWalkedOnceInOrderEmptyValuesFirst) {
  std::string rows =
      "INSERT INTO Category VALUES ('7', 'Rock'), (2, 3.5), (3, x'4141'), (4, 12), (5, 'alpha'), (6, 'Beta');";
  // Sixteen NULL names plus the six above make 22 rows.
  for (int i = 0; i < 16; ++i) rows += "INSERT INTO Category VALUES (" + std::to_string(100 + i) + ", NULL);";
  Untyped(path, rows);
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  Strings expected(16, "<null>");
  // The expected order is NULLs first, then numbers by value, then text without regard to case,
  // and last the blob x'4141', whose text is AA.
  for (const char* name : {"3.5", "12", "alpha", "Beta", "Rock", "blob:AA"}) expected.push_back(name);
  EXPECT_EQ(Walk((*opened)->rsCategorySorted(), "CategoryName"), expected);
  EXPECT_EQ(Walk((*opened)->rsCategory(), "CategoryID").size(), 22u);
  EXPECT_TRUE((*opened)->ReadError().ok());
  // The identifier stored as text is found and shown.
  ASSERT_TRUE((*opened)->rsCategorySorted().FindFirst({"CategoryName", "Rock"}));
  // Its ID is stored as the text '7' and still reads as the integer 7.
  EXPECT_EQ((*opened)->rsCategorySorted().Field("CategoryID").ToInt(), 7);
}

TEST_F(OddCatalogueTest, ThousandsOfBlobNamesEndTheWalk) {
  Untyped(path,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) "
          "INSERT INTO Category SELECT i, CAST(printf('Name %04d', i % 50) AS BLOB) FROM n;");
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(Walk((*opened)->rsCategorySorted(), "CategoryName").size(), 1100u);
  int status = -1;
  const std::string tree = CliTree(path, &status);
  EXPECT_EQ(status, 0);
  // The tree prints one line per category and these categories have no artists, so 1100 lines mean
  // every row was printed once.
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 1100);
}

TEST_F(OddCatalogueTest, IdentifiersAtTheEdgesAreShownAndFound) {
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Category VALUES (9223372036854775807, 'Max'), (-9223372036854775808, 'Min');"
                "INSERT INTO Artist VALUES (1, 'Under max', 9223372036854775807), (2, 'Under min', "
                "-9223372036854775808);");
  // Categories sort by name, Max before Min, each followed by its artist indented two spaces. The
  // minus sign takes the place of the space after C.
  EXPECT_EQ(CliTree(path), "C 9223372036854775807 Max\n  A 1 Under max\nC-9223372036854775808 Min\n  A 2 Under min\n");

  // A largest identifier stored as text leaves every row in the snapshots.
  const std::string untyped = dir.File("untyped.mdb");
  // The text ID 'zz' sorts above every integer in SQLite, yet all three rows are walked.
  Untyped(untyped, "INSERT INTO Category VALUES (1, 'One'), ('zz', 'Text id'), (2, 'Two');");
  auto opened = Catalogue::Open(untyped);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(Walk((*opened)->rsCategorySorted(), "CategoryName"), (Strings{"One", "Text id", "Two"}));
}

// Identifiers as the file holds them: a text that is a whole number is that
// number (its children found whichever way they store it); any other value
// is a folder of its own with a key of its own, shown with its children,
// played, but never the parent of a new row.
TEST_F(OddCatalogueTest, IdentifiersAreTakenAsStoredAndOnlyWholeNumbersTakeNewRows) {
  Untyped(path,
          "INSERT INTO Category VALUES ('7', 'TextId'), ('abc', 'Letters'), (2.5, 'Real'), (NULL, 'Null');"
          "INSERT INTO Artist VALUES (1, 'UnderText', '7'), (2, 'UnderAbc', 'abc'), (3, 'UnderReal', 2.5),"
          " (4, 'UnderNull', NULL), (5, 'UnderSeven', 7);"
          "INSERT INTO Track VALUES (1, 'abc', -1, -1, 'a', '/m/', 'a.mp3', 0, 0, ''),"
          " (2, '7', -1, -1, 'b', '/m/', 'b.mp3', 0, 0, ''), (3, 7, -1, -1, 'c', '/m/', 'c.mp3', 0, 0, ''),"
          " (4, 2.5, 3, -1, 'd', '/m/', 'd.mp3', 0, 0, '');");
  // Categories appear by name. The non-numeric text ID is printed in quotes and the text '7' as
  // the number 7. Artists stored under '7' and under 7 both appear below it, sorted by name.
  EXPECT_EQ(CliTree(path),
            "C 'abc' Letters\n  A 2 UnderAbc\nC NULL Null\n  A 4 UnderNull\nC 2.5 Real\n  A 3 UnderReal\n"
            "C 7 TextId\n  A 5 UnderSeven\n  A 1 UnderText\n");
  // Returns the exit status and standard output as one string, so a rejected key shows as its
  // status with no paths.
  auto playlist = [this](const std::string& key) {
    std::ostringstream out, err;
    const int status = cli::RunCli({"playlist", path, key}, out, err);
    return std::to_string(status) + ":" + out.str();
  };
  EXPECT_EQ(playlist("C 'abc'"), "0:/m/a.mp3\r\n");
  // Tracks 2 and 3 store the category as '7' and as 7. Both are listed, each line ending in CRLF.
  EXPECT_EQ(playlist("C 7"), "0:/m/c.mp3\r\n/m/b.mp3\r\n") << "7 and '7' are one identifier";
  EXPECT_EQ(playlist("A 3"), "0:/m/d.mp3\r\n") << "an artist under the category 2.5";
  EXPECT_EQ(playlist("C '7'"), "2:") << "not a key as tree prints it";

  // An import files nothing under a folder whose identifier is no whole
  // number, and says which.
  test::TempDir music;
  std::filesystem::create_directories(music.File("Letters/Someone"));
  // The folder Letters matches the category of that name, whose ID is 'abc'.
  test::WriteFile(music.File("Letters/Someone/x.mp3"), std::string(417, '\0'));
  std::ostringstream out, err;
  EXPECT_EQ(cli::RunCli({"import", path, music.path(), "--structure", "1"}, out, err), 1);
  EXPECT_NE(err.str().find("Nothing can be filed under the category 'Letters': its identifier 'abc' is not a whole "
                           "number."),
            std::string::npos)
      << err.str();
  std::ostringstream out2, err2;
  // Importing with --category Real targets the category whose ID is 2.5, which is refused in the
  // same way.
  EXPECT_EQ(cli::RunCli({"import", path, music.File("Letters"), "--structure", "2", "--category", "Real"}, out2, err2),
            1);
  EXPECT_NE(err2.str().find("its identifier 2.5 is not a whole number"), std::string::npos) << err2.str();
  // There are still four tracks and five artists, so neither refused import added a row.
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) || ' ' || (SELECT count(*) FROM Artist) FROM Track"), "4 5");
}

TEST_F(OddCatalogueTest, NamesCompareWithoutLetterCaseInAnyScriptAndAnyCatalogue) {
  Untyped(path,
          "INSERT INTO Category VALUES (1, 'Zappa'), (2, 'Ärzte'), (3, 'beta'), (4, 'Gamma'), (5, 'Alpha'), "
          "(6, 'Électro'), (7, 'Électron');");
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  Catalogue& catalogue = **opened;
  EXPECT_EQ(Walk(catalogue.rsCategorySorted(), "CategoryName"),
            (Strings{"Alpha", "Ärzte", "beta", "Électro", "Électron", "Gamma", "Zappa"}));
  EXPECT_TRUE(catalogue.rsCategorySorted().FindFirst({"CategoryName", "électro"}));
  // Lower-case électro finds the name Électro, ID 6, not the longer Électron.
  EXPECT_EQ(catalogue.rsCategorySorted().Field("CategoryID").ToInt(), 6);
  EXPECT_TRUE(catalogue.rsCategory().FindFirst({"CategoryName", "ÄRZTE"}));
  EXPECT_FALSE(catalogue.rsCategory().FindFirst({"CategoryName", "Arzte"})) << "accents count";

  // An import finds the folders whatever the letter case.
  test::RecordingSink sink;
  test::TempDir music;
  std::filesystem::create_directories(music.File("ZAPPA"));
  std::filesystem::create_directories(music.File("électro"));
  import::ImportWalker walker(catalogue, sink);
  // ZAPPA and électro differ from the stored names only in letter case, so the walk files them
  // under the existing categories.
  walker.Run(import::ImportStructure::kCategories, music.path() + "/", import::kNoFolder);
  EXPECT_TRUE(walker.progress().Complete());
  EXPECT_EQ(walker.progress().foldersCreated, 0) << "ZAPPA is Zappa, électro is Électro";

  // The file still reads in a plain sqlite3 shell (no unknown collation).
  sqlite3* plain = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // ORDER BY CategoryName must succeed without the catalogue's own name comparison registered.
  EXPECT_EQ(sqlite3_exec(plain, "SELECT * FROM Category ORDER BY CategoryName", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(plain);
}

TEST(NameCollation, NamesInAnOldCodePageCompareAsTheirLetters) {
  EXPECT_EQ(CompareNames("Caf\xE9", "CAF\xC3\x89"), 0) << "Windows-1252 é and UTF-8 É";
  EXPECT_NE(CompareNames("Caf\xE9", "Caf\xE8"), 0) << "é and è stay apart";
  EXPECT_LT(CompareNames("a", "B"), 0);
  EXPECT_LT(CompareNames("\xC3\x84rzte", "Zappa"), 0);
}

// Numbers in names order by their value; names they make equal stay two.
TEST(NameCollation, NumbersInNamesOrderByTheirValue) {
  // Runs of digits compare by value, so 2 comes before 10 and 9 before 10.
  EXPECT_LT(CompareNames("rel2", "rel10"), 0);
  EXPECT_LT(CompareNames("Disc 9", "disc 10"), 0);
  EXPECT_LT(CompareNames("Track 2 (live)", "Track 11"), 0);
  // Equal values leave CD01 and CD1 distinct, with CD01 first, while CD01 still sorts before CD2
  // because 1 is less than 2.
  EXPECT_NE(CompareNames("CD01", "CD1"), 0) << "two names, side by side";
  EXPECT_EQ(CompareNames("cd1", "CD1"), 0);
  EXPECT_LT(CompareNames("CD01", "CD1"), 0) << "by their digits";
  EXPECT_LT(CompareNames("CD1", "CD2"), 0);
  EXPECT_LT(CompareNames("CD01", "CD2"), 0);
}

TEST_F(OddCatalogueTest, ADamagedFileStopsAWalkAndSaysSo) {
  test::CreateCatalogue(path);
  // 3000 rows with long names spread the table over many pages, so damaging its top page cuts the
  // walk off from them.
  test::ExecSql(path,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Category SELECT i, printf('Category %04d with a long name to fill pages', i) FROM n;");
  // Damage the table's top page (its rows lie below it).
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  // Looks up the table's root page number and the page size, so the damage can be placed by byte
  // offset.
  sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                         "WHERE name = 'Category'", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  const off_t page = sqlite3_column_int64(stmt, 0), size = sqlite3_column_int64(stmt, 1);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string garbage(static_cast<std::size_t>(size) - 100, '\x5a');
  // Pages are numbered from 1, so page p starts at (p − 1) × size. The write fills all of that
  // page except its first 100 bytes.
  ASSERT_EQ(::pwrite(fd, garbage.data(), garbage.size(), (page - 1) * size + 100), static_cast<ssize_t>(garbage.size()));
  ::close(fd);
  int status = 0;
  const std::string tree = CliTree(path, &status);
  // The walk stops with exit status 1 and a message containing malformed, rather than reporting a
  // partial tree as success.
  EXPECT_EQ(status, 1);
  // On failure, only the last 300 characters of the output are shown.
  EXPECT_NE(tree.find("malformed"), std::string::npos) << tree.substr(tree.size() > 300 ? tree.size() - 300 : 0);
}

}  // namespace
}  // namespace trackwise::catalogue
