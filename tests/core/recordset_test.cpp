// The recordset operations the whole program builds on.
#include "catalogue/recordset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "common/collation.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using test::ExecSql;

// Each test gets a fresh catalogue file from SetUp; tests first put rows in with ExecSql on the
// raw file, then call Open, so the recordsets start from that data.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override { test::CreateCatalogue(path); }

  // Keeps the opened catalogue in the fixture so that it, and the recordset references taken from
  // it, live until the test ends.
  Catalogue& Open() {
    auto opened = Catalogue::Open(path);
    EXPECT_TRUE(opened.ok()) << opened.status().message();
    catalogue = std::move(opened.value());
    return *catalogue;
  }

  // Every value of `field`, walking `rs` from its first row.
  static std::vector<std::string> Walk(Recordset& rs, const char* field) {
    std::vector<std::string> values;
    // MoveFirst, then MoveNext until IsEOF, so an empty recordset gives an empty vector.
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) values.push_back(rs.Field(field).ToText());
    return values;
  }
  static std::vector<std::string> FindAll(Recordset& rs, const Criterion& criterion, const char* field) {
    std::vector<std::string> values;
    // FindNext searches on from the current match, so this collects every match in the recordset's
    // own order and stops at the first failed find.
    for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
      values.push_back(rs.Field(field).ToText());
    }
    return values;
  }

  // dir is declared before path because path's initialiser calls dir.File, and members are built
  // in declaration order.
  test::TempDir dir;
  std::string path = dir.File("c.mdb");
  std::unique_ptr<Catalogue> catalogue;
};

using Strings = std::vector<std::string>;

// The expected orders show what each sorted snapshot sorts by: artists by CategoryID and then name
// (Zed in category 1 first), albums by ArtistID and then title (z by artist 1 first), and tracks
// by category, then album, then title. Tracks 3 and 2 are both in category 1, and album -1 comes
// before album 3, so track 3 comes first.
TEST_F(RecordsetTest, SnapshotsComeInTheDisplayOrdersIgnoringLetterCase) {
  ExecSql(path,
          "INSERT INTO Category VALUES (1, 'rock'), (2, 'Blues'), (3, 'Jazz'), (4, 'blues');"
          "INSERT INTO Artist VALUES (1, 'beta', 5), (2, 'Alpha', 5), (3, 'alpha', 5), (4, 'Zed', 1);"
          "INSERT INTO Album VALUES (1, 9, 'b'), (2, 9, 'A'), (3, 1, 'z');"
          "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle) VALUES"
          " (1, 2, -1, -1, 'b'), (2, 1, 4, 3, 'a'), (3, 1, 4, -1, 'c'), (4, 2, -1, -1, 'A'), (5, 2, -1, -1, 'a');");
  Catalogue& c = Open();
  // Names that differ only in letter case keep identifier order: Blues (2) comes before blues (4).
  EXPECT_EQ(Walk(c.rsCategorySorted(), "CategoryName"), (Strings{"Blues", "blues", "Jazz", "rock"}));
  EXPECT_EQ(Walk(c.rsArtistSorted(), "ArtistName"), (Strings{"Zed", "Alpha", "alpha", "beta"}));
  EXPECT_EQ(Walk(c.rsAlbumSorted(), "AlbumTitle"), (Strings{"z", "A", "b"}));
  EXPECT_EQ(Walk(c.rsTrackSorted(), "TrackID"), (Strings{"3", "2", "4", "5", "1"}));
  // Table recordsets come in identifier order.
  EXPECT_EQ(Walk(c.rsCategory(), "CategoryName"), (Strings{"rock", "Blues", "Jazz", "blues"}));
}

