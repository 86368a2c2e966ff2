// Find: folding, the search structures kept in step with writes from any
// program, the same answers with and without an index, and the background
// worker. The command line's find is tested with the other commands.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "catalogue/catalogue.h"
#include "catalogue/file_commands.h"
#include "catalogue/find_index.h"
#include "catalogue/find_worker.h"
#include "cli/command.h"
#include "common/search_fold.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

TEST(SearchFold, FoldsCaseAndAccentsInEveryScript) {
  const std::pair<const char*, const char*> cases[] = {
      {"Électro", "electro"},
      {"ÄRZTE", "arzte"},
      {"Straße", "strasse"},
      {"ΣΊΣΥΦΟΣ", "σισυφοσ"},
      {"Caf\xE9 Noir", "cafe noir"},  // Windows-1252
      {"tab\there\nline", "tab here line"},
      {"50% _off_ [*?]", "50% _off_ [*?]"},
      {"", ""},
  };
  for (const auto& [text, folded] : cases) EXPECT_EQ(FoldForSearch(text), folded) << text;
  EXPECT_EQ(SearchWords("  Beta\xC2\xA0gamma  beta "), (std::vector<std::string>{"beta", "gamma"}))
      << "split at any blank, each word once";
  EXPECT_TRUE(SearchWords(" \t ").empty());
  EXPECT_TRUE(ContainsAllWords("one two", {"two", "on"}));
  EXPECT_FALSE(ContainsAllWords("one two", {"two", "three"}));
}

// How many tracks the rows of the index of tracks (runs of tracks) hold.
constexpr const char* kIndexedTracks = "SELECT ifnull(sum(Tracks), 0) FROM TrackwiseFindTrackRun";

// A catalogue with awkward names, written by plain SQL (as another program
// would write it).
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path,
                  "INSERT INTO Category VALUES (1, 'Électro'), (2, 'Rock');"
                  "INSERT INTO Artist VALUES (1, 'Die Ärzte', 2), (2, 'O''Brien & Co', 1);"
                  "INSERT INTO Album VALUES (1, 1, '50% _off_'), (2, 2, 'Night [Live]');"
                  "INSERT INTO Track VALUES"
                  " (1, 2, 1, 1, 'Westerland', '/music/rock/', 'westerland.mp3', 1, 128, '03:40'),"
                  " (2, 2, 1, 1, 'Schrei nach Liebe', '/music/rock/', 'schrei.mp3', 2, 128, '04:10'),"
                  " (3, 1, 2, 2, 'Don''t Stop', '/music/électro/', 'dont stop.mp3', 1, 192, '05:00'),"
                  " (4, 1, 2, 2, '100% Pure', '/music/électro/', 'pure_100.mp3', 2, 192, '02:00'),"
                  " (5, 1, 2, 2, 'Star*Light?', '/music/électro/', 'star.mp3', 3, 192, '03:00'),"
                  " (6, 1, -1, -1, 'Loose', '/music/loose/', 'loose.mp3', 0, NULL, NULL);");
    // A file name in an old code page.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Track VALUES (7, 2, 1, 1, ?, '/music/rock/', ?, 3, 128, '01:00')", -1,
                       &stmt, nullptr);
    const std::string title = "Caf\xE9 Noir", name = "caf\xE9.mp3";
    sqlite3_bind_blob(stmt, 1, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    Reopen();
  }

  void Reopen() {
    catalogue.reset();
    auto opened = Catalogue::Open(path);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    catalogue = std::move(opened.value());
  }

  // What a search finds, as "C1", "A2", "AL1", "T5" in the order found.
  std::vector<std::string> Found(const std::string& typed, std::size_t limit = 100) {
    const Finder finder(catalogue->db());
    const FindResult result = finder.Find(SearchWords(typed), limit);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    std::vector<std::string> keys;
    const char* prefix[] = {"C", "A", "AL", "T"};
    for (const FindHit& hit : result.hits) {
      keys.push_back(prefix[static_cast<int>(hit.kind)] + hit.values[0].ToText());
    }
    return keys;
  }

  // Every query of the table gives its answer in the catalogue's state now.
  void ExpectAnswers(const char* state) {
    SCOPED_TRACE(state);
    const std::pair<const char*, std::vector<std::string>> table[] = {
        {"electro", {"C1", "T3", "T4", "T5", "T6"}},     // accents and case aside; the directory and the
                                                          // category count
        {"ÄRZTE", {"A1", "T1", "T2", "T7"}},              // an artist's tracks by the artist's name
        {"rock westerland", {"T1"}},                      // two words, two fields
        {"schrei liebe", {"T2"}},
        {"o'brien", {"A2", "T3", "T4", "T5"}},            // a quote
        {"don't", {"T3"}},
        {"50%", {"AL1", "T1", "T2", "T7"}},               // % and _ are letters here
        {"_off_", {"AL1", "T1", "T2", "T7"}},
        {"100%", {"T4"}},
        {"pure_", {"T4"}},
        {"star*light?", {"T5"}},                          // glob characters are letters too
        {"[live]", {"AL2", "T3", "T4", "T5"}},
        {"ärzte westerland", {"T1"}},                     // one word by the artist, one by the title
        {"electro loose", {"T6"}},                        // a track filed directly in its category
        {"*", {"T5"}},
        {"cafe", {"T7"}},                                 // a title in Windows-1252, stored as a blob
        {"café.mp3", {"T7"}},
        {"st", {"T1", "T3", "T5"}},                       // shorter than three letters
        {"st westerland", {"T1"}},                        // short and long words together
        {"* light", {"T5"}},
        {"nothing like it", {}},
        {"loose.mp3", {"T6"}},
    };
    for (const auto& [typed, expected] : table) EXPECT_EQ(Found(typed), expected) << typed;
  }

  // How many tracks the rows of the index of tracks hold.
  std::string IndexedTracks() const { return test::QueryText(path, kIndexedTracks); }

  test::TempDir dir;
  std::string path = dir.File("c.mdb");
  std::unique_ptr<Catalogue> catalogue;
};

