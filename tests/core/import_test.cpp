// Import: the catalogue writes of folders and tracks, and the directory walk
// on fixture trees, one per structure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "catalogue/catalogue.h"
#include "catalogue/find_index.h"
#include "common/search_fold.h"
#include "import/catalogue_import.h"
#include "import/import_walk.h"
#include "support/catalogue_fixture.h"
#include "support/import_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::import {
namespace {

namespace fs = std::filesystem;
using catalogue::Criterion;

using test::RecordingSink;
using ImportTest = test::ImportFixture;

// Categories match by name whatever the letter case; artists match by name within a category and
// albums by title within an artist, so the same name under another parent gets a new row.
TEST_F(ImportTest, FoldersAreFoundOrCreatedWithTheNextIdentifier) {
  EXPECT_EQ(FindOrCreateCategory(*catalogue, "Rock", sink).value(), 1);
  EXPECT_EQ(FindOrCreateCategory(*catalogue, "rock", sink).value(), 1) << "letter case ignored";
  EXPECT_EQ(FindOrCreateCategory(*catalogue, "Jazz", sink).value(), 2);
  EXPECT_EQ(FindOrCreateArtist(*catalogue, "Band", 1, sink).value(), 1);
  EXPECT_EQ(FindOrCreateArtist(*catalogue, "Band", 2, sink).value(), 2) << "a second artist under another category";
  EXPECT_EQ(FindOrCreateAlbum(*catalogue, "Live", 1, sink).value(), 1);
  EXPECT_EQ(FindOrCreateAlbum(*catalogue, "Live", 2, sink).value(), 2);
  // An album with artist -1 is a distinct row, found and made like any other.
  EXPECT_EQ(FindOrCreateAlbum(*catalogue, "Solo", -1, sink).value(), 3) << "no artist is a value";
  // Each record reads kind, new identifier, parent and name; categories show a parent of 0.
  EXPECT_EQ(sink.inserted, (std::vector<std::string>{"0 1 0 Rock", "0 2 0 Jazz", "1 1 1 Band", "1 2 2 Band",
                                                     "2 1 1 Live", "2 2 2 Live", "2 3 -1 Solo"}));
  // One repaint per new category: Rock and Jazz.
  EXPECT_EQ(sink.repaints, 2) << "the tree is repainted after each new category";

  test::ExecSql(path, "INSERT INTO Category VALUES (41, 'Gap');");
  // The next identifier is the largest plus one, so after 41 comes 42 and the gap below is not
  // filled.
  EXPECT_EQ(FindOrCreateCategory(*catalogue, "Pop", sink).value(), 42);
}

// Quotes, backslashes, percent signs, newlines, invalid UTF-8, 255 characters and a trailing space
// must all be stored and matched as they are.
TEST_F(ImportTest, NamesAreMatchedExactlyWhateverTheyHold) {
  const std::vector<std::string> names = {"Say \"Hi\"", "back\\slash", "100%", "new\nline", "\xff\xfe bytes",
                                          std::string(255, 'n'), "Rock", "Rock "};
  std::vector<std::int64_t> ids;
  for (const auto& name : names) ids.push_back(FindOrCreateCategory(*catalogue, name, sink).value());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(FindOrCreateCategory(*catalogue, names[i], sink).value(), ids[i]) << i;
    // Identifiers 1 to 8 in insertion order mean no name matched an earlier one; "Rock" and "Rock
    // " are different categories.
    EXPECT_EQ(ids[i], static_cast<std::int64_t>(i + 1)) << i;
  }
  // An album title longer than an album holds is kept by its first 100 characters.
  const std::string longTitle = std::string(99, 'a') + "é" + std::string(50, 'b');
  const std::int64_t album = FindOrCreateAlbum(*catalogue, longTitle, 1, sink).value();
  ASSERT_GT(album, 0);
  // The lookup cuts the title the same way, so the long title finds the album it made.
  EXPECT_EQ(FindOrCreateAlbum(*catalogue, longTitle, 1, sink).value(), album);
  EXPECT_EQ(Name("Album", album), std::string(99, 'a') + "é");
}

