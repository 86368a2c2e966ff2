// Changing a catalogue: the delete cascade per folder kind, deleting tracks,
// inserting folders, all or nothing.
#include "catalogue/folder_edit.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "catalogue/relocate.h"
#include "catalogue/rename.h"
#include "catalogue/undo.h"
#include "import/import_walk.h"
#include "import/rescan.h"
#include "support/import_fixture.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {

using catalogue::FolderKind;
using catalogue::FolderRef;
namespace {

using Ids = std::vector<std::int64_t>;

// Rock (1) and Blues (2). Blues has Band (5; albums Live 3 and Early 8, and
// a track of its own) and alpha (6; album Only 10); Rock has Big (9; album
// Wide 11). Track 9 is filed under Rock but names Band as its artist.
constexpr const char* kFixture = R"sql(
  INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues');
  INSERT INTO Artist VALUES (5, 'Band', 2), (6, 'alpha', 2), (9, 'Big', 1);
  INSERT INTO Album VALUES (3, 5, 'Live'), (8, 5, 'Early'), (10, 6, 'Only'), (11, 9, 'Wide');
  INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName) VALUES
    (1, 2, -1, -1, 'Intro', '/m/', '1.mp3'), (2, 2, 5, 3, 'b', '/m/', '2.mp3'), (3, 2, 5, 3, 'a', '/m/', '3.mp3'),
    (4, 2, 5, -1, 'Loose', '/m/', '4.mp3'), (5, 2, 5, 8, 'e', '/m/', '5.mp3'), (6, 2, 6, 10, 'o', '/m/', '6.mp3'),
    (7, 1, 9, 11, 'w', '/m/', '7.mp3'), (8, 1, -1, -1, 'r', '/m/', '8.mp3'), (9, 1, 5, -1, 'x', '/m/', '9.mp3');
)sql";

// Each test works on a catalogue file of its own, made from kFixture by Fresh. Left and All read
// that file over a separate read-only SQLite connection, so what they report is what was written
// to disk, not what the catalogue's own views hold.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new catalogue file with the fixture, opened.
  void Fresh() {
    // The old catalogue is released before the next file is made. The counter gives each call a
    // new file (c1.mdb from SetUp, c2.mdb at the first loop case), so no case sees rows or
    // triggers left by another.
    catalogue.reset();
    path = dir.File("c" + std::to_string(++files) + ".mdb");
    test::CreateCatalogue(path);
    test::ExecSql(path, kFixture);
    auto opened = catalogue::Catalogue::Open(path);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    catalogue = std::move(opened.value());
  }
  // The identifiers left in a table, read with plain SQL.
  Ids Left(const std::string& table, const std::string& id) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + id + " FROM " + table + " ORDER BY 1").c_str(), -1, &stmt, nullptr);
    Ids ids;
    while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ids;
  }
  // A snapshot of every identifier in the four tables. The defaulted == compares each vector
  // element by element, so one EXPECT_EQ checks the whole catalogue.
  struct Tables {
    Ids categories, artists, albums, tracks;
    bool operator==(const Tables&) const = default;
  };
  Tables All() {
    return {Left("Category", "CategoryID"), Left("Artist", "ArtistID"), Left("Album", "AlbumID"),
            Left("Track", "TrackID")};
  }

  test::TempDir dir;
  int files = 0;
  std::string path;
  std::unique_ptr<catalogue::Catalogue> catalogue;
};

