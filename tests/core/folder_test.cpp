/*
 * Tests the browser helpers: the folder tree walk over a catalogue built from raw SQL rows, the
 * status bar text and its click cycle, reading and writing play times, and the splitter and pane
 * layout arithmetic. Each test builds its input directly and compares exact strings or numbers, so
 * any change to ordering, spacing or limits in those helpers fails here.
 */
#include <gtest/gtest.h>

#include "browser/frame_layout.h"
#include "browser/status_text.h"
#include "catalogue/folder_contents.h"
#include "catalogue/folder_source.h"
#include "common/play_time.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {

using catalogue::FolderEntry;
using catalogue::WalkFolderTree;
namespace {

// Rows are inserted out of display order and include an artist whose category does not exist and
// albums whose artist does not exist, so the walk's sorting and its dropping of orphans are both
// visible in the result.
TEST(FolderTree, WalksInDisplayOrderAndLeavesOrphansOut) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues');"
                "INSERT INTO Artist VALUES (5, 'Band', 2), (6, 'alpha', 2), (7, 'Lost', 99), (40000, 'Big', 1);"
                "INSERT INTO Album VALUES (3, 5, 'Live'), (4, 7, 'Lost album'), (20000, 40000, 'Wide'),"
                " (8, 123, 'No artist');");
  auto opened = catalogue::Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  std::vector<std::string> lines;
  WalkFolderTree(**opened, [&](const FolderEntry& entry, int depth) {
    // Each line is indented two spaces per depth, then the folder key, the name and the parent
    // identifier in angle brackets; categories show a parent of 0.
    lines.push_back(std::string(2 * depth, ' ') + catalogue::FolderKey(entry.ref) + " " + entry.name + " <" +
                    entry.parentId.ToText() + ">");
  });
  // Blues comes before Rock and alpha before Band, so the order ignores letter case; artist 7
  // (category 99) with its album 4, and album 8 (artist 123), appear nowhere; 40000 and 20000,
  // both above 32767, come through whole.
  EXPECT_EQ(lines, (std::vector<std::string>{"C 2 Blues <0>", "  A 6 alpha <2>", "  A 5 Band <2>",
                                             "    AL 3 Live <5>", "C 1 Rock <0>", "  A 40000 Big <1>",
                                             "    AL 20000 Wide <40000>"}));
}

TEST(StatusText, CountsWithTheSignBlankAndThePlayTimeWhenAsked) {
  struct Case {
    int infoDisplay;
    std::optional<std::string> text;
  } cases[] = {
      {1, "Tracks:  12 - Folders:  3"},
      {2, "Tracks:  12"},
      {3, "Folders:  3"},
      {11, "Tracks:  12 - Folders:  3 - Playtime: 62:05"},
      {12, "Tracks:  12 - Playtime: 62:05"},
      {13, "Folders:  3 - Playtime: 62:05"},
      {0, std::nullopt},
      {4, std::nullopt},
      {14, std::nullopt},
  };
  // With 12 tracks, 3 folders and 3725 seconds, the play time reads 62:05 (62 minutes, 5 seconds);
  // modes 1 to 3 pick the counts, 11 to 13 add the play time, and any other mode gives no text.
  for (const Case& c : cases) EXPECT_EQ(MainStatusText(c.infoDisplay, 12, 3, 3725), c.text) << c.infoDisplay;
  // A click on the text panel: 1, 2, 3, 1 and 11, 12, 13, 11.
  const std::pair<int, int> clicks[] = {{1, 2}, {2, 3}, {3, 1}, {11, 12}, {13, 11}, {0, 1}, {7, 1}};
  // Modes outside both cycles, such as 0 and 7, restart at 1.
  for (const auto& [from, to] : clicks) EXPECT_EQ(NextInfoDisplay(from), to) << from;
}

TEST(PlayTime, ReadsWhatIsStoredAndNothingElse) {
  // 4 minutes and 10 seconds make 250 seconds.
  EXPECT_EQ(ParsePlayTime("04:10"), 250);
  // Minutes may pass 59: 125 * 60 + 4 = 7504.
  EXPECT_EQ(ParsePlayTime("125:04"), 7504);
  // Seconds must be two digits below 60 and minutes must be two or more digits, so single digits,
  // a missing part, letters and a sign are all refused.
  for (const char* text : {"0", "", "4:1", "04:60", "ab:cd", ":10", "-1:10"}) EXPECT_FALSE(ParsePlayTime(text)) << text;
  // Formatting gives back the same text that was parsed, keeping minutes above 59 rather than
  // adding hours.
  EXPECT_EQ(FormatPlayTime(7504), "125:04");
}

TEST(PaneLayout, TheSplitterKeepsItsLimits) {
  // Dragged to 300 twips from the left edge, the bar stops at 500 ...
  EXPECT_EQ(SplitterDragPosition(2410, 300 - 2410, 6500), 500);
  // A drag far past the right edge is held at 6000.
  EXPECT_EQ(SplitterDragPosition(2410, 9000, 6500), 6000);
  // ... and released there, the panes are laid out at 1500.
  const PaneLayout left = SizeControls(500, 6500, 4000, 300);
  EXPECT_EQ(left.splitter, 1500);
  EXPECT_EQ(left.tree.width, 1500);
  // The list starts 40 twips right of the splitter.
  EXPECT_EQ(left.list.left, 1540);
  // The list's width leaves 140 twips beside the splitter out of the 6500 total.
  EXPECT_EQ(left.list.width, 6500 - (1500 + 140));
  EXPECT_EQ(left.list.height, left.tree.height + 10) << "the list is 10 twips taller";
  // At the other end, 6000 is laid out at 5000, leaving 1500 for the list side.
  EXPECT_EQ(SizeControls(6000, 6500, 4000, 300).splitter, 5000);
}

}  // namespace
}  // namespace trackwise::browser
