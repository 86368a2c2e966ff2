// An album without an artist whose one row two categories share: a folder
// in each category, shown, played, rescanned, deleted and renamed there
// only.
#include <gtest/gtest.h>

#include <sstream>

#include "catalogue/folder_contents.h"
#include "catalogue/folder_edit.h"
#include "catalogue/folder_source.h"
#include "cli/command.h"
#include "player/play_command.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {

using catalogue::FolderEntry;
using catalogue::FolderExists;
using catalogue::FolderKind;
using catalogue::FolderRef;
using catalogue::ForEachFolderEntry;
using catalogue::ListEntry;
using catalogue::OtherCategoriesOf;
using catalogue::WalkFolderTree;
namespace {

// Each test gets a fresh catalogue file loaded with the shared-album fixture, so deletions in one
// test do not reach another.
class ArtistlessAlbumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kSharedAlbumFixture);
    catalogue = test::OpenCatalogue(path);
    ASSERT_NE(catalogue, nullptr);
  }
  // Collects the files that the given source would play; the outcome is not examined.
  std::vector<std::string> Played(const player::PlaySource& source) {
    player::PlayQueue queue;
    player::PlayOutcome outcome;
    player::CollectPlaylist(catalogue.get(), source, {}, queue, outcome);
    return queue.entries();
  }
  // Runs the command line in-process; the error stream is discarded and only the status and, if
  // asked for, the output are returned.
  int Cli(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o, e;
    const int status = cli::RunCli(args, o, e);
    if (out) *out = o.str();
    return status;
  }

  test::TempDir dir;
  std::string path = dir.File("shared.mdb");
  std::unique_ptr<catalogue::Catalogue> catalogue;
};

// Depth is indented by two blanks per level. The artistless album 7 appears once under each
// category with its category in its key, while album 8 sits under its artist and carries no
// category.
TEST_F(ArtistlessAlbumTest, IsAFolderOfEachCategoryThatFilesTracksInIt) {
  std::vector<std::string> tree;
  WalkFolderTree(*catalogue, [&tree](const FolderEntry& entry, int depth) {
    tree.push_back(std::string(2 * depth, ' ') + catalogue::FolderKey(entry.ref) + " " + entry.name);
  });
  const std::vector<std::string> expected = {"C 2 Pop", "  AL 7/C 2 Live", "C 1 Rock", "  A 5 Band",
                                             "    AL 8 Studio", "  AL 7/C 1 Live"};
  EXPECT_EQ(tree, expected);
  std::string printed;
  EXPECT_EQ(Cli({"tree", path}, &printed), 0);
  EXPECT_EQ(printed, "C 2 Pop\n  AL 7/C 2 Live\nC 1 Rock\n  A 5 Band\n    AL 8 Studio\n  AL 7/C 1 Live\n");

  // Rock's list names the album with its category; opened, it shows Rock's tracks.
  std::vector<ListEntry> rock;
  // Category 1's top list holds the artist and the album; the album's entry carries category 1 in
  // its folder reference.
  ForEachFolderEntry(*catalogue, 1, -1, -1, [&rock](const ListEntry& e) { rock.push_back(e); });
  ASSERT_EQ(rock.size(), 2u);
  EXPECT_EQ(catalogue::FolderOf(rock[1]), (FolderRef{FolderKind::kAlbum, 7, 1}));
  std::vector<std::string> titles;
  ForEachFolderEntry(*catalogue, 1, -1, 7, [&titles](const ListEntry& e) { titles.push_back(e.text); });
  EXPECT_EQ(titles, (std::vector<std::string>{"r1", "r2"}));

  EXPECT_TRUE(FolderExists(*catalogue, {FolderKind::kAlbum, 7, 1}));
  EXPECT_FALSE(FolderExists(*catalogue, {FolderKind::kAlbum, 7})) << "named without its category";
  EXPECT_FALSE(FolderExists(*catalogue, {FolderKind::kAlbum, 8, 1})) << "an album with an artist has no category";
  EXPECT_EQ(OtherCategoriesOf(*catalogue, {FolderKind::kAlbum, 7, 1}), std::vector<std::string>{"Pop"});
}

// The category carried by the folder or list entry decides the tracks: Rock's key gives Rock's two
// files and Pop's gives its one. The CLI prints one path per line ending in CRLF, refuses a key
// without a category, and the rescan under Pop fails because its only file is missing.
TEST_F(ArtistlessAlbumTest, PlaysItsCategorysTracksOnlyFromTheTreeTheListAndTheCommandLine) {
  player::PlaySource node;
  node.node = FolderRef{FolderKind::kAlbum, 7, 1};
  const std::vector<std::string> rock = {"/rock/r1.mp3", "/rock/r2.mp3"};
  EXPECT_EQ(Played(node), rock);

  // The entry of Rock's list, as the list and the playlist window hand it on.
  player::PlaySource list;
  list.from = player::PlaySource::From::kTrackList;
  list.entries = {{catalogue::Table::kAlbum, 7, true, 1}};
  EXPECT_EQ(Played(list), rock);
  list.entries = {{catalogue::Table::kAlbum, 7, true, 2}};
  EXPECT_EQ(Played(list), std::vector<std::string>{"/pop/p1.mp3"});

  std::string printed;
  EXPECT_EQ(Cli({"playlist", path, "AL 7/C 1"}, &printed), 0);
  EXPECT_EQ(printed, "/rock/r1.mp3\r\n/rock/r2.mp3\r\n");
  EXPECT_EQ(Cli({"playlist", path, "AL 7"}), 1) << "no folder: the key must name the category";
  EXPECT_EQ(Cli({"rescan", path, "AL 7/C 2"}, &printed), 1) << "its one file is missing";
  EXPECT_EQ(printed, "Rescanned 1 tracks: 0 updated, 0 unchanged, 1 not rescanned\n");
}

// Deleting under Rock removes only Rock's tracks and keeps album row 7 because Pop's track still
// refers to it; deleting under Pop then removes the last track and the row with it.
TEST_F(ArtistlessAlbumTest, DeletingItUnderOneCategoryLeavesTheOthersTracksAndTheRowTheyNeed) {
  ASSERT_TRUE(DeleteFolder(*catalogue, {FolderKind::kAlbum, 7, 1}).ok());
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(TrackID) FROM (SELECT TrackID FROM Track ORDER BY 1)"), "3,4");
  EXPECT_EQ(test::QueryText(path, "SELECT AlbumTitle FROM Album WHERE AlbumID = 7"), "Live") << "Pop still files in it";
  std::vector<std::string> rock;
  ForEachFolderEntry(*catalogue, 1, -1, -1, [&rock](const ListEntry& e) { rock.push_back(e.text); });
  EXPECT_EQ(rock, std::vector<std::string>{"Band"});

  ASSERT_TRUE(DeleteFolder(*catalogue, {FolderKind::kAlbum, 7, 2}).ok());
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(TrackID) FROM (SELECT TrackID FROM Track ORDER BY 1)"), "4");
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Album WHERE AlbumID = 7"), "0") << "no track left in it";
}

}  // namespace
}  // namespace trackwise::browser