// Files whose headers give a bitrate, a zero bitrate, no frame sync, an unusual version or no
// bitrate table, plus a file that does not exist.
TEST_F(ImportTest, TracksTakeTheirTitleBitrateAndTimeFromTheFile) {
  fs::create_directories(root);
  test::WriteMp3(root + "01 Intro.mp3");
  test::WriteMp3(root + "x.MP3", "\xFF\xFB\x00", 1000000);   // bitrate index 0
  test::WriteMp3(root + "text.mp3", "hello", 1000);          // no frame sync
  test::WriteMp3(root + "v0.mp3", "\xFF\xE3\x90", 1000);     // MPEG-2.5, 80 kbit/s
  test::WriteMp3(root + "vr.mp3", "\xFF\xF9\x90", 1000);     // layer 0: no bitrate table
  for (const char* name : {"01 Intro.mp3", "x.MP3", "text.mp3", "v0.mp3", "vr.mp3", "gone.mp3"}) {
    // Every call adds a row, including gone.mp3, which is absent on disk.
    EXPECT_EQ(ImportTrackFile(*catalogue, name, root, 1, 2, 3, sink), TrackResult::kAdded) << name;
  }
  struct Row {
    const char* name;
    std::int64_t id;
    const char* title;
    catalogue::Value bitrate;
    const char* time;
  } expected[] = {{"01 Intro.mp3", 1, "01 Intro", 128, "04:10"},
                  {"x.MP3", 2, "x", 0, "00:00"},
                  {"text.mp3", 3, "text", 0, "0"},
                  {"v0.mp3", 4, "v0", 80, "00:00"},
                  {"vr.mp3", 5, "vr", catalogue::Value(), "00:00"},
                  {"gone.mp3", 6, "gone", 0, "0"}};
  auto& rs = catalogue->rsTrack();
  for (const Row& row : expected) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(rs.FindFirst(Criterion("TrackName", row.name)));
    // Identifiers follow the order of the calls.
    EXPECT_EQ(rs.Field("TrackID").ToInt(), row.id);
    // The title drops the extension whatever its letter case.
    EXPECT_EQ(rs.Field("TrackTitle").ToText(), row.title);
    EXPECT_EQ(rs.Field("TrackBitrate"), row.bitrate);
    EXPECT_EQ(rs.Field("TrackTime").ToText(), row.time);
    EXPECT_EQ(rs.Field("TrackNum").ToInt(), 0);
    EXPECT_EQ(rs.Field("TrackDirectory").ToText(), root);
    EXPECT_EQ(rs.Field("CategoryID").ToInt(), 1);
    // The category and album given to the call are stored as they are.
    EXPECT_EQ(rs.Field("AlbumID").ToInt(), 3);
  }
}

// A file already catalogued under the same directory and name is skipped, and its row keeps every
// stored value.
TEST_F(ImportTest, ACataloguedFileIsSkippedAndKeepsItsRow) {
  fs::create_directories(root);
  test::ExecSql(path, "INSERT INTO Track VALUES (7, 1, -1, -1, 'Mine', '" + root + "', 'a.mp3', 3, 320, '09:99');");
  test::WriteMp3(root + "a.mp3");
  EXPECT_EQ(ImportTrackFile(*catalogue, "a.mp3", root, 2, 2, 2, sink), TrackResult::kSkipped);
  ASSERT_TRUE(catalogue->rsTrack().FindFirst(Criterion("TrackID", 7)));
  EXPECT_EQ(catalogue->rsTrack().Field("TrackTitle").ToText(), "Mine");
  EXPECT_EQ(catalogue->rsTrack().Field("TrackBitrate").ToInt(), 320);
  // Another letter case is another file on Linux.
  test::WriteMp3(root + "A.mp3");
  // A different letter case is a different file, so it gets its own row.
  EXPECT_EQ(ImportTrackFile(*catalogue, "A.mp3", root, 2, 2, 2, sink), TrackResult::kAdded);
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 2);
}