TEST_F(FindTest, TheSameAnswersWithoutIndexPartlyIndexedAndIndexed) {
  const Finder finder(catalogue->db());
  EXPECT_FALSE(finder.HasStructures());
  ExpectAnswers("a catalogue of an older build: rows read directly");

  ASSERT_TRUE(finder.EnsureStructures().ok());
  EXPECT_TRUE(finder.HasStructures());
  ExpectAnswers("structures, nothing indexed");

  auto step = finder.IndexStep(9);  // the folders and three tracks
  ASSERT_TRUE(step.ok());
  EXPECT_FALSE(step.value());
  ExpectAnswers("partly indexed");

  ASSERT_TRUE(finder.IndexAll().ok());
  ASSERT_TRUE(finder.IndexStep(100).value()) << "complete";
  ExpectAnswers("indexed");
  EXPECT_EQ(IndexedTracks(), "7");
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM TrackwiseFindTrackRun"), "5") << "T1-T2 and T3-T5 share a place";

  // The four tables keep their form, and the file reads in a plain shell.
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Track"), "7");
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(name) FROM pragma_table_info('Track')"),
            "TrackID,CategoryID,ArtistID,AlbumID,TrackTitle,TrackDirectory,TrackName,TrackNum,TrackBitrate,TrackTime");
}

