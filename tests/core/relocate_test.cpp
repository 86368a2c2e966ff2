// Moving a collection: track directories rewritten under a new directory,
// with the search index following and another program's lock respected.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>

#include "catalogue/relocate.h"
#include "cli/command.h"
#include "support/catalogue_fixture.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using test::Cli;
using test::CliRun;

// Fixture giving each test a fresh catalogue in its own temporary directory, seeded with five
// tracks that probe the prefix match: one in a subdirectory of /old/music, one directly in it, one
// in a sibling whose name only starts the same, one whose directory is stored as a blob, and one
// where /old/music appears only in the middle of the path.
class RelocateTest : public ::testing::Test {
 protected:
  // Seeds Category 1 and five Track rows, all with artist and album -1; the sixth value of each
  // Track row is the TrackDirectory that the tests read back, followed by the file name.
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path,
                  "INSERT INTO Category VALUES (1, 'Rock');"
                  "INSERT INTO Track VALUES (1, 1, -1, -1, 'One', '/old/music/Rock/', 'one.mp3', 0, 128, '01:00');"
                  "INSERT INTO Track VALUES (2, 1, -1, -1, 'Two', '/old/music/', 'two.mp3', 0, 128, '01:00');"
                  "INSERT INTO Track VALUES (3, 1, -1, -1, 'Three', '/old/musical/', 'three.mp3', 0, 128, '01:00');"
                  "INSERT INTO Track VALUES (4, 1, -1, -1, 'Four', X'2F6F6C642F6D757369632F', 'four.mp3', 0, 1, '');"
                  "INSERT INTO Track VALUES (5, 1, -1, -1, 'Five', '/elsewhere/old/music/', 'five.mp3', 0, 1, '');");
  }
  // Reads a track's TrackDirectory by opening the catalogue file through its path, independently
  // of any catalogue object the test holds.
  std::string Directory(int track) {
    return test::QueryText(path, "SELECT TrackDirectory FROM Track WHERE TrackID = " + std::to_string(track));
  }

  // Declared before path because members are initialised in declaration order and path's
  // initialiser calls dir.File.
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
};

// Moves /old/music to a real temporary Music directory in which only Rock/one.mp3 exists; changed
// is 2 (tracks 1 and 2), and filesFound is 1 because only track 1's file is at its new place.
TEST_F(RelocateTest, TracksUnderTheDirectoryMoveAndNoOthers) {
  const std::string music = dir.File("Music");
  std::filesystem::create_directories(music + "/Rock");
  test::WriteFile(music + "/Rock/one.mp3", "ID3");
  auto catalogue = test::OpenCatalogue(path);
  // The old directory is given without a trailing slash yet matches both '/old/music/' and
  // '/old/music/Rock/'; only the matched prefix is replaced, so 'Rock/' survives as the remainder.
  auto report = RelocateTracks(*catalogue, "/old/music", music);
  ASSERT_TRUE(report.ok()) << report.status().message();
  EXPECT_EQ(report->changed, 2u);
  EXPECT_EQ(report->filesFound, 1u);
  EXPECT_EQ(Directory(1), music + "/Rock/");
  EXPECT_EQ(Directory(2), music + "/");
  EXPECT_EQ(Directory(3), "/old/musical/") << "only whole directory names";
  EXPECT_EQ(test::QueryText(path, "SELECT typeof(TrackDirectory) FROM Track WHERE TrackID = 4"), "blob")
      << "a value of another kind is left as it is";
  EXPECT_EQ(report->leftAlone, 1u) << "and counted";
  // Each left-alone track is named as "track N: " followed by its directory and file name joined
  // as a path.
  EXPECT_EQ(report->leftAloneNamed, std::vector<std::string>{"track 4: /old/music/four.mp3"});
  EXPECT_EQ(Directory(5), "/elsewhere/old/music/") << "only at the start";
  // rsTrackSorted is a view that is already open on the catalogue; reading track 1 through it
  // checks that the relocation reached the open views and not only the file.
  ASSERT_TRUE(catalogue->rsTrackSorted().FindFirst({"TrackID", 1}));
  EXPECT_EQ(catalogue->rsTrackSorted().Field("TrackDirectory").ToText(), music + "/Rock/") << "the views follow";
}