// Each case starts from a fresh file, so every delete acts on the full fixture.
TEST_F(EditTest, DeletingAFolderTakesWhatIsFiledUnderItByKind) {
  struct Case {
    FolderRef folder;
    Tables left;
  };
  // Traced: deleting category 2 takes its artists 5 and 6, their albums 3, 8 and 10, and tracks 1
  // to 6 (CategoryID 2), leaving track 9 although its artist is Band. Deleting artist 5 takes
  // albums 3 and 8 and every track whose ArtistID is 5 (2, 3, 4, 5 and the Rock track 9). Deleting
  // album 3 takes only tracks 2 and 3.
  const Case cases[] = {
      {{FolderKind::kCategory, 2}, {{1}, {9}, {11}, {7, 8, 9}}},
      {{FolderKind::kArtist, 5}, {{1, 2}, {6, 9}, {10, 11}, {1, 6, 7, 8}}},
      {{FolderKind::kAlbum, 3}, {{1, 2}, {5, 6, 9}, {8, 10, 11}, {1, 4, 5, 6, 7, 8, 9}}},
  };
  for (const Case& c : cases) {
    Fresh();
    ASSERT_TRUE(DeleteFolder(*catalogue, c.folder).ok()) << catalogue::FolderKey(c.folder);
    EXPECT_EQ(All(), c.left) << catalogue::FolderKey(c.folder);
  }
}

// Undo puts back what the last delete took (the same rows, identifiers and
// folders) or the name the last rename changed.
TEST_F(EditTest, UndoPutsBackTheLastDeleteOrRename) {
  // quote() writes each value as an SQL literal, so a value that comes back as another type or
  // text shows, and the rowid is appended. All rows are joined by '|' in rowid order, giving one
  // string that changes if any restored value or rowid differs.
  const std::string wholeRows =
      "SELECT group_concat(r, '|') FROM (SELECT quote(TrackID) || quote(CategoryID) || quote(ArtistID) || "
      "quote(AlbumID) || quote(TrackTitle) || quote(TrackDirectory) || quote(TrackName) || rowid AS r FROM Track "
      "ORDER BY rowid)";
  const FolderRef folders[] = {{FolderKind::kCategory, 2}, {FolderKind::kArtist, 5}, {FolderKind::kAlbum, 3}};
  for (const FolderRef& folder : folders) {
    Fresh();
    const Tables before = All();
    const std::string rows = test::QueryText(path, wholeRows);
    ASSERT_TRUE(DeleteFolder(*catalogue, folder).ok());
    // The delete must have recorded a step, or the dereference below would be of null.
    ASSERT_NE(catalogue->history().NextUndo(), nullptr);
    ASSERT_TRUE(catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo()).ok())
        << catalogue::FolderKey(folder);
    EXPECT_EQ(All(), before) << catalogue::FolderKey(folder);
    EXPECT_EQ(test::QueryText(path, wholeRows), rows) << "every value as it was";
    // For the album case artist 5 was never deleted; the check then shows the undo left it in the
    // view.
    EXPECT_TRUE(catalogue->rsArtistSorted().FindFirst({"ArtistID", 5})) << "the views see it again";
  }

  Fresh();
  const Tables before = All();
  // Tracks 2 and 8 lie in different categories, so a step taken from two folders is put back
  // whole.
  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(2), catalogue::Value(8)}).ok());
  ASSERT_TRUE(catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo()).ok());
  EXPECT_EQ(All(), before);

  ASSERT_TRUE(RenameFolder(*catalogue, {FolderKind::kArtist, 5}, "The Band").ok());
  ASSERT_TRUE(RenameTrack(*catalogue, catalogue::Value(1), "Overture").ok());
  // Two changes are recorded, but a single undo reverses only the newest: the title goes back, the
  // artist keeps its new name.
  ASSERT_TRUE(catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo()).ok()) << "the last change: the title";
  EXPECT_EQ(test::QueryText(path, "SELECT TrackTitle FROM Track WHERE TrackID = 1"), "Intro");
  EXPECT_EQ(test::QueryText(path, "SELECT ArtistName FROM Artist WHERE ArtistID = 5"), "The Band");
}