TEST_F(FindTest, WritesOfAnyProgramAreFoundAtOnceAndIndexedAgain) {
  const Finder finder(catalogue->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  ASSERT_TRUE(finder.IndexAll().ok());
  // Another program (a plain connection, no functions of ours) renames,
  // deletes and adds, with conflict clauses of its own.
  test::ExecSql(path,
                "UPDATE OR FAIL Track SET TrackTitle = 'Sylt' WHERE TrackID = 1;"  // its own conflict clause
                "DELETE FROM Track WHERE TrackID = 2;"
                "INSERT INTO Track VALUES (8, 2, 1, 1, 'Zu spät', '/music/rock/', 'spat.mp3', 4, 128, '03:00');"
                "UPDATE Artist SET ArtistName = 'Farin' WHERE ArtistID = 1;"
                "DELETE FROM Album WHERE AlbumID = 1;");
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM TrackwiseFindPending"), "5")
      << "T1 and T2, the artist and its album, and T7, whose artist's and album's names changed; the new track "
         "lies past the rows indexed: it is read directly until indexed in its turn";
  for (const char* state : {"before indexing again", "after"}) {
    SCOPED_TRACE(state);
    EXPECT_EQ(Found("sylt"), std::vector<std::string>{"T1"});
    EXPECT_TRUE(Found("westerland.mp3").size() == 1) << "the file name stays";
    EXPECT_TRUE(Found("schrei").empty());
    EXPECT_EQ(Found("spat"), std::vector<std::string>{"T8"});
    EXPECT_EQ(Found("farin"), (std::vector<std::string>{"A1", "T1", "T7", "T8"})) << "the artist's tracks too";
    EXPECT_TRUE(Found("ärzte").empty());
    EXPECT_TRUE(Found("50%").empty());
    ASSERT_TRUE(finder.IndexAll().ok());
  }
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM TrackwiseFindPending"), "0");
  EXPECT_EQ(IndexedTracks(), "7");
}

// A track is found by its folders' names, each word anywhere among its own
// fields and its category's, artist's and album's names; an index made
// before tracks held their folders' names is made again.
TEST_F(FindTest, TracksAreFoundByTheirFoldersNamesAndAnOlderIndexIsMadeAgain) {
  test::ExecSql(path,
                "INSERT INTO Category VALUES (3, 'Pop');"
                "INSERT INTO Artist VALUES (3, 'Björk', 3);"
                "INSERT INTO Album VALUES (3, 3, 'Post');"
                "INSERT INTO Track VALUES (9, 3, 3, 3, 'Hyperballad', '/music/Vinyl Rips/', '05.mp3', 5, 256, "
                "'05:21');");
  const Finder finder(catalogue->db());
  const std::vector<std::string> hyperballad = {"T9"};
  for (const char* state : {"without the index", "indexed"}) {
    SCOPED_TRACE(state);
    EXPECT_EQ(Found("bjork hyperballad"), hyperballad);
    EXPECT_EQ(Found("bjork vinyl"), hyperballad);
    EXPECT_EQ(Found("pop post"), hyperballad);
    EXPECT_EQ(Found("bjork"), (std::vector<std::string>{"A3", "T9"}));
    EXPECT_TRUE(Found("bjork rock").empty());
    ASSERT_TRUE(finder.EnsureStructures().ok());
    ASSERT_TRUE(finder.IndexAll().ok());
  }

  // The index as an earlier version made it: a row for each track (its
  // table and kind 3), no folder names in the tracks' text, no triggers for
  // their folders, no version kept.
  test::ExecSql(path,
                "DELETE FROM TrackwiseFindState WHERE Kind = -1;"
                "CREATE VIRTUAL TABLE TrackwiseFindTrack"
                "  USING fts5(Text, tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0);"
                "INSERT INTO TrackwiseFindTrack (rowid, Text) VALUES (9, 'hyperballad' || char(10) || '/music/vinyl rips/');"
                "INSERT INTO TrackwiseFindState VALUES (3, 9); INSERT INTO TrackwiseFindPending VALUES (3, 9);");
  for (const char* name : {"Category", "Artist", "Album"}) {
    for (const char* event : {"Insert", "Update", "Delete"}) {
      test::ExecSql(path, std::string("DROP TRIGGER TrackwiseFind") + name + "Tracks" + event + ";");
    }
  }
  EXPECT_FALSE(finder.HasStructures()) << "an older form";
  EXPECT_EQ(Found("bjork hyperballad"), hyperballad) << "read directly meanwhile";
  ASSERT_TRUE(finder.EnsureStructures().ok());
  EXPECT_TRUE(finder.HasStructures());
  EXPECT_EQ(test::QueryText(path, "SELECT BuiltTo IS NULL FROM TrackwiseFindState WHERE Kind = 4"), "1")
      << "the tracks are indexed again";
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM sqlite_master WHERE name = 'TrackwiseFindTrack'"), "0");
  EXPECT_EQ(test::QueryText(path, "SELECT (SELECT count(*) FROM TrackwiseFindState WHERE Kind = 3) +"
                                  " (SELECT count(*) FROM TrackwiseFindPending WHERE Kind = 3)"),
            "0")
      << "an older build finds nothing of its own and indexes its tracks anew";
  ASSERT_TRUE(finder.IndexAll().ok());
  EXPECT_EQ(Found("bjork hyperballad"), hyperballad);
  EXPECT_EQ(IndexedTracks(), test::QueryText(path, "SELECT count(*) FROM Track")) << "in this version's form";

  // A folder renamed by another program: its tracks are found by the new name.
  test::ExecSql(path, "UPDATE Artist SET ArtistName = 'Bjork Gudmundsdottir' WHERE ArtistID = 3;");
  EXPECT_EQ(Found("gudmundsdottir hyperballad"), hyperballad);
  ASSERT_TRUE(finder.IndexAll().ok());
  EXPECT_EQ(Found("gudmundsdottir hyperballad"), hyperballad);
}

// The search structures carry a version: a catalogue made by an older
// version gets this version's triggers (all of them, whatever it holds), and
// keeps what its tables hold.
TEST_F(FindTest, StructuresOfAnOlderVersionGetThisVersionsTriggers) {
  const Finder finder(catalogue->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  ASSERT_TRUE(finder.IndexAll().ok());
  const std::string current = test::QueryText(path, "SELECT sql FROM sqlite_master WHERE name = 'TrackwiseFindArtistUpdate'");
  ASSERT_NE(current.find("UPDATE OF ArtistID, ArtistName ON Artist"), std::string::npos) << current;
  EXPECT_EQ(test::QueryText(path, "SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = -1"),
            std::to_string(FindStructuresVersion()));

  // Version 1's trigger missed a changed identifier, and a stray trigger of
  // ours that this version no longer has.
  test::ExecSql(path,
                "UPDATE TrackwiseFindState SET BuiltTo = 1 WHERE Kind = -1;"
                "DROP TRIGGER TrackwiseFindArtistUpdate;"
                "CREATE TRIGGER TrackwiseFindArtistUpdate AFTER UPDATE OF ArtistName ON Artist BEGIN SELECT 1; END;"
                "CREATE TRIGGER TrackwiseFindArtistRetired AFTER INSERT ON Artist BEGIN SELECT 1; END;");
  EXPECT_FALSE(finder.HasStructures());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  EXPECT_TRUE(finder.HasStructures());
  EXPECT_EQ(test::QueryText(path, "SELECT sql FROM sqlite_master WHERE name = 'TrackwiseFindArtistUpdate'"), current);
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM sqlite_master WHERE name = 'TrackwiseFindArtistRetired'"), "0");
  EXPECT_EQ(test::QueryText(path, "SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = -1"),
            std::to_string(FindStructuresVersion()));
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM TrackwiseFindArtist"), "2") << "the index is kept";

  // The new trigger records what the old one missed.
  test::ExecSql(path, "UPDATE Artist SET ArtistID = 30 WHERE ArtistID = 1;");
  EXPECT_NE(test::QueryText(path, "SELECT count(*) FROM TrackwiseFindPending WHERE Kind = 1"), "0");
}

// Long words: the index is asked for a bounded part of each, so neither
// time nor memory grows with the length of a word; the rows found are still
// checked against the whole words.
TEST_F(FindTest, AWordLongerThanAnyNameCostsNoMoreThanAShortOne) {
  const std::string longTitle = "westerland" + std::string(290, 'x');
  test::ExecSql(path, "INSERT INTO Track VALUES (8, 2, 1, 1, '" + longTitle.substr(0, 250) +
                          "', '/music/rock/', 'long.mp3', 4, 128, '01:00');");
  const Finder finder(catalogue->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  ASSERT_TRUE(finder.IndexAll().ok());
  EXPECT_EQ(Found(longTitle.substr(0, 250)), (std::vector<std::string>{"T8"}));
  EXPECT_EQ(Found(longTitle.substr(0, 251)), (std::vector<std::string>{})) << "the whole word decides";

  std::string typed;
  std::uint32_t seed = 1;
  for (int w = 0; w < 8; ++w) {
    for (int i = 0; i < 127000; ++i) {
      seed = seed * 1103515245 + 12345;
      typed += static_cast<char>('a' + (seed >> 16) % 26);
    }
    typed += ' ';
  }
  sqlite3_int64 current = 0, highest = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 1);
  EXPECT_EQ(Found(typed), (std::vector<std::string>{}));
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
  EXPECT_LT(highest, 64 << 20) << "SQLite's memory while searching for a megabyte of words";
}

TEST_F(FindTest, TheLimitCapsEachKindAndSaysThereWasMore) {
  const Finder finder(catalogue->db());
  const FindResult all = finder.Find(SearchWords("music"), 100);
  EXPECT_EQ(all.hits.size(), 7u);
  EXPECT_FALSE(all.more[3]);
  const FindResult two = finder.Find(SearchWords("music"), 2);
  ASSERT_EQ(two.hits.size(), 2u);
  EXPECT_EQ(two.hits[1].values[0].ToInt(), 2) << "in rowid order";
  EXPECT_TRUE(two.more[3]);
  // A search asked to stop ends early and says so.
  const FindResult stopped = finder.Find(SearchWords("music"), 100, {true, true, true, true}, [] { return true; });
  EXPECT_TRUE(stopped.cancelled);
}

// A catalogue of `count` tracks T00001, T00002, ... in one category.
void CreateCatalogueOfTracks(const std::string& path, int count) {
  test::CreateCatalogue(path);
  test::ExecSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(count) +
                          ") INSERT INTO Track SELECT i, 1, -1, -1, printf('T%05d', i), '/m/', printf('%05d.mp3', i),"
                          " 0, 128, '01:00' FROM n;");
}

TEST(FindScan, RowsReadDirectlyAreReadInSlicesWithoutLosingAny) {
  test::TempDir dir;
  const std::string path = dir.File("many.mdb");
  CreateCatalogueOfTracks(path, 10000);
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  const Finder finder((*opened)->db());
  std::vector<std::int64_t> ids;
  for (const FindHit& hit : finder.Find(SearchWords("t0409"), 100).hits) ids.push_back(hit.values[0].ToInt());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4090, 4091, 4092, 4093, 4094, 4095, 4096, 4097, 4098, 4099}));
  EXPECT_EQ(finder.Find(SearchWords("mp3"), 100000).hits.size(), 10000u);
}