// A refused write is tried once more with the next identifier; if that fails too, one message is
// shown and no row is left.
TEST_F(ImportTest, AFailedTrackWriteIsTriedOnceMoreThenReported) {
  fs::create_directories(root);
  test::WriteMp3(root + "a.mp3");
  test::WriteMp3(root + "b.mp3");
  // The next identifier (1) is refused once; then 1 and 2 both.
  test::ExecSql(path, "CREATE TRIGGER refuse BEFORE INSERT ON Track WHEN NEW.TrackID = 1 "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Reopen();
  EXPECT_EQ(ImportTrackFile(*catalogue, "a.mp3", root, 1, -1, -1, sink), TrackResult::kAdded);
  ASSERT_TRUE(catalogue->rsTrack().FindFirst(Criterion("TrackName", "a.mp3")));
  // The first try with 1 is refused, so the retry with 2 is what is stored.
  EXPECT_EQ(catalogue->rsTrack().Field("TrackID").ToInt(), 2);
  EXPECT_TRUE(sink.messages.empty());

  test::ExecSql(path, "DELETE FROM Track; DROP TRIGGER refuse; CREATE TRIGGER refuse BEFORE INSERT ON Track "
                      "WHEN NEW.TrackID < 3 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Reopen();
  // After the delete the next identifier is 1 again; both 1 and 2 are refused.
  EXPECT_EQ(ImportTrackFile(*catalogue, "b.mp3", root, 1, -1, -1, sink), TrackResult::kFailed);
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Unable to update database, please retry!"});
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 0);
}

// Each walk test starts from one tree with files at several depths, a file at the top, dot files
// and dot directories, non-mp3 names, an empty directory and a directory named like an mp3 file.
class WalkTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    for (const char* file : {"Rock/Band/Live/track1.mp3", "Rock/Band/band.mp3", "Rock/loose.mp3", "Rock/SONG.Mp3",
                             "top.mp3", "Rock/Band/Live/Deeper/deep.mp3", ".hidden/h.mp3", "Rock/.dot.mp3",
                             "Rock/song.mp2", "Rock/mp3", "Rock/Band/.Secret/s.mp3"}) {
      Mp3(file);
    }
    fs::create_directories(root + "Rock/Empty");
    fs::create_directories(root + "Rock/dir.mp3");
  }
  // Runs a walk and expects it not to have stopped; -1 means no default category, artist or album.
  ImportProgress Walk(int structure, const std::string& from, std::int64_t c = -1, std::int64_t a = -1,
                      std::int64_t b = -1) {
    const ImportProgress progress = RunWalk(structure, from, c, a, b);
    EXPECT_TRUE(progress.stopped.ok()) << progress.stopped.message();
    return progress;
  }
};

using Filed = std::map<std::string, std::string>;

// Structure 1 reads directories as category, artist, album; files at the top, files below the
// album level, dot entries and non-mp3 files are left out, while SONG.Mp3 shows the extension
// matches in any case.
TEST_F(WalkTest, StructureOneMapsThreeLevels) {
  const ImportProgress progress = Walk(1, root);
  EXPECT_EQ(Tracks(), (Filed{{"Rock/Band/Live/track1.mp3", "Rock Band Live"},
                             {"Rock/Band/band.mp3", "Rock Band -"},
                             {"Rock/loose.mp3", "Rock - -"},
                             {"Rock/SONG.Mp3", "Rock - -"}}));
  EXPECT_EQ(progress.tracksAdded, 4);
  // Empty directories still become folders.
  EXPECT_EQ(progress.foldersCreated, 5) << "Rock; the artists Band, Empty and dir.mp3; the album Live";
  EXPECT_TRUE(catalogue->rsArtist().FindFirst(Criterion("ArtistName", "Empty")));
  EXPECT_TRUE(catalogue->rsArtist().FindFirst(Criterion("ArtistName", "dir.mp3")));
  EXPECT_FALSE(catalogue->rsAlbum().FindFirst(Criterion("AlbumTitle", "Deeper"))) << "below the album level";

  // A second run finds every track and folder already present and creates nothing.
  const ImportProgress again = Walk(1, root);
  EXPECT_EQ(again.tracksAdded, 0);
  EXPECT_EQ(again.tracksSkipped, 4);
  EXPECT_EQ(again.foldersCreated, 0);
  EXPECT_EQ(catalogue->rsCategory().RecordCount(), 1);
}