TEST_F(EditTest, UndoIsRefusedWhenAnotherProgramChangedWhatItWouldPutBack) {
  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(2), catalogue::Value(3)}).ok());
  // Another connection writes a different track with TrackID 3, the identifier the undo would put
  // back.
  test::ExecSql(path, "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle) "
                      "VALUES (3, 1, -1, -1, 'Taken meanwhile');");
  const Tables now = All();
  // The whole step is refused. Track 2, which has no clash, stays deleted too, so an undo is all
  // or nothing.
  const Status refused = catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo());
  EXPECT_EQ(refused.message(), catalogue::kUndoRefused);
  EXPECT_EQ(All(), now) << "nothing put back, not even track 2";

  ASSERT_TRUE(RenameFolder(*catalogue, {FolderKind::kCategory, 1}, "Hard Rock").ok());
  // The name the undo would overwrite has changed since the rename, so the rename is not undone
  // and 'Metal' stays.
  test::ExecSql(path, "UPDATE Category SET CategoryName = 'Metal' WHERE CategoryID = 1;");
  EXPECT_EQ(catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo()).message(), catalogue::kUndoRefused);
  EXPECT_EQ(test::QueryText(path, "SELECT CategoryName FROM Category WHERE CategoryID = 1"), "Metal");
}

// Undo and Redo as the window runs them: a step is taken off one list and,
// when it worked, put on the other.
Status UndoOnce(catalogue::Catalogue& catalogue) {
  // NextUndo must not be null here. Undone is told whether the undo worked, and the history moves
  // the step to the redo list only then.
  const Status undone = catalogue::UndoChange(catalogue, *catalogue.history().NextUndo());
  catalogue.history().Undone(undone.ok());
  return undone;
}
Status RedoOnce(catalogue::Catalogue& catalogue) {
  const Status redone = catalogue::RedoChange(catalogue, *catalogue.history().NextRedo());
  catalogue.history().Redone(redone.ok());
  return redone;
}

// Four different kinds of change are recorded in order, then undone in the reverse order and
// redone in the original order.
TEST_F(EditTest, SeveralStepsAreUndoneInOrderAndRedone) {
  const auto names = [this] {
    return test::QueryText(path,
                           "SELECT (SELECT group_concat(CategoryName) FROM Category) || '/' || "
                           "(SELECT group_concat(ArtistName) FROM Artist) || '/' || "
                           "(SELECT group_concat(TrackTitle) FROM Track)");
  };
  const Tables original = All();
  const std::string originalNames = names();
  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(2)}).ok());
  ASSERT_TRUE(RenameFolder(*catalogue, {FolderKind::kArtist, 5}, "The Band").ok());
  ASSERT_TRUE(DeleteFolder(*catalogue, {FolderKind::kAlbum, 3}).ok());
  ASSERT_TRUE(RenameTrack(*catalogue, catalogue::Value(1), "Overture").ok());
  const Tables changed = All();
  const std::string changedNames = names();

  // The undos run from newest to oldest: the track title, album 3, the artist name, then track 2.
  for (int step = 0; step < 4; ++step) ASSERT_TRUE(UndoOnce(*catalogue).ok()) << step;
  EXPECT_EQ(All(), original);
  EXPECT_EQ(names(), originalNames);
  // Once all four steps are undone, no undo step remains.
  EXPECT_EQ(catalogue->history().NextUndo(), nullptr);
  for (int step = 0; step < 4; ++step) ASSERT_TRUE(RedoOnce(*catalogue).ok()) << step;
  EXPECT_EQ(All(), changed);
  EXPECT_EQ(names(), changedNames);
  EXPECT_EQ(catalogue->history().NextRedo(), nullptr);

  // Halfway back, a new change ends what could be redone.
  ASSERT_TRUE(UndoOnce(*catalogue).ok());
  ASSERT_TRUE(UndoOnce(*catalogue).ok());
  ASSERT_NE(catalogue->history().NextRedo(), nullptr);
  // Two steps are waiting to be redone; a new change empties the redo list.
  ASSERT_TRUE(RenameFolder(*catalogue, {FolderKind::kCategory, 1}, "Hard Rock").ok());
  EXPECT_EQ(catalogue->history().NextRedo(), nullptr);

  // The last 20 steps are kept.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(RenameTrack(*catalogue, catalogue::Value(1), "T" + std::to_string(i)).ok());
  int undone = 0;
  while (catalogue->history().NextUndo()) {
    ASSERT_TRUE(UndoOnce(*catalogue).ok());
    ++undone;
  }
  EXPECT_EQ(undone, 20);
  EXPECT_EQ(test::QueryText(path, "SELECT TrackTitle FROM Track WHERE TrackID = 1"), "T4");
}