// Runs the command line step by step, with each step relying on the state the last one left: the
// index is built, the relocation is checked through the index, a second connection's lock is
// refused, and then bad arguments are refused.
TEST_F(RelocateTest, TheSearchIndexFollowsAndALockedCatalogueIsRefused) {
  // Searching first makes the index exist before the move, so the later searches show that the
  // index is updated rather than built afresh.
  EXPECT_NE(Cli({"find", path, "old"}).out.find("one.mp3"), std::string::npos) << "the index is made";
  // Both directories have trailing slashes; the exit status is 1 because track 4 is left alone,
  // even though tracks 1 and 2 do move.
  const CliRun moved = Cli({"relocate", path, "/old/music/", "/new/place/"});
  EXPECT_EQ(moved.status, 1) << "a track was left alone: " << moved.err;
  // Nothing exists under /new/place, so the found count is 0; the left-alone tracks follow, each
  // indented four blanks.
  EXPECT_EQ(moved.out, "Tracks moved: 2, of which 0 exist at their new place.\nLeft alone: 1 tracks under the old "
                       "directory whose directory is not stored as text:\n    track 4: /old/music/four.mp3\n");
  const CliRun found = Cli({"find", path, "place"});
  EXPECT_NE(found.out.find("/new/place/Rock/one.mp3"), std::string::npos) << found.out;
  EXPECT_EQ(Cli({"find", path, "old"}).out.find("one.mp3"), std::string::npos) << "the old directory is gone";

  // A second connection takes the write lock with BEGIN IMMEDIATE and holds it while the next
  // relocation runs.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const CliRun locked = Cli({"relocate", path, "/new/place/", "/other/"});
  // The lock is released straight after the refused run, so the relocate calls later in this test
  // are not blocked by it.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(locked.status, 1);
  EXPECT_NE(locked.err.find("locked by another program"), std::string::npos) << locked.err;
  // Track 2 still has the first move's directory, so the refused run changed nothing.
  EXPECT_EQ(Directory(2), "/new/place/");
  // Only one directory is given: this is a usage error, distinct from status 1 for a run that went
  // ahead.
  EXPECT_EQ(Cli({"relocate", path, "/x"}).status, cli::kUsageError);
  // An empty or relative directory would match every track, or lead nowhere.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"", "/x"}, {"old/music", "/x"}, {".", "/x"}, {"/new/place", ""}, {"/new/place", "music/here"}}) {
    // Each pair has one side that is empty or relative: "", "old/music", "." or "music/here".
    const CliRun refused = Cli({"relocate", path, from, to});
    EXPECT_EQ(refused.status, cli::kUsageError) << from << " -> " << to;
    EXPECT_NE(refused.err.find("must be absolute"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(Directory(2), "/new/place/") << "nothing changed";
}

// Tracks a conversion left under an unmapped Windows folder are moved by
// naming that folder as the conversion's mappings name them.
TEST(RelocateWindows, WindowsPrefixesMoveAsAConversionMapsThem) {
  // Each entry pairs an old-directory spelling with the five TrackDirectory values expected after
  // moving it to /music.
  const struct {
    const char* oldDirectory;
    std::vector<std::string> expected;  // tracks 1 to 5 afterwards
  } kCases[] = {
      {"F:\\Audio\\", {"/music/Rock/A B/", "/music/", "F:\\Audiobooks\\", "G:\\Audio\\", "/old/F:/Audio/"}},
      {"F:\\Audio", {"/music/Rock/A B/", "/music/", "F:\\Audiobooks\\", "G:\\Audio\\", "/old/F:/Audio/"}},
      {"f:/audio/", {"/music/Rock/A B/", "/music/", "F:\\Audiobooks\\", "G:\\Audio\\", "/old/F:/Audio/"}},
      {"F:", {"/music/Audio/Rock/A B/", "/music/Audio/", "/music/Audiobooks/", "G:\\Audio\\", "/old/F:/Audio/"}},
      {"F:\\", {"/music/Audio/Rock/A B/", "/music/Audio/", "/music/Audiobooks/", "G:\\Audio\\", "/old/F:/Audio/"}},
      {"F:\\Audio\\Rock", {"/music/A B/", "F:\\Audio\\", "F:\\Audiobooks\\", "G:\\Audio\\", "/old/F:/Audio/"}},
  };
  // Each case builds its own catalogue, so no case sees another case's moves.
  for (const auto& c : kCases) {
    test::TempDir dir;
    const std::string path = dir.File("c.mdb");
    test::CreateCatalogue(path);
    test::ExecSql(path,
                  "INSERT INTO Category VALUES (1, 'Rock');"
                  "INSERT INTO Track VALUES (1, 1, -1, -1, 'One', 'F:\\Audio\\Rock\\A B\\', '1.mp3', 0, 1, '');"
                  "INSERT INTO Track VALUES (2, 1, -1, -1, 'Two', 'F:\\Audio\\', '2.mp3', 0, 1, '');"
                  "INSERT INTO Track VALUES (3, 1, -1, -1, 'Three', 'F:\\Audiobooks\\', '3.mp3', 0, 1, '');"
                  "INSERT INTO Track VALUES (4, 1, -1, -1, 'Four', 'G:\\Audio\\', '4.mp3', 0, 1, '');"
                  "INSERT INTO Track VALUES (5, 1, -1, -1, 'Five', '/old/F:/Audio/', '5.mp3', 0, 1, '');");
    const CliRun moved = Cli({"relocate", path, c.oldDirectory, "/music"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    std::size_t changed = 0;
    for (int track = 1; track <= 5; ++track) {
      const std::string now =
          test::QueryText(path, "SELECT TrackDirectory FROM Track WHERE TrackID = " + std::to_string(track));
      EXPECT_EQ(now, c.expected[track - 1]) << c.oldDirectory << ", track " << track;
      // Counts the moved tracks from the results: a value that now starts with '/' has moved,
      // except track 5, which already did; the "F:" case gives 3 and the "F:\Audio\Rock" case
      // gives 1.
      if (now.front() == '/' && track != 5) ++changed;
    }
    // No file exists under /music, so the found count is 0; every directory is text, so no
    // left-alone section follows.
    EXPECT_EQ(moved.out, "Tracks moved: " + std::to_string(changed) + ", of which 0 exist at their new place.\n")
        << c.oldDirectory;
  }
}

// WindowsPrefixes lists Windows-style directories grouped by drive plus first folder, drive root,
// or server plus share, each with its track count; the POSIX path and the relative 'Music\' are
// not listed.
TEST(RelocateWindows, TheWindowsFoldersOfACatalogueAreListedWithTheirTracks) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Track VALUES (1, 1, -1, -1, 'a', 'D:\\MP3\\Rock\\', '1.mp3', 0, 1, '');"
                "INSERT INTO Track VALUES (2, 1, -1, -1, 'b', 'D:\\MP3\\Jazz\\', '2.mp3', 0, 1, '');"
                "INSERT INTO Track VALUES (3, 1, -1, -1, 'c', 'e:\\', '3.mp3', 0, 1, '');"
                "INSERT INTO Track VALUES (4, 1, -1, -1, 'd', '\\\\nas\\music\\x\\', '4.mp3', 0, 1, '');"
                "INSERT INTO Track VALUES (5, 1, -1, -1, 'e', '/home/me/', '5.mp3', 0, 1, '');"
                "INSERT INTO Track VALUES (6, 1, -1, -1, 'f', 'Music\\', '6.mp3', 0, 1, '');");
  auto catalogue = test::OpenCatalogue(path);
  const auto prefixes = WindowsPrefixes(*catalogue);
  ASSERT_TRUE(prefixes.ok()) << prefixes.status().message();
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"D:\\MP3\\", 2}, {"\\\\nas\\music\\", 1}, {"e:\\", 1}};
  EXPECT_EQ(*prefixes, expected);
}

}  // namespace
}  // namespace trackwise::catalogue