// The index of tracks holds runs of tracks in one place. Tracks another
// program changes are split off their runs; what is left of a run keeps its
// text, and every track is found as the table holds it.
TEST(FindRuns, ChangedTracksAreSplitOffTheirRunsAndFoundAsTheTableHoldsThem) {
  test::TempDir dir;
  const std::string path = dir.File("runs.mdb");
  CreateCatalogueOfTracks(path, 70);  // one place: runs of 32, 32 and 6
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  const Finder finder((*opened)->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  ASSERT_TRUE(finder.IndexAll().ok());
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(first || '-' || Last || ':' || Tracks, ' ') FROM"
                                  " (SELECT rowid AS first, Last, Tracks FROM TrackwiseFindTrackRun ORDER BY rowid)"),
            "1-32:32 33-64:32 65-70:6");

  const auto found = [&](const char* typed, bool indexed) {
    Finder reader((*opened)->db());
    if (!indexed) reader.IgnoreIndex();
    const FindResult result = reader.Find(SearchWords(typed), 1000);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    std::vector<std::int64_t> ids;
    for (const FindHit& hit : result.hits) ids.push_back(hit.values[0].ToInt());
    return ids;
  };
  const char* const queries[] = {"t00005", "renamed", "t00010", "elsewhere", "t00021", "returned", "back.mp3",
                                 "t00064", "last of run",  "00032.mp3", "t0003", "t0002 mp3", "/m/", "mp3"};
  const auto expectAsTheTableHoldsThem = [&](const char* state) {
    SCOPED_TRACE(state);
    for (const char* typed : queries) EXPECT_EQ(found(typed, true), found(typed, false)) << typed;
  };

  test::ExecSql(path,
                "UPDATE Track SET TrackTitle = 'Renamed' WHERE TrackID = 5;"
                "DELETE FROM Track WHERE TrackID = 10;"
                "UPDATE Track SET TrackDirectory = '/elsewhere/' WHERE TrackID IN (20, 21, 22);"
                "UPDATE Track SET TrackTitle = 'Last of run' WHERE TrackID = 32;"
                "DELETE FROM Track WHERE TrackID = 40;"
                "INSERT INTO Track VALUES (40, 1, -1, -1, 'Returned', '/m/', 'back.mp3', 0, 128, '01:00');"
                "UPDATE Track SET TrackID = 100 WHERE TrackID = 64;");
  EXPECT_EQ(found("t00005", false), std::vector<std::int64_t>{}) << "its old title is gone";
  expectAsTheTableHoldsThem("changed, not indexed again");
  ASSERT_TRUE(finder.IndexAll().ok());
  expectAsTheTableHoldsThem("indexed again");
  EXPECT_EQ(test::QueryText(path, kIndexedTracks), test::QueryText(path, "SELECT count(*) FROM Track"));
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM (SELECT rowid, lag(Last) OVER (ORDER BY rowid) AS before"
                                  " FROM TrackwiseFindTrackRun) WHERE before >= rowid"),
            "0")
      << "runs apart";
  EXPECT_EQ(test::QueryText(path, "SELECT rowid || '-' || Last FROM TrackwiseFindTrackRun WHERE Text GLOB '*elsewhere*'"),
            "20-22")
      << "tracks changed side by side into one place make one run";
  EXPECT_EQ(finder.IndexAgrees().value(), true);

  // Every track moved: the runs are made again, at most 32 tracks each and
  // none across the rowids of no track.
  test::ExecSql(path, "UPDATE Track SET TrackDirectory = '/n/';");
  ASSERT_TRUE(finder.IndexAll().ok());
  expectAsTheTableHoldsThem("all moved");
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(first || '-' || Last || ':' || Tracks, ' ') FROM"
                                  " (SELECT rowid AS first, Last, Tracks FROM TrackwiseFindTrackRun ORDER BY rowid)"),
            "1-9:9 11-42:32 43-63:21 65-70:6 100-100:1");
  EXPECT_EQ(finder.IndexAgrees().value(), true);
}