TEST_F(EditTest, RedoIsRefusedWhenAnotherProgramChangedWhatWasPutBack) {
  int observed = 0;
  // The observer counts calls: one when the delete adds a step and one when the undo moves it to
  // the redo list.
  catalogue->history().SetObserver([&observed] { ++observed; });
  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(2), catalogue::Value(3)}).ok());
  ASSERT_TRUE(UndoOnce(*catalogue).ok());
  EXPECT_EQ(observed, 2) << "every change of the history is told";
  // Only the letter case of track 3's title changes, yet the redo is refused.
  test::ExecSql(path, "UPDATE Track SET TrackTitle = upper(TrackTitle) WHERE TrackID = 3;");
  const Tables now = All();
  EXPECT_EQ(RedoOnce(*catalogue).message(), catalogue::kRedoRefused) << "a change of letter case counts";
  EXPECT_EQ(All(), now) << "nothing deleted, not even track 2";
  // The refused step is not kept for a later try.
  EXPECT_EQ(catalogue->history().NextRedo(), nullptr) << "a refused step is dropped";

  ASSERT_TRUE(RenameFolder(*catalogue, {FolderKind::kCategory, 1}, "Hard Rock").ok());
  ASSERT_TRUE(UndoOnce(*catalogue).ok());
  test::ExecSql(path, "UPDATE Category SET CategoryName = 'Metal' WHERE CategoryID = 1;");
  EXPECT_EQ(RedoOnce(*catalogue).message(), catalogue::kRedoRefused);
  EXPECT_EQ(test::QueryText(path, "SELECT CategoryName FROM Category WHERE CategoryID = 1"), "Metal");
}

// A track or folder catalogued again since it was deleted (the same file, a
// folder of the same name in the same parent) is never put back a second
// time: the undo is refused and changes nothing.
TEST_F(EditTest, UndoNeverCataloguesAnythingTwice) {
  // Each case deletes one thing, then plays an import that catalogued it again. remove returns a
  // Status, so the track case takes .status() from the result of DeleteTracks.
  const struct {
    const char* what;
    std::function<Status()> remove;
    const char* again;  // what an import since made anew
  } kCases[] = {
      {"a track", [this] { return DeleteTracks(*catalogue, {catalogue::Value(2)}).status(); },
       "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName) "
       "VALUES (50, 2, 5, 3, 'b', '/m/', '2.mp3');"},
      {"an album", [this] { return DeleteFolder(*catalogue, {FolderKind::kAlbum, 3}); },
       "INSERT INTO Album VALUES (51, 5, 'LIVE');"},
      {"a category", [this] { return DeleteFolder(*catalogue, {FolderKind::kCategory, 1}); },
       "INSERT INTO Category VALUES (52, 'rock');"},
  };
  for (const auto& c : kCases) {
    Fresh();
    ASSERT_TRUE(c.remove().ok()) << c.what;
    test::ExecSql(path, c.again);
    const Tables now = All();
    EXPECT_EQ(catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo()).message(),
              catalogue::kUndoDuplicate)
        << c.what;
    // The undo reports kUndoDuplicate and writes nothing.
    EXPECT_EQ(All(), now) << c.what << ": nothing put back";
  }
  // Rows of the same name deleted together do not stand in each other's way.
  Fresh();
  // Track 60 shares its directory and file name with track 2 and lies in the same album. Both are
  // deleted together and restored together without a duplicate refusal.
  test::ExecSql(path, "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, "
                      "TrackName) VALUES (60, 2, 5, 3, 'twin', '/m/', '2.mp3');");
  const Tables before = All();
  ASSERT_TRUE(DeleteFolder(*catalogue, {FolderKind::kAlbum, 3}).ok());
  ASSERT_TRUE(catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo()).ok());
  EXPECT_EQ(All(), before);
}

