// Browsing a real catalogue file: the folder tree, the track list, their
// shared view state, renaming in place, keys and drags.
#include "browser/browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "platform/scripted_dialogs.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {

using catalogue::FolderKind;
using catalogue::FolderRef;
namespace {

using catalogue::Criterion;

// Categories Blues and Rock; Blues has the artists alpha and Band (albums
// Early and Live) and a track of its own; Rock has the artist 40000 with the
// album 20000. Artist 7 belongs to no category, album 4 to artist 7.
constexpr const char* kFixture = R"sql(
  INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues');
  INSERT INTO Artist VALUES (5, 'Band', 2), (6, 'alpha', 2), (7, 'Lost', 99), (40000, 'Big', 1);
  INSERT INTO Album VALUES (3, 5, 'Live'), (4, 7, 'Ghost'), (8, 5, 'Early'), (20000, 40000, 'Wide');
  INSERT INTO Track VALUES
    (1, 2, -1, -1, 'Blues Intro', '/m/Blues/', 'intro.mp3', 0, 128, '01:00'),
    (2, 2, 5, 3, 'Song B', '/m/Blues/Band/Live/', 'b.mp3', 5, 128, '04:10'),
    (3, 2, 5, 3, 'song a', '/m/Blues/Band/Live/', 'a.mp3', 0, 320, '125:04'),
    (4, 2, 5, -1, 'Loose', '/m/Blues/Band/', 'loose.mp3', 0, 0, '0'),
    (5, 1, 40000, 20000, 'Wide track', '/m/Rock/Big/Wide/', 'w.mp3', 1, 192, '03:00'),
    (6, 2, 5, 8, 'Early one', '/m/Blues/Band/Early/', 'e.mp3', 0, NULL, '00:00');
)sql";

// Counts delete, insert and status calls and records played paths; its dialogs follow a script, so
// the messages shown can be checked.
class FakeHost : public BrowserHost {
 public:
  catalogue::Catalogue* CurrentCatalogue() override { return catalogue.get(); }
  platform::Dialogs& dialogs() override { return scripted; }
  void PlayMP3File(const std::string& path) override { played.push_back(path); }
  void mnuEditDelete_Click() override { ++deletes; }
  void mnuEditInsert_Click() override { ++inserts; }
  void UpdateMainStatus() override { ++statusUpdates; }

  std::unique_ptr<catalogue::Catalogue> catalogue;
  platform::ScriptedDialogs scripted;
  std::vector<std::string> played;
  int deletes = 0, inserts = 0, statusUpdates = 0;
};

class BrowserTest : public ::testing::Test {
 protected:
  // The file is built and filled before Open, so each test starts from the fixture rows.
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, kFixture);
    auto opened = catalogue::Catalogue::Open(path);
    ASSERT_TRUE(opened.ok());
    host.catalogue = std::move(opened.value());
    // The tree asks the host for the catalogue on each use, so it follows whatever catalogue the
    // host holds. Tree and list are children of window, which deletes them.
    tree = new FolderTree([this] { return host.CurrentCatalogue(); }, &window);
    list = new TrackListView(&window);
    browser = std::make_unique<Browser>(tree, list, host);
  }

  std::vector<std::string> ListTexts() const {
    std::vector<std::string> texts;
    for (int row = 0; row < list->EntryCount(); ++row) texts.push_back(list->EntryAt(row).text);
    return texts;
  }
  // Returns -1 when no entry has that text, which tests use to prove a row is gone.
  int RowOf(const std::string& text) const {
    for (int row = 0; row < list->EntryCount(); ++row) {
      if (list->EntryAt(row).text == text) return row;
    }
    return -1;
  }
  std::vector<std::string> Children(QTreeWidgetItem* node) const {
    std::vector<std::string> names;
    for (int i = 0; i < node->childCount(); ++i) names.push_back(node->child(i)->text(0).toStdString());
    return names;
  }

  // Order matters: dir must exist before path is built from it, and browser, declared last, is
  // destroyed before window deletes the tree and list it points to.
  test::TempDir dir;
  std::string path = dir.File("c.mdb");
  FakeHost host;
  QWidget window;
  FolderTree* tree = nullptr;
  TrackListView* list = nullptr;
  std::unique_ptr<Browser> browser;
};