TEST_F(RecordsetTest, FindsTextWithoutRegardToLetterCaseAndNumbersExactly) {
  ExecSql(path, "INSERT INTO Category VALUES (1, 'Rock'), (2, 'Pop');"
                "INSERT INTO Artist VALUES (1, 'Band', 1), (2, 'band', 2), (3, 'Band', 2);");
  Catalogue& c = Open();
  EXPECT_TRUE(c.rsCategory().FindFirst(Criterion("CategoryName", "rock")));
  EXPECT_EQ(c.rsCategory().Field("CategoryID").ToInt(), 1);
  // A find must match the whole value: "roc" matches no row, and NoMatch reports that failure.
  EXPECT_FALSE(c.rsCategory().FindFirst(Criterion("CategoryName", "roc")));
  EXPECT_TRUE(c.rsCategory().NoMatch());
  // And requires both parts to match: "BAND" matches all three artists, but only 2 and 3 are in
  // category 2.
  EXPECT_EQ(FindAll(c.rsArtist(), Criterion("ArtistName", "BAND").And("CategoryID", 2), "ArtistID"),
            (Strings{"2", "3"}));
  EXPECT_EQ(FindAll(c.rsArtistSorted(), Criterion("CategoryID", 2), "ArtistID"), (Strings{"2", "3"}));
}

TEST_F(RecordsetTest, AwkwardNamesAreStoredAndFoundExactly) {
  // The names hold quotes, a backslash, the LIKE wildcards % and _, text shaped like an SQL
  // condition, a newline and bytes that are not valid UTF-8.
  const Strings names = {"Say \"Hi\"", "back\\slash", "100%", "a_b", "Ünïcödé ✓", "it's", "x' OR '1'='1",
                         "line\nbreak", "\xff\xfe invalid"};
  Catalogue& c = Open();
  Recordset& rs = c.rsCategory();
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(rs.AddNew().ok());
    rs.SetField("CategoryID", static_cast<int>(i + 1));
    rs.SetField("CategoryName", names[i]);
    ASSERT_TRUE(rs.Update().ok()) << names[i];
  }
  // Each decoy row would also match a name above if % or _ acted as a wildcard or the backslash
  // were read as an escape ('100%' against '1000', 'a_b' against 'aXb'), so every find must still
  // return exactly one ID.
  ExecSql(path, "INSERT INTO Category VALUES (100, '1000'), (101, 'aXb'), (102, 'back/slash');");
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(FindAll(rs, Criterion("CategoryName", names[i]), "CategoryID"), Strings{std::to_string(i + 1)})
        << names[i];
  }
  // What was stored is byte for byte what was given.
  rs.FindFirst(Criterion("CategoryID", 9));
  EXPECT_EQ(rs.Field("CategoryName").ToText(), "\xff\xfe invalid");
  // 9 added through the recordset plus 3 by SQL makes 12.
  EXPECT_EQ(rs.RecordCount(), 12);
}

TEST_F(RecordsetTest, TableRecordsetsSeeTheirOwnChangesAtOnce) {
  ExecSql(path, "INSERT INTO Category VALUES (1, 'Rock');");
  Catalogue& c = Open();
  Recordset& rs = c.rsCategory();
  ASSERT_TRUE(rs.FindFirst(Criterion("CategoryID", 1)));
  ASSERT_TRUE(rs.Edit().ok());
  rs.SetField("CategoryName", "Hard Rock");
  ASSERT_TRUE(rs.Update().ok());
  EXPECT_EQ(rs.Field("CategoryName").ToText(), "Hard Rock");
  // Here the bookmark that LastModified gives for an edited or added row equals its CategoryID, so
  // MoveToBookmark(1) returns to the edited row.
  EXPECT_EQ(rs.LastModified(), 1);

  ASSERT_TRUE(rs.AddNew().ok());
  rs.SetField("CategoryID", 2);
  rs.SetField("CategoryName", "Pop");
  ASSERT_TRUE(rs.Update().ok());
  EXPECT_EQ(rs.LastModified(), 2);
  // A table recordset finds its own newly added row straight away, without Requery.
  EXPECT_TRUE(rs.FindFirst(Criterion("CategoryName", "pop")));
  rs.MoveLast();
  EXPECT_EQ(rs.Field("CategoryID").ToInt(), 2);
  EXPECT_EQ(rs.RecordCount(), 2);
  ASSERT_TRUE(rs.MoveToBookmark(1).ok());
  EXPECT_EQ(rs.Field("CategoryName").ToText(), "Hard Rock");
}