// An import, an update from the files and a relocation end the history.
TEST_F(EditTest, WhatRewritesRowsEndsTheHistory) {
  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(2)}).ok());
  ASSERT_NE(catalogue->history().NextUndo(), nullptr);
  // The root is an empty folder: the import ends the history although it finds no files.
  const std::string root = dir.File("music/");
  std::filesystem::create_directories(root);
  test::RecordingSink sink;
  import::ImportWalker walker(*catalogue, sink);
  walker.Run(import::ImportStructure::kCategories, root, -1);
  EXPECT_EQ(catalogue->history().NextUndo(), nullptr) << "the import";

  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(3)}).ok());
  import::Rescan(*catalogue, {}, {});
  EXPECT_EQ(catalogue->history().NextUndo(), nullptr) << "the rescan";

  ASSERT_TRUE(DeleteTracks(*catalogue, {catalogue::Value(4)}).ok());
  ASSERT_TRUE(catalogue::RelocateTracks(*catalogue, "/m/", "/n/").ok());
  EXPECT_EQ(catalogue->history().NextUndo(), nullptr) << "the relocation";
}

TEST_F(EditTest, TheSortedViewsNoLongerShowWhatWasDeleted) {
  // Deleting artist 5 removes its album 3 and its Rock track 9 from the sorted views. Track 6, of
  // artist 6, stays.
  ASSERT_TRUE(DeleteFolder(*catalogue, {FolderKind::kArtist, 5}).ok());
  EXPECT_FALSE(catalogue->rsArtistSorted().FindFirst({"ArtistID", 5}));
  EXPECT_FALSE(catalogue->rsAlbumSorted().FindFirst({"AlbumID", 3}));
  EXPECT_FALSE(catalogue->rsTrackSorted().FindFirst({"TrackID", 9}));
  EXPECT_TRUE(catalogue->rsTrackSorted().FindFirst({"TrackID", 6}));
}

TEST_F(EditTest, ADeleteThatFailsHalfwayChangesNothing) {
  const Tables before = All();
  // The tracks are deleted last; refusing them must bring back the artists
  // and albums already deleted.
  test::ExecSql(path, "CREATE TRIGGER keep BEFORE DELETE ON Track BEGIN SELECT RAISE(ABORT, 'tracks are kept'); END;");
  // Category 2 is refused at its tracks, and the artists and albums already deleted come back. The
  // trigger's text reaches the returned message.
  const Status status = DeleteFolder(*catalogue, {FolderKind::kCategory, 2});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("tracks are kept"), std::string::npos) << status.message();
  EXPECT_EQ(All(), before);

  // With the trigger still in place, deleting tracks alone fails too and changes nothing.
  const auto tracks = DeleteTracks(*catalogue, {2, 3});
  EXPECT_FALSE(tracks.ok());
  EXPECT_EQ(All(), before);
}

TEST_F(EditTest, ALockedCatalogueIsReportedAndKeptAsItWas) {
  const Tables before = All();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock on the other connection, so neither write below can go
  // through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Status deleted = DeleteFolder(*catalogue, {FolderKind::kAlbum, 3});
  const auto inserted = InsertFolder(*catalogue, FolderKind::kCategory, "Jazz", 0);
  // The other transaction is rolled back and closed before the checks, which then read the file as
  // the failed calls left it.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The delete reports kBusy; the insert only fails.
  EXPECT_EQ(deleted.code(), Status::Code::kBusy) << deleted.message();
  EXPECT_FALSE(inserted.ok());
  EXPECT_EQ(All(), before);
}