using Strings = std::vector<std::string>;

TEST_F(BrowserTest, RefreshShowsTheFirstCategoryWithItsArtistsThenItsOwnTracks) {
  browser->mnuViewRefresh_Click();
  // Blues comes first although its id is 2, because the tree is in name order.
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Blues");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Rock");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  EXPECT_EQ(browser->ShownFolder, (FolderRef{FolderKind::kCategory, 2}));
  // Artists sort without regard to case, alpha before Band, and the category's own track follows
  // them. Artist 7, whose category 99 doesn't exist, is absent.
  EXPECT_EQ(ListTexts(), (Strings{"alpha", "Band", "Blues Intro"}));
  EXPECT_EQ(browser->FoldersShown, 2);
  EXPECT_EQ(browser->TracksShown, 1);
  EXPECT_GE(host.statusUpdates, 1);
  EXPECT_EQ(list->EntryAt(0).kind, catalogue::Table::kArtist);
  // Tags differ by table: artist 6 gives 10006, while track 1 gives 1.
  EXPECT_EQ(list->EntryAt(0).Tag(), 10006);
  EXPECT_EQ(list->EntryAt(2).Tag(), 1);
}

TEST_F(BrowserTest, AnAlbumWithoutAnArtistHangsUnderItsCategoryAndShowsItsTracks) {
  test::ExecSql(path, "INSERT INTO Album VALUES (30, -1, 'Found Album');"
                      "INSERT INTO Track VALUES (7, 2, -1, 30, 'Found track', '/m/Blues/Found/', 'f.mp3', 0, 128, '01:00');");
  // The sorted snapshots were read at Open; without requerying them the new album and track would
  // not be seen.
  host.catalogue->rsAlbumSorted().Requery();
  host.catalogue->rsTrackSorted().Requery();
  browser->mnuViewRefresh_Click();
  // The album with artist -1 sorts among Blues' artists, ahead of the category's own track.
  EXPECT_EQ(ListTexts(), (Strings{"alpha", "Band", "Found Album", "Blues Intro"}));
  QTreeWidgetItem* blues = tree->topLevelItem(0);
  blues->setExpanded(true);
  EXPECT_EQ(Children(blues), (Strings{"alpha", "Band", "Found Album"}));
  QTreeWidgetItem* album = tree->FindNode("AL 30");
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->parent(), blues);
  browser->tvTreeView_NodeClick(album);
  EXPECT_EQ(ListTexts(), Strings{"Found track"});
  // Opening it from the list reaches the same node.
  browser->tvTreeView_NodeClick(blues);
  // Back at Blues, double-clicking the album entry must select the same node that clicking it in
  // the tree did.
  list->SelectRow(RowOf("Found Album"));
  browser->lvListView_DblClick();
  EXPECT_EQ(tree->currentItem(), album);
  EXPECT_EQ(ListTexts(), Strings{"Found track"});
}

TEST_F(BrowserTest, RenamingWhatAnotherProgramDeletedSaysSoAndReadsTheViewAgain) {
  browser->mnuViewRefresh_Click();
  QTreeWidgetItem* rock = tree->FindNode("C 1");
  ASSERT_NE(rock, nullptr);
  // Category 1 and track 1 are deleted behind the open catalogue while the tree and list still
  // show them.
  test::ExecSql(path, "DELETE FROM Category WHERE CategoryID = 1; DELETE FROM Track WHERE TrackID = 1;");
  EXPECT_FALSE(browser->tvTreeView_AfterLabelEdit(rock, "Hard Rock"));
  ASSERT_EQ(host.scripted.shown().size(), 1u);
  EXPECT_EQ(host.scripted.shown()[0].text, "This folder no longer exists in the catalogue; the view is read again.");
  QCoreApplication::processEvents();
  host.catalogue->rsCategorySorted().Requery();
  EXPECT_EQ(tree->FindNode("C 1"), nullptr) << "the tree was read again";

  // Blues is shown; its own track 1 is gone from the catalogue.
  EXPECT_FALSE(browser->lvListView_AfterLabelEdit(RowOf("Blues Intro"), "Intro"));
  ASSERT_EQ(host.scripted.shown().size(), 2u);
  EXPECT_EQ(host.scripted.shown()[1].text, "This track no longer exists in the catalogue; the view is read again.");
  host.catalogue->rsTrackSorted().Requery();
  QCoreApplication::processEvents();
  // After the list is read again, the deleted track has no row.
  EXPECT_EQ(RowOf("Blues Intro"), -1);
}