TEST_F(RecordsetTest, SnapshotsShowAddedRowsOnlyAfterRequery) {
  ExecSql(path, "INSERT INTO Category VALUES (1, 'Rock');");
  Catalogue& c = Open();
  ASSERT_TRUE(c.rsCategory().AddNew().ok());
  c.rsCategory().SetField("CategoryID", 2);
  c.rsCategory().SetField("CategoryName", "Blues");
  ASSERT_TRUE(c.rsCategory().Update().ok());

  // A sorted snapshot reads its rows when it is first used, so the row just added to the table
  // stays invisible until Requery.
  Recordset& sorted = c.rsCategorySorted();
  EXPECT_EQ(Walk(sorted, "CategoryName"), Strings{"Rock"});
  EXPECT_FALSE(sorted.FindFirst(Criterion("CategoryID", 2)));
  EXPECT_EQ(sorted.RecordCount(), 1);
  ASSERT_TRUE(sorted.Requery().ok());
  EXPECT_EQ(sorted.Field("CategoryName").ToText(), "Blues") << "Requery returns to the first row";
  EXPECT_EQ(Walk(sorted, "CategoryName"), (Strings{"Blues", "Rock"}));
  EXPECT_EQ(sorted.RecordCount(), 2);
  // A snapshot rejects AddNew with a failed status.
  EXPECT_FALSE(sorted.AddNew().ok()) << "snapshots are read-only";
}

TEST_F(RecordsetTest, PositionFollowsTheClassicRules) {
  Catalogue& c = Open();
  Recordset& rs = c.rsCategory();
  // An empty recordset starts both BOF and EOF. The moves that follow must leave it at EOF without
  // failing, and a field read there gives null.
  EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
  rs.MoveFirst();
  rs.MoveLast();
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.Field("CategoryName").IsNull());

  // The rows come in through another connection after Open, and the table recordset sees them on
  // its next MoveFirst.
  ExecSql(path, "INSERT INTO Category VALUES (1, 'A'), (2, 'B');");
  rs.MoveFirst();
  EXPECT_FALSE(rs.IsBOF() || rs.IsEOF());
  EXPECT_EQ(rs.Field("categoryname").ToText(), "A") << "field names ignore letter case";
  // A find that fails leaves the position where it was.
  EXPECT_FALSE(rs.FindFirst(Criterion("CategoryName", "zzz")));
  EXPECT_EQ(rs.Field("CategoryID").ToInt(), 1);
  rs.MoveNext();
  EXPECT_EQ(rs.Field("CategoryID").ToInt(), 2);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  // A find on an unknown field returns false and sets LastError to kInvalid.
  EXPECT_FALSE(rs.FindFirst(Criterion("NoSuchField", 1)));
  EXPECT_EQ(rs.LastError().code(), Status::Code::kInvalid);
}

TEST_F(RecordsetTest, LongWalksAndFindsCrossBatchesWithoutLosingOrRepeatingRows) {
  std::string sql = "BEGIN;";
  for (int i = 1; i <= 5000; ++i) {
    // Category is i % 3, so category 1 takes i = 1, 4, …, 4999, which is 1667 rows. The titles
    // repeat T0 to T96, so many rows share a title.
    const int category = i % 3;
    sql += "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle) VALUES (" + std::to_string(i) +
           ", " + std::to_string(category) + ", -1, -1, 'T" + std::to_string(i % 97) + "');";
  }
  ExecSql(path, sql + "COMMIT;");
  Catalogue& c = Open();

  Recordset& sorted = c.rsTrackSorted();
  std::vector<std::int64_t> ids;
  std::string previous;
  std::int64_t previousCategory = -1;
  for (sorted.MoveFirst(); !sorted.IsEOF(); sorted.MoveNext()) {
    ids.push_back(sorted.Field("TrackID").ToInt());
    const auto category = sorted.Field("CategoryID").ToInt();
    const auto title = sorted.Field("TrackTitle").ToText();
    // All tracks share album -1, so titles must rise within each category. The check is skipped at
    // each category boundary.
    if (category == previousCategory) {
      EXPECT_LE(CompareNames(previous, title), 0) << previous << " before " << title;
    }
    previous = title;
    previousCategory = category;
  }
  EXPECT_EQ(ids.size(), 5000u);
  // After sorting, std::unique returns end only when no TrackID came up twice in the walk.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

  const Criterion one("CategoryID", 1);
  EXPECT_EQ(FindAll(sorted, one, "TrackID").size(), 1667u);

  // Deleting every match: find first, then delete and find next in a loop.
  Recordset& table = c.rsTrack();
  int deleted = 0;
  // FindNext after Delete must go on from the deleted row's place, so no match is skipped. The
  // count of 1667 proves this.
  for (bool found = table.FindFirst(one); found; found = table.FindNext(one)) {
    ASSERT_TRUE(table.Delete().ok());
    ++deleted;
  }
  EXPECT_EQ(deleted, 1667);
  EXPECT_FALSE(table.FindFirst(one));
  // 5000 - 1667 leaves 3333 rows.
  EXPECT_EQ(table.RecordCount(), 5000 - 1667);
}