// The insert triggers an import takes out are out only within its own
// transaction: other connections see them all along, and a rollback puts
// them back. A table whose rowids reach near the end keeps them.
TEST_F(FindTest, InsertTriggersTakenOutStayForOthersAndComeBackOnARollback) {
  const Finder finder(catalogue->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  const std::string count = "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'";
  const auto countHere = [&] {
    auto stmt = catalogue->db().Prepare(count);
    return stmt.ok() && stmt->Step() == SQLITE_ROW ? stmt->ColumnInt(0) : -1;
  };
  {
    sqlite::Transaction transaction(catalogue->db());
    ASSERT_TRUE(transaction.begun().ok());
    auto suspended = finder.SuspendInsertTriggers();
    ASSERT_TRUE(suspended.ok()) << suspended.status().message();
    EXPECT_EQ(suspended->triggers.size(), 7u);
    EXPECT_EQ(countHere(), 14);
    EXPECT_EQ(test::QueryText(path, count), "21") << "another connection";
  }
  EXPECT_EQ(countHere(), 21);
  EXPECT_TRUE(finder.HasStructures());

  test::ExecSql(path, "INSERT INTO Track (TrackID, TrackName) VALUES (9223372036854775000, 'last.mp3');");
  sqlite::Transaction transaction(catalogue->db());
  auto suspended = finder.SuspendInsertTriggers();
  ASSERT_TRUE(suspended.ok());
  EXPECT_TRUE(suspended->triggers.empty());
  EXPECT_EQ(countHere(), 21);
}

// Words of one or two characters that take several bytes each (names in
// Japanese and Chinese are often two characters), and words holding glob
// characters: found in an indexed catalogue as the rows themselves give
// them, and never a crash (SQLite 3.40's trigram index misses the first and
// crashes on some of the second).
TEST(FindShortWords, WordsOfFewCharactersInAnyScriptAreFoundAndNothingCrashes) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Category VALUES (1, 'World');"
                "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName) "
                "VALUES (1, 1, -1, -1, '東京 2020', '/m/jp/', 'tokyo.mp3'),"
                " (2, 1, -1, -1, 'MØ[live]', '/m/dk/', 'mo.mp3'),"
                " (3, 1, -1, -1, '王菲', '/m/cn/', 'faye.mp3'),"
                " (4, 1, -1, -1, 'Bαιc', '/m/gr/', 'b.mp3'),"
                " (5, 1, -1, -1, 'øa*live', '/m/no/', 'oa.mp3'),"
                " (6, 1, -1, -1, '東京*2020', '/m/jp/', 'star.mp3');");
  const std::pair<const char*, std::vector<std::string>> kQueries[] = {
      {"東京", {"1", "6"}},    {"東", {"1", "6"}},          {"王菲", {"3"}},       {"αι", {"4"}},
      {"mø", {"2"}},          {"mø[live]", {"2"}},         {"øa*live", {"5"}},    {"東京*2020", {"6"}},
      {"東京*2020 jp", {"6"}}, {"mø[live] øa*live", {}},    {"王", {"3"}},         {"2020 東京", {"1", "6"}},
  };
  const auto found = [&](Catalogue& catalogue, const std::string& typed) {
    const FindResult result = Finder(catalogue.db()).Find(SearchWords(typed), 100);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    std::vector<std::string> tracks;
    for (const FindHit& hit : result.hits) {
      if (hit.kind == Table::kTrack) tracks.push_back(hit.values[0].ToText());
    }
    return tracks;
  };
  auto catalogue = test::OpenCatalogue(path);
  const Finder finder(catalogue->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  ASSERT_TRUE(finder.IndexAll().ok());
  ASSERT_TRUE(finder.IndexStep(100).value()) << "complete";
  for (const auto& [typed, expected] : kQueries) EXPECT_EQ(found(*catalogue, typed), expected) << typed;
  catalogue.reset();
  // The same as the rows read one by one, read only.
  auto reading = Catalogue::OpenForReading(path);
  ASSERT_TRUE(reading.ok());
  for (const auto& [typed, expected] : kQueries) EXPECT_EQ(found(**reading, typed), expected) << typed << ", read only";
}