TEST_F(BrowserTest, ACatalogueThatFailsToReadIsReportedOnce) {
  browser->mnuViewRefresh_Click();
  EXPECT_TRUE(host.scripted.shown().empty());
  // Another program breaks the file under the open catalogue.
  test::ExecSql(path, "DROP TABLE Track;");
  // Both folder reads fail on the dropped table, and so does the refresh; the single message shows
  // that repeats are not reported.
  browser->ShowFolder(2, 5, 3);
  browser->ShowFolder(2, -1, -1);
  browser->mnuViewRefresh_Click();
  ASSERT_EQ(host.scripted.shown().size(), 1u);
  // A prefix check: the message starts with the path and the word damaged, and the error detail
  // follows.
  EXPECT_EQ(host.scripted.shown()[0].text.rfind("The catalogue " + path + " is damaged:\n", 0), 0u)
      << host.scripted.shown()[0].text;
  EXPECT_EQ(host.scripted.shown()[0].icon, platform::MsgIcon::kExclamation);
}

TEST_F(BrowserTest, AnEmptyCatalogueGivesAnEmptyTreeAndClearsTheList) {
  test::ExecSql(path, "DELETE FROM Track; DELETE FROM Album; DELETE FROM Artist; DELETE FROM Category;");
  // A stale entry and a nonzero count are planted so the refresh is seen to clear them.
  list->AppendEntry({catalogue::Table::kTrack, 9, "stale", {}});
  browser->TracksShown = 1;
  // Requeried so the category snapshot sees the deletions.
  host.catalogue->rsCategorySorted().Requery();
  const int updates = host.statusUpdates;
  browser->mnuViewRefresh_Click();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(list->EntryCount(), 0);
  EXPECT_EQ(browser->TracksShown, 0);
  EXPECT_GT(host.statusUpdates, updates) << "the status bar shows the counts cleared";
}