// A filtered walk of a snapshot sorts in this process; it must give the
// order SQLite gives the unfiltered walk, whatever the values are stored as.
TEST_F(RecordsetTest, FilteredWalksOrderEveryStorageClassAsSQLiteDoes) {
  // The album values cover every SQLite storage class (NULL, integer, real, text, blob),
  // near-equal values in different classes, and the 64-bit integer limits.
  const std::vector<std::string> numbers = {"NULL",
                                            "-0.0",
                                            "0",
                                            "3",
                                            "3.0",
                                            "'3'",
                                            "2.5",
                                            "-7",
                                            "9223372036854775807",
                                            "9223372036854775806",
                                            "9.3e18",
                                            "9223372036854775807.0",
                                            "-9223372036854775808",
                                            "x'00'",
                                            "'x'",
                                            "1e308"};
  const std::vector<std::string> titles = {"NULL",    "'CD1'",
                                           "'cd01'",  "'CD10'",
                                           "'CD2'",   "'Élan'",
                                           "'elan'",  "'ELAN'",
                                           "42",      "4.5",
                                           "x'00ff'", "x''",
                                           "''",      "'a' || char(0) || 'b'",
                                           "'a'",     "CAST(x'e9' AS TEXT)",
                                           "'東京'",  "'  space'"};
  const std::vector<std::string> trackNumbers = {"NULL", "0", "1", "2", "'2'", "2.0", "3"};
  std::string sql = "BEGIN;";
  int id = 1;
  for (const std::string& number : numbers) {
    for (const std::string& title : titles) {
      // The album (an order field, as other tools store it) and the track
      // number (which orders only within a whole-number album).
      sql += "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackNum, TrackTitle) VALUES (" +
             std::to_string(id * 7919 % 1000) + ", 1, 1, " + number + ", " + trackNumbers[id % trackNumbers.size()] +
             ", " + title + ");";
      ++id;
    }
  }
  ExecSql(path, sql + "COMMIT;");
  Catalogue& c = Open();
  Recordset& sorted = c.rsTrackSorted();
  std::vector<std::int64_t> walked, found;
  for (sorted.MoveFirst(); !sorted.IsEOF(); sorted.MoveNext()) walked.push_back(sorted.Field("TrackID").ToInt());
  const Criterion all("CategoryID", 1);
  // The criterion matches every row, so the filtered walk must list exactly the TrackIDs of the
  // plain walk, in the same order.
  for (bool more = sorted.FindFirst(all); more; more = sorted.FindNext(all))
    found.push_back(sorted.Field("TrackID").ToInt());
  ASSERT_EQ(walked.size(), numbers.size() * titles.size());
  EXPECT_EQ(found, walked);
}