TEST_F(FindTest, AReadOnlyCatalogueIsSearchedDirectly) {
  catalogue.reset();
  auto opened = Catalogue::OpenForReading(path);
  ASSERT_TRUE(opened.ok());
  catalogue = std::move(opened.value());
  const Finder finder(catalogue->db());
  EXPECT_FALSE(finder.EnsureStructures().ok());
  ExpectAnswers("read only");
}

TEST(FindCompact, TablesWithoutAnIntegerKeyAreIndexedAgainAfterACompaction) {
  test::TempDir dir;
  const std::string path = dir.File("untyped.mdb");
  // The tables as a plain sqlite3 shell makes them: rowids of their own,
  // which a VACUUM may renumber once rows are gone (SQLite promises nothing).
  sqlite3* made = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &made), SQLITE_OK);
  sqlite3_close(made);
  test::ExecSql(path,
                "CREATE TABLE Category (CategoryID, CategoryName);"
                "CREATE TABLE Artist (ArtistID, ArtistName, CategoryID);"
                "CREATE TABLE Album (AlbumID, ArtistID, AlbumTitle);"
                "CREATE TABLE Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName,"
                " TrackNum, TrackBitrate, TrackTime);"
                "INSERT INTO Category VALUES (1, 'Rock');"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
                " INSERT INTO Track SELECT i, 1, -1, -1, printf('Song %02d', i), '/m/', printf('%02d.mp3', i), i, 128,"
                " '01:00' FROM n;");
  {
    auto opened = Catalogue::Open(path);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    const Finder finder((*opened)->db());
    ASSERT_TRUE(finder.EnsureStructures().ok());
    ASSERT_TRUE(finder.IndexAll().ok());
  }
  test::ExecSql(path, "DELETE FROM Track WHERE TrackID <= 25;");
  ASSERT_TRUE(CompactCatalogue(path).ok());
  EXPECT_EQ(test::QueryText(path, "SELECT ifnull(BuiltTo, 'none') FROM TrackwiseFindState WHERE Kind = 4"), "none");
  auto opened = Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  const Finder finder((*opened)->db());
  const auto titles = [&](const char* typed) {
    std::vector<std::string> found;
    for (const FindHit& hit : finder.Find(SearchWords(typed), 100).hits) found.push_back(hit.values[4].ToText());
    return found;
  };
  EXPECT_EQ(titles("30.mp3"), std::vector<std::string>{"Song 30"});
  ASSERT_TRUE(finder.IndexAll().ok());
  EXPECT_EQ(test::QueryText(path, kIndexedTracks), "25");
  EXPECT_EQ(titles("26.mp3"), std::vector<std::string>{"Song 26"});
  EXPECT_TRUE(titles("25.mp3").empty());
}

