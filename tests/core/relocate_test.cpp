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

class RelocateTest : public ::testing::Test {
 protected:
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
  std::string Directory(int track) {
    return test::QueryText(path, "SELECT TrackDirectory FROM Track WHERE TrackID = " + std::to_string(track));
  }

  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
};

TEST_F(RelocateTest, TracksUnderTheDirectoryMoveAndNoOthers) {
  const std::string music = dir.File("Music");
  std::filesystem::create_directories(music + "/Rock");
  test::WriteFile(music + "/Rock/one.mp3", "ID3");
  auto catalogue = test::OpenCatalogue(path);
  auto report = RelocateTracks(*catalogue, "/old/music", music);
  ASSERT_TRUE(report.ok()) << report.status().message();
  EXPECT_EQ(report->changed, 2u);
  EXPECT_EQ(report->filesFound, 1u);
  EXPECT_EQ(Directory(1), music + "/Rock/");
  EXPECT_EQ(Directory(2), music + "/");
  EXPECT_EQ(Directory(3), "/old/musical/") << "only whole directory names";
  EXPECT_EQ(test::QueryText(path, "SELECT typeof(TrackDirectory) FROM Track WHERE TrackID = 4"), "blob")
      << "a value of another kind is left as it is";
  EXPECT_EQ(Directory(5), "/elsewhere/old/music/") << "only at the start";
  ASSERT_TRUE(catalogue->rsTrackSorted().FindFirst({"TrackID", 1}));
  EXPECT_EQ(catalogue->rsTrackSorted().Field("TrackDirectory").ToText(), music + "/Rock/") << "the views follow";
}

TEST_F(RelocateTest, TheSearchIndexFollowsAndALockedCatalogueIsRefused) {
  EXPECT_NE(Cli({"find", path, "old"}).out.find("one.mp3"), std::string::npos) << "the index is made";
  const CliRun moved = Cli({"relocate", path, "/old/music/", "/new/place/"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "Tracks moved: 2, of which 0 exist at their new place.\n");
  const CliRun found = Cli({"find", path, "place"});
  EXPECT_NE(found.out.find("/new/place/Rock/one.mp3"), std::string::npos) << found.out;
  EXPECT_EQ(Cli({"find", path, "old"}).out.find("one.mp3"), std::string::npos) << "the old directory is gone";

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const CliRun locked = Cli({"relocate", path, "/new/place/", "/other/"});
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(locked.status, 1);
  EXPECT_NE(locked.err.find("locked by another program"), std::string::npos) << locked.err;
  EXPECT_EQ(Directory(2), "/new/place/");
  EXPECT_EQ(Cli({"relocate", path, "/x"}).status, cli::kUsageError);
}

}  // namespace
}  // namespace trackwise::catalogue