// A filtered walk sees what this connection changed while it went on.
TEST_F(RecordsetTest, AFilteredWalkSeesChangesMadeOnTheWay) {
  std::string sql = "BEGIN;";
  for (int i = 1; i <= 3000; ++i) {
    // Zero-padded titles (T00001 to T03000) make title order the same as TrackID order.
    sql += "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle) VALUES (" + std::to_string(i) +
           ", 1, -1, -1, printf('T%05d', " + std::to_string(i) + "));";
  }
  ExecSql(path, sql + "COMMIT;");
  Catalogue& c = Open();
  Recordset& sorted = c.rsTrackSorted();
  const Criterion one("CategoryID", 1);
  ASSERT_TRUE(sorted.FindFirst(one));
  ASSERT_EQ(sorted.Field("TrackID").ToInt(), 1);
  // One row ahead goes, one comes in ahead.
  Recordset& table = c.rsTrack();
  // The braces build a Criterion. Track 2000 lies ahead of the snapshot's position at track 1.
  ASSERT_TRUE(table.FindFirst({"TrackID", 2000}));
  ASSERT_TRUE(table.Delete().ok());
  ASSERT_TRUE(table.FindFirst({"TrackID", 2999}));
  ASSERT_TRUE(table.Edit().ok());
  // "T01500x" sorts just after "T01500", so track 2999 moves up to follow track 1500.
  ASSERT_TRUE(table.SetField("TrackTitle", "T01500x").ok());
  ASSERT_TRUE(table.Update().ok());
  std::vector<std::int64_t> ids;
  while (sorted.FindNext(one)) ids.push_back(sorted.Field("TrackID").ToInt());
  // Track 1 was already found, and track 2000 is gone, so 3000 - 2 = 2998 rows remain. ids[k] is k
  // + 2 up to track 1500 at index 1498, and the moved track 2999 comes at index 1499.
  ASSERT_EQ(ids.size(), 2998u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 2000), 0);
  EXPECT_EQ(ids[1498], 1500);
  EXPECT_EQ(ids[1499], 2999);
  EXPECT_EQ(ids.back(), 3000);
}

TEST_F(RecordsetTest, AFailedUpdateKeepsTheBufferForARetryWithAnotherID) {
  // TrackID 7 is taken, so the first Update below must fail on a constraint.
  ExecSql(path, "INSERT INTO Track (TrackID, TrackName) VALUES (7, 'taken.mp3');");
  Catalogue& c = Open();
  Recordset& rs = c.rsTrack();
  ASSERT_TRUE(rs.AddNew().ok());
  rs.SetField("TrackID", 7);
  rs.SetField("TrackName", "new.mp3");
  // Value() is a null value, as the IsNull check after the update confirms.
  rs.SetField("TrackBitrate", Value());
  EXPECT_EQ(rs.Update().code(), Status::Code::kConstraint);
  // After the failed Update the add buffer keeps its fields, so changing only TrackID is enough
  // for the retry.
  rs.SetField("TrackID", 8);
  ASSERT_TRUE(rs.Update().ok());
  ASSERT_TRUE(rs.MoveToBookmark(rs.LastModified()).ok());
  EXPECT_EQ(rs.Field("TrackName").ToText(), "new.mp3");
  EXPECT_TRUE(rs.Field("TrackBitrate").IsNull());
}

TEST_F(RecordsetTest, NoReadLockIsHeldBetweenCalls) {
  std::string sql = "BEGIN;";
  // With this many rows, the walk and the find below stop partway through the table.
  for (int i = 1; i <= 3000; ++i) sql += "INSERT INTO Category VALUES (" + std::to_string(i) + ", 'c');";
  ExecSql(path, sql + "COMMIT;");
  Catalogue& c = Open();
  c.rsCategorySorted().MoveFirst();
  c.rsCategorySorted().MoveNext();  // in the middle of a walk
  // Both recordsets now sit in mid-position: the snapshot on its second row, the table on
  // CategoryID 2000.
  ASSERT_TRUE(c.rsCategory().FindFirst(Criterion("CategoryID", 2000)));

  // Another process may write the file meanwhile without waiting.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // A separate connection takes an exclusive transaction and commits. The test expects SQLITE_OK,
  // not a busy result, while the catalogue's recordsets are still positioned.
  EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO Category VALUES (5000, 'x'); COMMIT;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
}

}  // namespace
}  // namespace trackwise::catalogue