// Another program deletes rows of the index itself, which no trigger sees:
// the index then disagrees with the tables and would hide matches.
TEST_F(FindTest, AnIndexChangedBehindTheTriggersIsNoticedAndMadeAgainOrNotUsed) {
  {
    const Finder finder(catalogue->db());
    ASSERT_TRUE(finder.EnsureStructures().ok());
    ASSERT_TRUE(finder.IndexAll().ok());
    EXPECT_EQ(finder.IndexAgrees().value(), true);
  }
  const std::vector<std::string> all = {"T1", "T2", "T3", "T4", "T5", "T6", "T7"};
  ASSERT_EQ(Found("music"), all);
  test::ExecSql(path, "DELETE FROM TrackwiseFindTrackRun WHERE rowid > 1;");
  EXPECT_EQ(Found("music").size(), 2u) << "what an index out of step gives";

  // Read-only: the index is not used.
  {
    const std::string copy = dir.File("read-only.mdb");
    test::WriteFile(copy, test::ReadFile(path));
    ::chmod(copy.c_str(), 0444);
    auto opened = Catalogue::OpenForReading(copy);
    ASSERT_TRUE(opened.ok());
    Finder finder((*opened)->db());
    EXPECT_EQ(finder.EnsureIndexAgrees(false), std::vector<std::string>{"Track"});
    EXPECT_EQ(finder.Find(SearchWords("music"), 100).hits.size(), 7u);
  }
  // The command line says so and finds everything.
  {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCli({"find", path, "music"}, out, err), 0);
    const std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 7);
    EXPECT_NE(err.str().find("the search index of Track disagreed with the catalogue"), std::string::npos)
        << err.str();
  }
  EXPECT_EQ(IndexedTracks(), "7") << "made again";

  // The worker, on a catalogue whose index lost rows since.
  test::ExecSql(path, "DELETE FROM TrackwiseFindTrackRun WHERE rowid > 1;");
  std::mutex mutex;
  std::size_t found = 0;
  FindWorker worker(
      path,
      [&](std::uint64_t, FindResult result) {
        std::lock_guard lock(mutex);
        found = result.hits.size();
      },
      100);
  worker.Find(SearchWords("music"));
  ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(20)));
  std::lock_guard lock(mutex);
  EXPECT_EQ(found, 7u);
}