TEST_F(BrowserTest, TheTreeShowsFoldersInNameOrderAndLeavesOrphansOut) {
  browser->mnuViewRefresh_Click();
  QTreeWidgetItem* blues = tree->topLevelItem(0);
  blues->setExpanded(true);
  EXPECT_EQ(Children(blues), (Strings{"alpha", "Band"}));
  QTreeWidgetItem* band = tree->FindNode("A 5");
  ASSERT_NE(band, nullptr);
  band->setExpanded(true);
  EXPECT_EQ(Children(band), (Strings{"Early", "Live"}));
  // Artist 7 hangs under a category that doesn't exist and album 4 under that artist, so neither
  // gets a node.
  EXPECT_EQ(tree->FindNode("A 7"), nullptr);
  EXPECT_EQ(tree->FindNode("AL 4"), nullptr);
  // Found although Rock was never expanded here; the key carries the full id 20000.
  EXPECT_EQ(tree->FindNode("AL 20000")->text(0), "Wide");
  EXPECT_EQ(FolderTree::KeyOf(tree->FindNode("AL 20000")), "AL 20000");
  // An artist without albums shows no expander.
  EXPECT_NE(tree->FindNode("A 6")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(BrowserTest, FoldersListTheirOwnEntriesOnly) {
  browser->mnuViewRefresh_Click();
  browser->tvTreeView_NodeClick(tree->FindNode("A 5"));
  // An artist lists its albums, then its own track with album -1, Loose.
  EXPECT_EQ(ListTexts(), (Strings{"Early", "Live", "Loose"}));
  EXPECT_EQ(browser->ShownFolder, (FolderRef{FolderKind::kArtist, 5}));
  browser->tvTreeView_NodeClick(tree->FindNode("AL 3"));
  EXPECT_EQ(ListTexts(), (Strings{"Song B", "song a"})) << "the track with a number first; Loose is the artist's";
  // An album has no folder entries, only its two tracks.
  EXPECT_EQ(browser->FoldersShown, 0);
  EXPECT_EQ(browser->TracksShown, 2);

  const catalogue::ListEntry songB = list->EntryAt(RowOf("Song B"));
  // Cells hold the directory and the file, then the track number and bitrate, each with a leading
  // space and the bitrate with its unit, then the length as stored.
  EXPECT_EQ(songB.cells, (std::array<std::string, 5>{"/m/Blues/Band/Live/", "b.mp3", " 5", " 128kBit/s", "04:10"}));
  // A length over 99 minutes is kept as written, 125:04.
  EXPECT_EQ(list->EntryAt(RowOf("song a")).cells[4], "125:04");
  browser->tvTreeView_NodeClick(tree->FindNode("AL 8"));
  // Album 8 holds only track 6, whose bitrate is NULL.
  EXPECT_EQ(list->EntryAt(0).cells[3], "") << "a track without bitrate shows an empty cell";
}

TEST_F(BrowserTest, ClickingTheShownFolderDoesNotRefillTheList) {
  browser->mnuViewRefresh_Click();
  // Emptying the list by hand makes any refill visible.
  list->Clear();
  browser->tvTreeView_NodeClick(tree->topLevelItem(0));
  EXPECT_EQ(list->EntryCount(), 0) << "the list already shows this folder";
  browser->tvTreeView_NodeClick(tree->topLevelItem(1));
  // Rock lists its one artist.
  EXPECT_EQ(ListTexts(), Strings{"Big"});
}

TEST_F(BrowserTest, OpeningAFolderEntryMovesTheTreeSelectionThere) {
  browser->mnuViewRefresh_Click();
  list->SelectRow(RowOf("Band"));
  browser->lvListView_DblClick();
  // Opening a folder entry selects its tree node as well as filling the list.
  EXPECT_EQ(FolderTree::KeyOf(tree->currentItem()), "A 5");
  EXPECT_EQ(browser->ShownFolder, (FolderRef{FolderKind::kArtist, 5}));
  EXPECT_EQ(ListTexts(), (Strings{"Early", "Live", "Loose"}));

  // The category it came from shows again when clicked.
  browser->tvTreeView_NodeClick(tree->topLevelItem(0));
  EXPECT_EQ(ListTexts(), (Strings{"alpha", "Band", "Blues Intro"}));

  // Identifiers beyond the classic tags: artist 40000, album 20000.
  browser->tvTreeView_NodeClick(tree->topLevelItem(1));
  list->SelectRow(0);
  // Return on a folder entry opens it just as a double-click does.
  browser->lvListView_KeyDown(Qt::Key_Return);
  EXPECT_EQ(browser->ShownFolder, (FolderRef{FolderKind::kArtist, 40000}));
  EXPECT_EQ(ListTexts(), Strings{"Wide"});
  list->SelectRow(0);
  browser->lvListView_DblClick();
  EXPECT_EQ(browser->ShownFolder, (FolderRef{FolderKind::kAlbum, 20000}));
  EXPECT_EQ(ListTexts(), Strings{"Wide track"});
  // Opening folders never plays anything.
  EXPECT_TRUE(host.played.empty());
}

TEST_F(BrowserTest, EnterOnATrackPlaysExactlyThatFile) {
  browser->mnuViewRefresh_Click();
  browser->tvTreeView_NodeClick(tree->FindNode("AL 3"));
  // The selection is cleared directly, so no row is selected.
  list->details()->selectionModel()->clear();
  browser->lvListView_KeyDown(Qt::Key_Return);
  EXPECT_TRUE(host.played.empty()) << "nothing selected, nothing played";
  list->SelectRow(RowOf("Song B"));
  browser->lvListView_KeyDown(Qt::Key_Return);
  // The played path is the directory followed by the file name: /m/Blues/Band/Live/ plus b.mp3.
  EXPECT_EQ(host.played, Strings{"/m/Blues/Band/Live/b.mp3"});
}

TEST_F(BrowserTest, RenamingAFolderChangesExactlyItsRow) {
  browser->mnuViewRefresh_Click();
  QTreeWidgetItem* live = tree->FindNode("AL 3");
  EXPECT_TRUE(browser->tvTreeView_AfterLabelEdit(live, "Live at Home"));
  // Album 3 has the new title and album 8 of the same artist keeps its own, so only one row
  // changed.
  auto& albums = host.catalogue->rsAlbum();
  ASSERT_TRUE(albums.FindFirst(Criterion("AlbumID", 3)));
  EXPECT_EQ(albums.Field("AlbumTitle").ToText(), "Live at Home");
  ASSERT_TRUE(albums.FindFirst(Criterion("AlbumID", 8)));
  EXPECT_EQ(albums.Field("AlbumTitle").ToText(), "Early");
  // The snapshot was re-queried: the artist now lists the new title.
  browser->tvTreeView_NodeClick(tree->FindNode("A 5"));
  // In name order the new title still falls between Early and Loose.
  EXPECT_EQ(ListTexts(), (Strings{"Early", "Live at Home", "Loose"}));
  EXPECT_TRUE(host.scripted.shown().empty());
}

TEST_F(BrowserTest, AnEmptyOrTooLongNameIsRefusedAndTheOldNameStays) {
  browser->mnuViewRefresh_Click();
  QTreeWidgetItem* live = tree->FindNode("AL 3");
  QTreeWidgetItem* blues = tree->topLevelItem(0);
  const struct {
    QTreeWidgetItem* node;
    std::string name;
  } refused[] = {{live, ""}, {live, std::string(101, 'x')}, {blues, std::string(256, 'y')}};
  for (const auto& c : refused) {
    host.scripted.Clear();
    EXPECT_FALSE(browser->tvTreeView_AfterLabelEdit(c.node, c.name));
    ASSERT_EQ(host.scripted.shown().size(), 1u);
    EXPECT_NE(host.scripted.shown()[0].text.find("old name stays"), std::string::npos);
  }
  // 100 characters are accepted, so that is the longest album title allowed.
  EXPECT_TRUE(browser->tvTreeView_AfterLabelEdit(live, std::string(100, 'x')));

  // Through the real editor: the refused text never reaches the label.
  tree->setCurrentItem(blues);
  // Edits through the tree's own line editor, which commits on Return.
  tree->editItem(blues, 0);
  auto* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QCoreApplication::processEvents();  // the editor commits and closes from the event loop
  // Deletes the closed editor now, so the next findChild can only find the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The loop's last Clear left one refusal and the accepted rename showed nothing, so the editor's
  // refusal makes two.
  EXPECT_EQ(host.scripted.shown().size(), 2u) << "the refusal was said";
  EXPECT_EQ(blues->text(0), "Blues");
  tree->editItem(blues, 0);
  editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Blues & Soul");
  QApplication::sendEvent(editor, &enter);
  QCoreApplication::processEvents();
  EXPECT_EQ(blues->text(0), "Blues & Soul");
  ASSERT_TRUE(host.catalogue->rsCategory().FindFirst(Criterion("CategoryID", 2)));
  EXPECT_EQ(host.catalogue->rsCategory().Field("CategoryName").ToText(), "Blues & Soul");
}

TEST_F(BrowserTest, RenamingATrackChangesOnlyItsTitleAndFolderEntriesStayAsTheyAre) {
  browser->mnuViewRefresh_Click();
  // A folder entry in the list can't be renamed: the call fails, the artist keeps its name and its
  // cell isn't editable.
  EXPECT_FALSE(browser->lvListView_AfterLabelEdit(RowOf("Band"), "Renamed band"));
  EXPECT_TRUE(host.catalogue->rsArtist().FindFirst(Criterion("ArtistName", "Band")));
  EXPECT_FALSE(list->model()->item(RowOf("Band"), 0)->isEditable());

  EXPECT_TRUE(browser->lvListView_AfterLabelEdit(RowOf("Blues Intro"), "Opening"));
  auto& tracks = host.catalogue->rsTrack();
  ASSERT_TRUE(tracks.FindFirst(Criterion("TrackID", 1)));
  EXPECT_EQ(tracks.Field("TrackTitle").ToText(), "Opening");
  ASSERT_TRUE(tracks.FindFirst(Criterion("TrackID", 2)));
  EXPECT_EQ(tracks.Field("TrackTitle").ToText(), "Song B");
  // The sorted snapshot holds the new title too, found here with a lowercase criterion.
  EXPECT_TRUE(host.catalogue->rsTrackSorted().FindFirst(Criterion("TrackTitle", "opening")));

  EXPECT_FALSE(browser->lvListView_AfterLabelEdit(RowOf("Blues Intro"), std::string(256, 'z')));
  // One message in all: the refused folder rename said nothing, and only the 256-character title
  // was reported.
  EXPECT_EQ(host.scripted.shown().size(), 1u);
}

TEST_F(BrowserTest, KeysAndClicksReachTheirCommands) {
  browser->mnuViewRefresh_Click();
  auto press = [](QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  // Delete and Insert on either pane reach the host and A reaches neither, so each count is 2.
  press(tree, Qt::Key_Delete);
  press(tree, Qt::Key_Insert);
  press(tree, Qt::Key_A);
  press(list->details(), Qt::Key_Delete);
  press(list->details(), Qt::Key_Insert);
  EXPECT_EQ(host.deletes, 2);
  EXPECT_EQ(host.inserts, 2);

  auto click = [](QAbstractItemView* view) {
    // A press near the top-left of each viewport records which pane was clicked last.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  };
  click(list->details());
  EXPECT_EQ(browser->lastClicked(), Browser::Pane::kList);
  click(tree);
  EXPECT_EQ(browser->lastClicked(), Browser::Pane::kTree);
}

TEST_F(BrowserTest, DragsCarryTheSelectedNodeOrEntries) {
  browser->mnuViewRefresh_Click();
  std::unique_ptr<QMimeData> node(tree->model()->mimeData({tree->indexFromItem(tree->FindNode("AL 20000"))}));
  // Each key is followed by a newline, the last one included.
  EXPECT_EQ(node->data(kEntriesMimeType), "AL 20000\n");

  list->SelectRow(RowOf("alpha"));
  // Passing false keeps the earlier selection, since both keys appear in the drag in row order.
  list->SelectRow(RowOf("Blues Intro"), false);
  std::unique_ptr<QMimeData> entries(list->model()->mimeData(list->details()->selectionModel()->selectedRows(0)));
  EXPECT_EQ(entries->data(kEntriesMimeType), "A 6\nT 1\n");
}

TEST_F(BrowserTest, InsertTreeItemAddsANodeUnderItsParentAtOnce) {
  browser->mnuViewRefresh_Click();
  // Category 3 is appended after Blues and Rock rather than sorted in.
  browser->InsertTreeItem(FolderKind::kCategory, 3, 0, "Jazz");
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Jazz") << "appended, not sorted";
  browser->InsertTreeItem(FolderKind::kArtist, 9, 3, "Trio");
  EXPECT_EQ(FolderTree::KeyOf(tree->FindNode("A 9")->parent()), "C 3");
  // Under a category whose artists were not read yet: they come first.
  browser->InsertTreeItem(FolderKind::kAlbum, 30, 40000, "New album");
  // Artist 40000 had no albums read yet, so its existing Wide is read first and the new album
  // follows it.
  EXPECT_EQ(Children(tree->FindNode("A 40000")), (Strings{"Wide", "New album"}));
  browser->InsertTreeItem(FolderKind::kArtist, 10, 77, "No such category");
  // Category 77 has no node, so nothing is added.
  EXPECT_EQ(tree->FindNode("A 10"), nullptr);
  browser->InsertTreeItem(FolderKind::kArtist, 5, 1, "Duplicate key");
  // A key already in the tree leaves the existing node and its name unchanged.
  EXPECT_EQ(tree->FindNode("A 5")->text(0), "Band");
}

}  // namespace
}  // namespace trackwise::browser