TEST_F(EditTest, DeletingTracksReportsWhichWereThere) {
  // The answer follows the order asked for. Track 77 does not exist and gives false; the tracks
  // that do exist are still deleted.
  const auto found = DeleteTracks(*catalogue, {3, 77, 2});
  ASSERT_TRUE(found.ok()) << found.status().message();
  EXPECT_EQ(found.value(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Left("Track", "TrackID"), (Ids{1, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(catalogue->rsTrackSorted().FindFirst({"TrackID", 2}));
  // Album 3 is left empty but kept: deleting tracks never removes folders.
  EXPECT_EQ(Left("Album", "AlbumID"), (Ids{3, 8, 10, 11})) << "folders stay";
}

TEST_F(EditTest, InsertingAFolderTakesTheNextIdentifierUnderItsParent) {
  // Parent 0 is passed for a category. Each new identifier is one more than the largest in its
  // table: category 2 gives 3, artist 9 gives 10, album 11 gives 12.
  auto category = InsertFolder(*catalogue, FolderKind::kCategory, "Jazz", 0);
  ASSERT_TRUE(category.ok()) << category.status().message();
  EXPECT_EQ(category.value(), 3);
  auto artist = InsertFolder(*catalogue, FolderKind::kArtist, "Trio", category.value());
  ASSERT_TRUE(artist.ok());
  EXPECT_EQ(artist.value(), 10);
  // 100 characters is the longest album title accepted (101 is refused below).
  auto album = InsertFolder(*catalogue, FolderKind::kAlbum, std::string(100, 'x'), artist.value());
  ASSERT_TRUE(album.ok());
  EXPECT_EQ(album.value(), 12);
  // Seen by the sorted views at once.
  EXPECT_TRUE(catalogue->rsCategorySorted().FindFirst({"CategoryName", "Jazz"}));
  ASSERT_TRUE(catalogue->rsArtistSorted().FindFirst({"ArtistID", 10}));
  EXPECT_EQ(catalogue->rsArtistSorted().Field("CategoryID").ToInt(), 3);
  ASSERT_TRUE(catalogue->rsAlbumSorted().FindFirst({"AlbumID", 12}));
  EXPECT_EQ(catalogue->rsAlbumSorted().Field("ArtistID").ToInt(), 10);

  test::ExecSql(path, "DELETE FROM Category;");
  // With the table emptied there is no largest identifier, and numbering begins at 1.
  EXPECT_EQ(InsertFolder(*catalogue, FolderKind::kCategory, "First", 0).value(), 1) << "an empty table starts at 1";
}

TEST_F(EditTest, ANewFolderNeedsANameThatFitsAndAPlace) {
  const Tables before = All();
  struct Case {
    FolderKind kind;
    std::string name;
    std::int64_t parent;
    std::string message;
  };
  // Traced: an empty name; 256 characters, one over 255; an album title of 101 characters, one
  // over 100; parent 99, which is neither a category nor an artist in the fixture.
  const Case cases[] = {
      {FolderKind::kCategory, "", 0, "Please name the new item."},
      {FolderKind::kArtist, std::string(256, 'a'), 1, "A name holds at most 255 characters."},
      {FolderKind::kAlbum, std::string(101, 'a'), 5, "An album title holds at most 100 characters."},
      {FolderKind::kArtist, "Trio", 99, "Please select a category for the new artist."},
      {FolderKind::kAlbum, "Live 2", 99, "Please select an artist for the new album."},
  };
  for (const Case& c : cases) {
    const auto added = InsertFolder(*catalogue, c.kind, c.name, c.parent);
    ASSERT_FALSE(added.ok()) << c.message;
    EXPECT_EQ(added.status().message(), c.message);
  }
  // No refused case writes anything to any table.
  EXPECT_EQ(All(), before);
}

}  // namespace
}  // namespace trackwise::browser