TEST_F(FindTest, TheWorkerAnswersAndIndexesInTheBackground) {
  std::mutex mutex;
  std::map<std::uint64_t, std::size_t> answers;
  FindWorker worker(
      path,
      [&](std::uint64_t request, FindResult result) {
        std::lock_guard lock(mutex);
        answers[request] = result.hits.size();
      },
      100);
  const std::uint64_t first = worker.Find(SearchWords("music"));
  ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(20)));
  EXPECT_TRUE(worker.IndexComplete());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(answers[first], 7u);
  }
  EXPECT_EQ(IndexedTracks(), "7");
  // A write of another program, then a search: found, and indexed after.
  test::ExecSql(path, "INSERT INTO Track VALUES (9, 2, 1, 1, 'Neu', '/music/rock/', 'neu.mp3', 5, 128, '01:00');");
  const std::uint64_t second = worker.Find(SearchWords("neu"));
  ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(20)));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(answers[second], 1u);
  }
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM TrackwiseFindPending"), "0");
}

// A catalogue that takes the worker many steps: every row is indexed once,
// and FTS5's merging is set back for the small steps that follow.
TEST(FindWorkerBuild, ACatalogueOfManyStepsIsIndexedWholeAndMergingIsRestored) {
  test::TempDir dir;
  const std::string path = dir.File("many.mdb");
  CreateCatalogueOfTracks(path, 30000);
  std::atomic<std::size_t> found{0};
  {
    FindWorker worker(
        path, [&](std::uint64_t, FindResult result) { found = result.hits.size(); }, 100000);
    worker.Find(SearchWords("t1234"));
    ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(120)));
    EXPECT_TRUE(worker.IndexComplete());
  }
  EXPECT_EQ(found, 10u);  // T12340-T12349
  // Runs of tracks that together hold each track once.
  EXPECT_EQ(test::QueryText(path, kIndexedTracks), "30000");
  EXPECT_EQ(test::QueryText(path, "SELECT min(rowid) || '-' || max(Last) || ' ' || sum(Last - rowid + 1) FROM TrackwiseFindTrackRun"),
            "1-30000 30000");
  EXPECT_EQ(test::QueryText(path, "SELECT v FROM TrackwiseFindTrackRun_config WHERE k = 'automerge'"), "4");
}

}  // namespace
}  // namespace trackwise::catalogue
