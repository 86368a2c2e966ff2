// What an import does when things go wrong: a catalogue that cannot be
// written stops the run with one report; rows that cannot be written,
// directories and files that cannot be read are counted and named; links,
// odd names and identifiers are handled soundly.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "catalogue/folder_contents.h"
#include "catalogue/folder_source.h"
#include "player/play_command.h"
#include "support/import_fixture.h"

namespace trackwise::import {

using catalogue::FolderKind;
using catalogue::FolderRef;
using catalogue::ListEntry;
namespace {

namespace fs = std::filesystem;
using catalogue::Criterion;
using Filed = std::map<std::string, std::string>;

// Builds on the import fixture with two helpers: a tree of 100 files under one category and one
// artist, and a fresh count of Track rows.
class ImportFailureTest : public test::ImportFixture {
 protected:
  // Ten albums of ten files each below Rock/Band.
  void ManyFiles() {
    // Ten album directories of ten files give enough rows that a run can fail part way through.
    for (int album = 0; album < 10; ++album) {
      for (int track = 0; track < 10; ++track) {
        Mp3("Rock/Band/Album " + std::to_string(album) + "/t" + std::to_string(track) + ".mp3", 1000);
      }
    }
  }
  std::int64_t TrackRows() {
    // Requery before counting, so rows written by the walk since the record set was last read are
    // included.
    catalogue->rsTrack().Requery();
    return catalogue->rsTrack().RecordCount();
  }
};

// A second connection holds the write lock for the whole walk, so the very first write the import
// tries fails as busy.
TEST_F(ImportFailureTest, ALockedCatalogueStopsTheRunAtOnceWithOneReport) {
  ManyFiles();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once rather than at the first write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const ImportProgress progress = RunWalk(1, root);
  // The lock is released only after the walk has returned, so every write the walk tried met it.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_EQ(progress.stopped.code(), Status::Code::kBusy) << progress.stopped.message();
  // No file was seen, so the stop came before the first directory was read.
  EXPECT_EQ(progress.filesSeen, 0) << "stopped before the first directory";
  EXPECT_TRUE(sink.messages.empty()) << "no message per file";
  EXPECT_EQ(TrackRows(), 0);
  const std::string report = ImportProblems(progress);
  // rfind from position 0 tests that the report starts with this heading.
  EXPECT_EQ(report.rfind("The catalogue could not be written:\n", 0), 0u) << report;
  EXPECT_NE(report.find("The import stopped; 0 tracks were saved."), std::string::npos) << report;
}

TEST_F(ImportFailureTest, AFullCatalogueStopsAndKeepsWhatWasSaved) {
  ManyFiles();
  // Room for some tracks only: the file may not grow past its size plus a few pages.
  ASSERT_TRUE(catalogue->db().Exec("PRAGMA max_page_count = 12").ok());
  const ImportProgress progress = RunWalk(1, root);
  ASSERT_FALSE(progress.stopped.ok());
  EXPECT_EQ(progress.stopped.code(), Status::Code::kIo) << progress.stopped.message();
  EXPECT_LT(progress.tracksAdded, 100);
  // The number reported as added matches the rows actually present, so nothing counted was lost
  // when the run stopped.
  EXPECT_EQ(TrackRows(), progress.tracksAdded) << "the report counts what is in the catalogue";
  // The report names the number of tracks that were saved.
  EXPECT_NE(ImportProblems(progress).find(std::to_string(progress.tracksAdded) + " track"), std::string::npos);
  EXPECT_TRUE(sink.messages.empty());
}

// One trigger refuses an artist by name and another refuses a track by name; the run must carry on
// past both.
TEST_F(ImportFailureTest, RowsThatCannotBeWrittenAreCountedAndNamedAndTheRunGoesOn) {
  Mp3("Rock/Band/Live/a.mp3");
  Mp3("Rock/Band/Live/refused.mp3");
  Mp3("Rock/Refused Artist/Live/b.mp3");
  Mp3("Rock/Zed/c.mp3");
  test::ExecSql(path,
                "CREATE TRIGGER noArtist BEFORE INSERT ON Artist WHEN NEW.ArtistName = 'Refused Artist' "
                "BEGIN SELECT RAISE(ABORT, 'artist refused'); END;"
                "CREATE TRIGGER noTrack BEFORE INSERT ON Track WHEN NEW.TrackName = 'refused.mp3' "
                "BEGIN SELECT RAISE(ABORT, 'track refused'); END;");
  // Reopen so the catalogue works with the schema that now holds the triggers.
  Reopen();
  const ImportProgress progress = RunWalk(1, root);
  EXPECT_TRUE(progress.stopped.ok());
  // Tracks() maps each path to its category, artist and album names, with "-" where there is none;
  // b.mp3 is missing because its artist folder could not be written.
  EXPECT_EQ(Tracks(), (Filed{{"Rock/Band/Live/a.mp3", "Rock Band Live"}, {"Rock/Zed/c.mp3", "Rock Zed -"}}));
  // The refused artist counts once as a folder, and the track inside it is not counted again among
  // the tracks.
  EXPECT_EQ(progress.folders.count, 1);
  // Folders are named by their directory with a trailing slash, followed by the database's
  // message.
  EXPECT_EQ(progress.folders.named, std::vector<std::string>{root + "Rock/Refused Artist/: artist refused"});
  EXPECT_EQ(progress.tracks.count, 1);
  EXPECT_EQ(progress.tracks.named, std::vector<std::string>{root + "Rock/Band/Live/refused.mp3: track refused"});
  // Complete is false as soon as any problem was counted, even though the run did not stop.
  EXPECT_FALSE(progress.Complete());
  // The full report lists folder problems before track problems, each name indented by four
  // spaces.
  EXPECT_EQ(ImportProblems(progress), "Not imported:\n1 folders could not be written:\n    " + root +
                                          "Rock/Refused Artist/: artist refused\n1 tracks could not be written:\n    " +
                                          root + "Rock/Band/Live/refused.mp3: track refused");
  EXPECT_TRUE(sink.messages.empty());
}

// Rows are written many to a statement: one refused in the middle of such a
// statement (whose trigger undoes the whole statement) costs only itself.
TEST_F(ImportFailureTest, ARowRefusedAmongManyIsTheOnlyOneLeftOut) {
  // Zero-padded names t00 to t39 keep name order and number order the same.
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%02d.mp3", i);
    Mp3(std::string("Rock/Band/Many/") + name);
  }
  // Two refusals, at t09 and t30, fall inside different parts of the 40 rows.
  test::ExecSql(path, "CREATE TRIGGER noTrack BEFORE INSERT ON Track WHEN NEW.TrackName IN ('t09.mp3', 't30.mp3') "
                      "BEGIN SELECT RAISE(ABORT, 'track refused'); END;");
  Reopen();
  const ImportProgress progress = RunWalk(1, root);
  EXPECT_TRUE(progress.stopped.ok());
  // 40 files less the 2 refused.
  EXPECT_EQ(progress.tracksAdded, 38);
  EXPECT_EQ(TrackRows(), 38) << "the report counts what is in the catalogue";
  EXPECT_EQ(progress.tracks.named, (std::vector<std::string>{root + "Rock/Band/Many/t09.mp3: track refused",
                                                             root + "Rock/Band/Many/t30.mp3: track refused"}));
  // Distinct names, lowest and highest identifier in one text: 38 names with identifiers 1 to 38
  // means no file was written twice and the refused rows left no gap.
  EXPECT_EQ(test::QueryText(path, "SELECT count(DISTINCT TrackName) || ' ' || min(TrackID) || ' ' || max(TrackID) "
                                  "FROM Track"),
            "38 1 38")
      << "every other file once, identifiers without a gap";
}

// A directory name of 116 bytes outside UTF-8 tests how the album title limit is counted.
TEST_F(ImportFailureTest, NamesInASingleByteCodePageFitAsTheCatalogueCountsThem) {
  const std::string album(116, '\x99');  // Windows-1252 trademark signs
  Mp3("Rock/Band/" + album + "/\xA9\xA9.mp3");
  const ImportProgress progress = RunWalk(1, root);
  EXPECT_TRUE(progress.Complete()) << ImportProblems(progress);
  ASSERT_EQ(progress.tracksAdded, 1);
  // The album is found under its first 100 bytes, so each of these bytes counts as one character
  // when the title is cut.
  ASSERT_TRUE(catalogue->rsAlbum().FindFirst(Criterion("AlbumTitle", std::string(100, '\x99'))));
  ASSERT_TRUE(catalogue->rsTrack().FindFirst(Criterion("TrackName", "\xA9\xA9.mp3")));
  // The track title is the file name without its .mp3 extension, bytes unchanged.
  EXPECT_EQ(catalogue->rsTrack().Field("TrackTitle").ToText(), "\xA9\xA9");
}

// A category with a negative identifier must still be found by name, and a new identifier must
// never be made past 2147483647.
TEST_F(ImportFailureTest, IdentifiersOfAnyValueAreFoundAndNoneIsMadePast32Bits) {
  test::ExecSql(path, "INSERT INTO Category VALUES (-5, 'Rock');");
  Mp3("Rock/loose.mp3");
  Mp3("Jazz/cool.mp3");
  Reopen();
  ImportProgress progress = RunWalk(1, root);
  EXPECT_TRUE(progress.Complete()) << ImportProblems(progress);
  // Rock is filed under the existing category and Jazz gets a new one.
  EXPECT_EQ(Tracks(), (Filed{{"Jazz/cool.mp3", "Jazz - -"}, {"Rock/loose.mp3", "Rock - -"}}));
  ASSERT_TRUE(catalogue->rsTrack().FindFirst(Criterion("TrackName", "loose.mp3")));
  // The negative identifier is used as stored.
  EXPECT_EQ(catalogue->rsTrack().Field("CategoryID").ToInt(), -5);

  // Whether the largest identifier is exactly 2147483647 or the largest 64-bit value, the next one
  // would not fit in 32 bits.
  for (const char* largest : {"2147483647", "9223372036854775807"}) {
    test::ExecSql(path, std::string("DELETE FROM Track; DELETE FROM Category; INSERT INTO Category VALUES (") +
                            largest + ", 'Rock');");
    Reopen();
    progress = RunWalk(1, root);
    EXPECT_EQ(progress.folders.count, 1) << largest;
    ASSERT_EQ(progress.folders.named.size(), 1u);
    // Both cases give the same message naming 2147483647 as the largest identifier.
    EXPECT_EQ(progress.folders.named[0],
              root + "Jazz/: The table Category has no identifier left: the largest one is 2147483647.");
    // No Jazz category is written, and Rock, which already has its row, still imports.
    EXPECT_FALSE(catalogue->rsCategory().FindFirst(Criterion("CategoryName", "Jazz"))) << largest;
    EXPECT_EQ(Tracks(), (Filed{{"Rock/loose.mp3", "Rock - -"}})) << largest;
  }
}

// A link to a directory inside the tree is not followed, while a link out of the tree is, even
// when the outside directory holds a loop; a linked file is imported like any other.
TEST_F(ImportFailureTest, LinksIntoTheTreeHideNothingAndLinksOutsideAreFollowed) {
  Mp3("Rock/Queen/q.mp3");
  fs::create_directory_symlink(root + "Rock/Queen", root + "Favourites");
  const std::string outside = dir.File("outside") + "/";
  fs::create_directories(outside + "Band");
  test::WriteMp3(outside + "Band/b.mp3");
  fs::create_directory_symlink(outside + "Band", outside + "Band/Again");  // a loop outside the tree
  fs::create_directory_symlink(outside, root + "Elsewhere");
  test::WriteMp3(dir.File("real.mp3"));
  fs::create_symlink(dir.File("real.mp3"), root + "Rock/linked.mp3");

  const ImportProgress progress = RunWalk(1, root);
  EXPECT_TRUE(progress.Complete()) << ImportProblems(progress);
  EXPECT_EQ(Tracks(), (Filed{{"Elsewhere/Band/b.mp3", "Elsewhere Band -"},
                             {"Rock/Queen/q.mp3", "Rock Queen -"},
                             {"Rock/linked.mp3", "Rock - -"}}));
  // Favourites points at Rock/Queen, already in the tree, so it makes no category of its own.
  EXPECT_FALSE(catalogue->rsCategory().FindFirst(Criterion("CategoryName", "Favourites")));

  // Every directory below, through the outside loop, ends.
  test::ExecSql(path, "DELETE FROM Track;");
  ASSERT_TRUE(catalogue->rsCategory().FindFirst(Criterion("CategoryName", "Rock")));
  // Structure 4 with subdirectories included files every file under the Rock category with no
  // artist or album, and must descend through the outside loop without running forever.
  const ImportProgress deep = RunWalk(4, root, catalogue->rsCategory().Field("CategoryID").ToInt(), -1, -1, true);
  EXPECT_TRUE(deep.Complete()) << ImportProblems(deep);
  EXPECT_EQ(Tracks(), (Filed{{"Elsewhere/Band/b.mp3", "Rock - -"},
                             {"Rock/Queen/q.mp3", "Rock - -"},
                             {"Rock/linked.mp3", "Rock - -"}}));
}

// Without subdirectories only the top directory is read; with them every directory below is read
// too, except ones whose names start with a dot.
TEST_F(ImportFailureTest, IncludeSubDirsImportsEveryDirectoryBelowWithTheDefaults) {
  Mp3("top.mp3");
  Mp3("A/a.mp3");
  Mp3("A/B/C/deep.mp3");
  Mp3(".hidden/h.mp3");
  test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Default');");
  Reopen();
  RunWalk(4, root, 1, -1, -1, false);
  // Only top.mp3 sits directly in the directory that was walked.
  EXPECT_EQ(Tracks(), (Filed{{"top.mp3", "Default - -"}}));
  const ImportProgress progress = RunWalk(4, root, 1, -1, -1, true);
  // a.mp3 and deep.mp3 are new; top.mp3 was already catalogued and is skipped; .hidden is never
  // entered.
  EXPECT_EQ(progress.tracksAdded, 2);
  EXPECT_EQ(progress.tracksSkipped, 1);
  EXPECT_EQ(Tracks(), (Filed{{"A/B/C/deep.mp3", "Default - -"}, {"A/a.mp3", "Default - -"}, {"top.mp3", "Default - -"}}));
}

// A file with no permissions cannot be read; it is named among the file problems while its
// neighbour is still imported.
TEST_F(ImportFailureTest, FilesThatCannotBeReadAreNotImportedButNamed) {
  // Permissions do not bind the superuser: the walk runs as "nobody".
  Mp3("Rock/ok.mp3");
  Mp3("Rock/secret.mp3");
  ::chmod((root + "Rock/secret.mp3").c_str(), 0);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(path.c_str(), 0666);
  // The parent's connection is closed before the fork, so only the child writes during the walk.
  catalogue.reset();
  const pid_t child = fork();
  if (child == 0) {
    // Exit codes tell the parent which step failed: 2 for dropping privileges, 3 for opening, 4
    // for the checks, 0 for success.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    auto opened = catalogue::Catalogue::Open(path);
    if (!opened.ok()) _exit(3);
    test::RecordingSink quiet;
    ImportWalker walker(*opened.value(), quiet);
    walker.Run(import::ImportStructure::kCategories, root, import::kNoFolder);
    const ImportProgress& p = walker.progress();
    // The file is named by its full path followed by the system's error text.
    const bool named = p.files.named == std::vector<std::string>{root + "Rock/secret.mp3: Permission denied"};
    _exit(p.stopped.ok() && p.files.count == 1 && named && p.tracksAdded == 1 ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Reopen to read what the child wrote.
  Reopen();
  EXPECT_EQ(Tracks(), (Filed{{"Rock/ok.mp3", "Rock - -"}}));
}

// Structure 3 run with no artist creates albums with no artist; the tree and the list must show
// them beside the category's artists, and playing must find their tracks.
TEST_F(ImportFailureTest, AlbumsWithoutAnArtistAreShownBesideTheArtistsAndPlay) {
  Mp3("Albums/Live/b.mp3");
  Mp3("Albums/Live/a.mp3");
  Mp3("Albums/Early/e.mp3");
  test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Default'), (2, 'Other'); INSERT INTO Artist VALUES (1, 'Zed', 1);"
                      "INSERT INTO Track VALUES (50, 1, -1, -1, 'own', '/o/', 'own.mp3', 0, 0, '');");
  Reopen();
  // The Albums directory is walked with category 1 and no artist, so Early and Live become albums
  // with artist -1.
  ASSERT_TRUE(RunWalk(3, root + "Albums/", 1, -1).Complete());
  Reopen();  // the sorted views see the import, as after the dialog closes
  std::vector<std::string> tree;
  catalogue::WalkFolderTree(*catalogue, [&tree](const catalogue::FolderEntry& entry, int depth) {
    tree.push_back(std::string(2 * depth, ' ') + catalogue::FolderKey(entry.ref) + " " + entry.name);
  });
  // Artistless albums sit at artist depth after the artists, with a key that carries their
  // category; category 2 has nothing below it.
  EXPECT_EQ(tree,
            (std::vector<std::string>{"C 1 Default", "  A 1 Zed", "  AL 1/C 1 Early", "  AL 2/C 1 Live", "C 2 Other"}));

  std::vector<std::string> list;
  // A category's list holds its artists, then its artistless albums, then its tracks with neither
  // artist nor album, such as "own".
  catalogue::ForEachFolderEntry(*catalogue, 1, -1, -1, [&list](const ListEntry& e) { list.push_back(e.text); });
  EXPECT_EQ(list, (std::vector<std::string>{"Zed", "Early", "Live", "own"}));
  list.clear();
  catalogue::ForEachFolderEntry(*catalogue, 1, -1, 2, [&list](const ListEntry& e) { list.push_back(e.text); });
  // The album's tracks come in name order, though b.mp3 was created first.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"})) << "the album shows its tracks only";

  player::PlayQueue queue;
  player::PlayOutcome outcome;
  player::PlaySource album;
  // Album 2 under category 1, matching its key AL 2/C 1.
  album.node = FolderRef{FolderKind::kAlbum, 2, 1};
  player::CollectPlaylist(catalogue.get(), album, {}, queue, outcome);
  EXPECT_EQ(queue.entries(), (std::vector<std::string>{root + "Albums/Live/a.mp3", root + "Albums/Live/b.mp3"}));
  EXPECT_EQ(outcome.missingFolders, 0);
  player::PlaySource category;
  category.node = FolderRef{FolderKind::kCategory, 1};
  // An expanded category plays every track below it, across its albums and its own loose tracks.
  category.nodeExpanded = true;
  player::CollectPlaylist(catalogue.get(), category, {}, queue, outcome);
  // The result holds none of the first call's order as a prefix, so the queue was refilled rather
  // than appended to.
  EXPECT_EQ(queue.entries(), (std::vector<std::string>{root + "Albums/Early/e.mp3", root + "Albums/Live/a.mp3",
                                                       root + "Albums/Live/b.mp3", "/o/own.mp3"}));
}

}  // namespace
}  // namespace trackwise::import