// Structures 2 to 4 begin lower in the tree and fill the levels they do not read from the given
// defaults.
TEST_F(WalkTest, StructuresTwoToFourUseTheDefaults) {
  const std::int64_t c = FindOrCreateCategory(*catalogue, "Default", sink).value();
  const std::int64_t a = FindOrCreateArtist(*catalogue, "Someone", c, sink).value();
  const std::int64_t b = FindOrCreateAlbum(*catalogue, "Compilation", a, sink).value();

  // Structure 2 from Rock/ reads artist and album directories under the default category; files
  // lying directly in Rock/ are not imported.
  Walk(2, root + "Rock/", c);
  EXPECT_EQ(Tracks(), (Filed{{"Rock/Band/Live/track1.mp3", "Default Band Live"},
                             {"Rock/Band/band.mp3", "Default Band -"}}));
  test::ExecSql(path, "DELETE FROM Track;");

  // Structure 3 from Rock/Band/ reads only album directories under the given artist.
  Walk(3, root + "Rock/Band/", c, a);
  EXPECT_EQ(Tracks(), (Filed{{"Rock/Band/Live/track1.mp3", "Default Someone Live"}}));
  test::ExecSql(path, "DELETE FROM Track;");

  // With no default artist, the album is created with artist -1.
  Walk(3, root + "Rock/Band/", c, -1);
  ASSERT_TRUE(catalogue->rsAlbum().FindFirst(Criterion("AlbumTitle", "Live").And("ArtistID", -1)));
  EXPECT_EQ(Tracks(), (Filed{{"Rock/Band/Live/track1.mp3", "Default - Live"}}));
  test::ExecSql(path, "DELETE FROM Track;");

  // Structure 4 files only the mp3 files directly in Rock/ under all three defaults.
  Walk(4, root + "Rock/", c, a, b);
  EXPECT_EQ(Tracks(), (Filed{{"Rock/SONG.Mp3", "Default Someone Compilation"},
                             {"Rock/loose.mp3", "Default Someone Compilation"}}));
}

// A row with identifier 500 already exists, so new rows start at 501.
TEST_F(WalkTest, FilesGetIdentifiersInNameOrderAfterTheLastRow) {
  test::ExecSql(path, "INSERT INTO Track (TrackID, TrackName, TrackDirectory) VALUES (500, 'x.mp3', '/elsewhere/');");
  for (const char* name : {"10 Ten.mp3", "02 Two.mp3", "01 One.mp3"}) Mp3(std::string("Album/") + name);
  Walk(4, root + "Album/", 1, -1, -1);
  std::vector<std::string> byId;
  auto& rs = catalogue->rsTrack();
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    byId.push_back(std::to_string(rs.Field("TrackID").ToInt()) + " " + rs.Field("TrackName").ToText());
  }
  // The files were created out of order yet take identifiers in name order.
  EXPECT_EQ(byId, (std::vector<std::string>{"500 x.mp3", "501 01 One.mp3", "502 02 Two.mp3", "503 10 Ten.mp3"}));
}

// Odd names are used both as directory and file names; the file part is cut to 251 characters so
// that with ".mp3" it stays within 255.
TEST_F(WalkTest, AwkwardNamesImportAndAreFoundAgain) {
  const std::vector<std::string> names = {"Say \"Hi\"", "back\\slash", "new\nline", "\xff\xfe", std::string(255, 'd')};
  for (const std::string& name : names) Mp3("Awkward/" + name + "/" + name.substr(0, 251) + ".mp3");
  const ImportProgress first = Walk(1, root);
  // 4 tracks from the shared tree plus one for each odd name.
  EXPECT_EQ(first.tracksAdded, 4 + static_cast<std::int64_t>(names.size()));
  for (const std::string& name : names) {
    EXPECT_TRUE(catalogue->rsArtist().FindFirst(Criterion("ArtistName", name))) << name;
    EXPECT_TRUE(catalogue->rsTrack().FindFirst(
        Criterion("TrackName", name.substr(0, 251) + ".mp3").And("TrackDirectory", root + "Awkward/" + name + "/")));
  }
  // The second run matches every odd name again, so it adds no track and no folder.
  const ImportProgress second = Walk(1, root);
  EXPECT_EQ(second.tracksAdded, 0);
  EXPECT_EQ(second.foldersCreated, 0);
}

// Links back to the root and to Rock, from deep inside and from the top, lead to nothing new.
TEST_F(WalkTest, LinksIntoTheTreeAreNotFollowed) {
  fs::create_directory_symlink(root, root + "Rock/Band/Live/Back");
  fs::create_directory_symlink(root + "Rock", root + "Rock/Band/Again");
  fs::create_directory_symlink(root + "Rock", root + "Alias");
  const ImportProgress progress = Walk(1, root);
  EXPECT_EQ(progress.tracksAdded, 4);
  // Only Rock is a category; Alias made none.
  EXPECT_EQ(catalogue->rsCategory().RecordCount(), 1) << "Alias links into the tree";
}

// An unreadable directory is not turned into a folder, and the walk names it once and carries on.
TEST_F(WalkTest, AnUnreadableDirectoryBecomesNoFolderAndIsReportedOnce) {
  // Permissions do not bind the superuser: then the walk runs as "nobody".
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(path.c_str(), 0666);
  ::chmod((root + "Rock/Band").c_str(), 0);
  catalogue.reset();
  const pid_t child = fork();
  if (child == 0) {
    // Exit codes tell the parent which step failed: 2 for dropping privileges, 3 for opening, 4
    // for the checks.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    auto opened = catalogue::Catalogue::Open(path);
    if (!opened.ok()) _exit(3);
    RecordingSink quiet;
    ImportWalker walker(*opened.value(), quiet);
    walker.Run(ImportStructure::kCategories, root, kNoFolder);
    const ImportProgress& p = walker.progress();
    const bool reported = p.directories.count == 1 && p.directories.named.size() == 1 &&
                          p.directories.named[0] == root + "Rock/Band/: Permission denied";
    // Only loose.mp3 and SONG.Mp3, which lie outside Band, can be added.
    _exit(p.stopped.ok() && reported && p.tracksAdded == 2 ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ::chmod((root + "Rock/Band").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  Reopen();
  EXPECT_EQ(Tracks(), (Filed{{"Rock/loose.mp3", "Rock - -"}, {"Rock/SONG.Mp3", "Rock - -"}}));
  EXPECT_FALSE(catalogue->rsArtist().FindFirst(Criterion("ArtistName", "Band")));
}

// An import takes the search index's insert triggers out while it writes a
// group of rows, and records what they would have: its own rows where the
// index has passed their identifiers, and the tracks indexed before that
// its new folders take in.
TEST_F(WalkTest, AnImportIntoAnIndexedCatalogueRecordsWhatTheTriggersWould) {
  // Category 1 exists, track 2 points at a category 2 that does not exist yet, and track 10 is
  // removed after indexing.
  test::ExecSql(path,
                "DELETE FROM Track; DELETE FROM Album; DELETE FROM Artist; DELETE FROM Category;"
                "INSERT INTO Category VALUES (1, 'Old');"
                "INSERT INTO Track VALUES (1, 1, -1, -1, 'Kept', '/x/', 'kept.mp3', 1, 128, '01:00'),"
                " (2, 2, -1, -1, 'Orphan', '/x/', 'orphan.mp3', 2, 128, '01:00'),"
                " (10, 1, -1, -1, 'Gone', '/x/', 'gone.mp3', 3, 128, '01:00');");
  Reopen();
  const catalogue::Finder finder(catalogue->db());
  ASSERT_TRUE(finder.EnsureStructures().ok());
  // Indexing here, then again after track 10 is deleted, leaves the index past identifiers that
  // new rows will reuse.
  ASSERT_TRUE(finder.IndexAll().ok());
  // The new tracks take the identifiers after 2, which the index has passed.
  test::ExecSql(path, "DELETE FROM Track WHERE TrackID = 10;");
  ASSERT_TRUE(finder.IndexAll().ok());
  const std::string triggers = "SELECT group_concat(name || ':' || sql, ';') FROM "
                               "(SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name)";
  // The trigger definitions are saved so they can be compared once the import has put them back.
  const std::string before = test::QueryText(path, triggers);

  const ImportProgress progress = Walk(1, root);  // the category Rock takes the identifier 2
  EXPECT_EQ(progress.tracksAdded, 4);
  // The triggers were taken out during the import and restored exactly as they were.
  EXPECT_EQ(test::QueryText(path, triggers), before) << "the triggers are back as they were";
  EXPECT_TRUE(finder.HasStructures());
  // Pending rows 2 to 6: the orphan track, now in Rock, and the four new tracks 3 to 6.
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(Row) FROM (SELECT Row FROM TrackwiseFindPending WHERE Kind = 4 "
                                  "ORDER BY Row)"),
            "2,3,4,5,6")
      << "the orphan track, now in Rock, and the new tracks";
  // Searches must give the same answers from the recorded rows and after a full reindex.
  for (const char* state : {"recorded", "indexed again"}) {
    SCOPED_TRACE(state);
    std::vector<std::string> found;
    // Only track 2 matches both words, through its new category name.
    for (const auto& hit : finder.Find(SearchWords("rock orphan"), 10).hits) found.push_back(hit.values[0].ToText());
    EXPECT_EQ(found, std::vector<std::string>{"2"});
    EXPECT_EQ(finder.Find(SearchWords("track1"), 10).hits.size(), 1u);
    EXPECT_EQ(finder.Find(SearchWords("rock"), 10, {false, false, false, true}).hits.size(), 5u);
    ASSERT_TRUE(finder.IndexAll().ok());
  }
  // After reindexing, the index agrees with the catalogue.
  EXPECT_EQ(finder.IndexAgrees().value(), true);
}

// 30 directories of 20 files plus the shared tree's 4 give 604 tracks; the child dies partway
// through, and a rerun must complete the import without writing anything twice.
TEST_F(WalkTest, AKilledImportLosesAtMostItsLastBatchAndARerunCompletesIt) {
  for (int d = 0; d < 30; ++d) {
    for (int f = 0; f < 20; ++f) Mp3("Many/Artist " + std::to_string(d) + "/t" + std::to_string(f) + ".mp3", 500);
  }
  // With the search index: its triggers are out while a group is written.
  ASSERT_TRUE(catalogue::Finder(catalogue->db()).EnsureStructures().ok());
  catalogue.reset();
  const pid_t child = fork();
  if (child == 0) {
    auto opened = catalogue::Catalogue::Open(path);
    RecordingSink quiet;
    ImportWalker walker(*opened.value(), quiet, [](const ImportProgress& p) {
      // The progress callback pauses at 150 files so that at least one batch is committed before
      // the kill.
      if (p.filesSeen == 150) {
        usleep(600000);  // let a batch be committed first
      }
      // SIGKILL at 400 files gives no chance to clean up.
      if (p.filesSeen == 400) ::kill(::getpid(), SIGKILL);
    });
    walker.Run(ImportStructure::kCategories, root, kNoFolder);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The child must have died from the signal, not exited.
  ASSERT_TRUE(WIFSIGNALED(status));

  Reopen();
  sqlite3* raw = catalogue->db().get();
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  // The file is intact after the kill.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  // After reopening, the search index triggers are present again.
  EXPECT_TRUE(catalogue::Finder(catalogue->db()).HasStructures()) << "the triggers are back";
  const std::int64_t survived = catalogue->rsTrack().RecordCount();
  EXPECT_GT(survived, 0);
  // Some rows were committed and fewer than the 400 files seen survived.
  EXPECT_LT(survived, 400);

  const ImportProgress rerun = Walk(1, root);
  // Every file is either added or found, none twice.
  EXPECT_EQ(rerun.tracksAdded + rerun.tracksSkipped, 604);
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 604);
  // 30 artists from Many plus Band, Empty and dir.mp3 from the shared tree.
  EXPECT_EQ(catalogue->rsArtist().RecordCount(), 33) << "Band, Empty, dir.mp3 and the 30 artists, none twice";
}

}  // namespace
}  // namespace trackwise::import
