// The Edit commands and the catalogue file commands of the main window, on a
// real catalogue file: delete by focus, rename routing, the Insert dialog,
// and Open, Save As and Compact from the menu and the toolbar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include "app/frm_main.h"
#include "browser/edit_commands.h"
#include "browser/folder_tree.h"
#include "browser/frm_insert.h"
#include "browser/track_list_view.h"
#include "options/frm_options.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {
namespace {

using Strings = std::vector<std::string>;
using platform::MsgAnswer;

// Whether a label edit is open in the view.
bool Editing(const QAbstractItemView* view) {
  // The label editor is looked up among all descendants of the view, and only a visible one
  // counts, so an editor that is merely present does not count as an edit in progress.
  for (const QLineEdit* editor : view->findChildren<QLineEdit*>()) {
    if (editor->isVisible()) return true;
  }
  return false;
}

// Each test gets a fresh temporary folder, a catalogue file filled from the play fixture, dialogs
// that record every message and return answers queued beforehand, an in-memory settings store, and
// a main window that is shown on that file.
class EditWindowTest : public ::testing::Test {
 protected:
  // The schema is created and the rows are written before Start, so the window opens a file that
  // already holds its data.
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kPlayFixture);
    Start(path);
  }
  // The main window, shown, on the catalogue `catalogue`.
  void Start(const std::string& catalogue) {
    // The database setting is written before the window is built from the store, which is how the
    // window finds this catalogue. The StartWindow test below relies on the same route.
    store.Write("General", "Database", catalogue);
    window = std::make_unique<app::frmMain>(dialogs, store);
    // The end-program action is replaced with a lambda that does nothing.
    window->setEndProgram([] {});
    // Form_Load comes before Form_Activate here and in the StartWindow test.
    window->Form_Load();
    window->Form_Activate();
    window->show();
  }
  // Folder entries and tracks both appear, in row order. For example, Blues yields "alpha",
  // "Band", "Zed" before its tracks.
  Strings ListTexts() const {
    Strings texts;
    for (int row = 0; row < window->lvListView->EntryCount(); ++row) {
      texts.push_back(window->lvListView->EntryAt(row).text);
    }
    return texts;
  }
  // The first row whose text matches is returned, or -1 if there is none. Tests use -1 to check
  // that an entry has gone.
  int RowOf(const std::string& text) const {
    for (int row = 0; row < window->lvListView->EntryCount(); ++row) {
      if (window->lvListView->EntryAt(row).text == text) return row;
    }
    return -1;
  }
  void FocusList() { window->lvListView->view()->setFocus(); }
  // The table name is wrapped in std::string so the text is compared, not the pointer. Any name
  // other than Track, Album or Artist falls through to the category recordset, so "Category" works
  // as well.
  std::int64_t Rows(const char* table) {
    catalogue::Recordset& rs = table == std::string("Track")    ? window->current().CatalogueDb->rsTrack()
                               : table == std::string("Album")  ? window->current().CatalogueDb->rsAlbum()
                               : table == std::string("Artist") ? window->current().CatalogueDb->rsArtist()
                                                                : window->current().CatalogueDb->rsCategory();
    return rs.RecordCount();
  }

  // Members are built in declaration order. The temporary folder must exist before path is taken
  // from it.
  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  // The window is declared last, so it is destroyed first: before the store and dialogs it was
  // built with, and before the folder holding its file.
  std::unique_ptr<app::frmMain> window;
};

// Empty texts are the menu's separators.
TEST_F(EditWindowTest, TheEditMenuHoldsItsCommands) {
  Strings items;
  for (QAction* action : window->mnuEdit->actions()) items.push_back(action->text().toStdString());
  EXPECT_EQ(items, (Strings{"&Undo", "Re&do", "", "&Delete item", "&Insert item", "&Rename item", "&Update from files",
                            "", "&Find...", "", "&Options...", "&Customize toolbar"}));
}

// The node keyed "A 5" is the artist with ArtistID 5, as the rename check below shows. Deleting it
// takes 4 of the 8 tracks, and undo brings back all 8 together with the album node "AL 3" under
// it.
TEST_F(EditWindowTest, UndoBringsBackADeletedFolderAndARename) {
  EXPECT_EQ(window->mnuEditUndo->shortcut(), QKeySequence("Ctrl+Z"));
  QTreeWidgetItem* band = window->tvTreeView->FindNode("A 5");
  ASSERT_NE(band, nullptr);
  window->tvTreeView->setCurrentItem(band);
  window->tvTreeView->setFocus();
  // The queued Yes answers the delete question that the tree asks.
  dialogs.AnswerMessage(MsgAnswer::kYes);
  window->mnuEditDelete->trigger();
  ASSERT_EQ(window->tvTreeView->FindNode("A 5"), nullptr);
  EXPECT_EQ(Rows("Track"), 4);

  window->mnuEditUndo->trigger();
  EXPECT_EQ(Rows("Track"), 8);
  QTreeWidgetItem* back = window->tvTreeView->FindNode("A 5");
  ASSERT_NE(back, nullptr) << "the folder is in the tree again";
  EXPECT_NE(window->tvTreeView->FindNode("AL 3"), nullptr);
  window->tvTreeView->setCurrentItem(back);
  EXPECT_EQ(ListTexts(), (Strings{"Early", "Live", "Loose"}));

  // Nothing more to undo: nothing happens.
  dialogs.Clear();
  // With the history empty, undo shows no message and leaves the row count unchanged.
  window->mnuEditUndo->trigger();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(Rows("Track"), 8);

  // The rename goes through the tree's after-edit handler. Undo is then checked in the file
  // itself, through QueryText, as well as in the node's text.
  EXPECT_TRUE(window->browser().tvTreeView_AfterLabelEdit(back, "The Band"));
  window->mnuEditUndo->trigger();
  EXPECT_EQ(test::QueryText(path, "SELECT ArtistName FROM Artist WHERE ArtistID = 5"), "Band");
  EXPECT_EQ(window->tvTreeView->FindNode("A 5")->text(0), "Band");
}

// Undo and Redo are enabled as the history stands, whenever it changes, so
// their keys work after the Edit menu was last opened with nothing to undo.
TEST_F(EditWindowTest, TheUndoKeysFollowTheHistoryThroughSeveralSteps) {
  EXPECT_EQ(window->mnuEditRedo->shortcuts(),
            (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
  // Emitting aboutToShow stands for opening the Edit menu while there is nothing to undo or redo.
  emit window->mnuEdit->aboutToShow();
  EXPECT_FALSE(window->mnuEditUndo->isEnabled());
  EXPECT_FALSE(window->mnuEditRedo->isEnabled());
  // Key shortcuts reach the window only when it is active, so the window is activated before the
  // Ctrl key clicks.
  QApplication::setActiveWindow(window.get());
  const Strings all = ListTexts();

  // Two deletes in the list, which ask nothing, by their key.
  for (const char* title : {"Blues Intro", "A Blues Outro"}) {
    // RowOf is called again on each pass, because the first delete shifts the rows that follow it.
    window->lvListView->SelectRow(RowOf(title));
    FocusList();
    QTest::keyClick(window->lvListView->view(), Qt::Key_Delete);
    ASSERT_EQ(RowOf(title), -1) << title;
  }
  EXPECT_TRUE(window->mnuEditUndo->isEnabled());
  EXPECT_FALSE(window->mnuEditRedo->isEnabled());

  // Undo takes the latest step first. "A Blues Outro" returns while "Blues Intro" stays deleted.
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(RowOf("A Blues Outro"), -1) << "the last delete first";
  EXPECT_EQ(RowOf("Blues Intro"), -1);
  EXPECT_TRUE(window->mnuEditRedo->isEnabled());
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ListTexts(), all);
  EXPECT_FALSE(window->mnuEditUndo->isEnabled());
  EXPECT_EQ(Rows("Track"), 8);

  // Ctrl+Y redoes the delete undone last, which is "Blues Intro". Ctrl+Shift+Z then redoes the
  // other one, leaving 8 - 2 = 6 tracks.
  QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(RowOf("Blues Intro"), -1);
  EXPECT_NE(RowOf("A Blues Outro"), -1);
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(RowOf("A Blues Outro"), -1);
  EXPECT_EQ(Rows("Track"), 6);
  EXPECT_FALSE(window->mnuEditRedo->isEnabled());

  // Another catalogue opened: its own, empty history.
  const std::string other = dir.File("Other.mdb");
  test::CreateCatalogue(other);
  // The queued file is what the open dialog returns. The newly opened catalogue starts with undo
  // disabled.
  dialogs.AnswerFile(other);
  window->mnuFileOpen->trigger();
  EXPECT_FALSE(window->mnuEditUndo->isEnabled());
}

TEST_F(EditWindowTest, DeletingFromTheTreeAsksThenTakesTheFolderWithEverythingBelowIt) {
  QTreeWidgetItem* band = window->tvTreeView->FindNode("A 5");
  ASSERT_NE(band, nullptr);
  window->tvTreeView->setCurrentItem(band);
  window->tvTreeView->setFocus();
  // No is queued first, so this delete only shows its question. The check of the recorded dialog
  // pins its title, text, buttons and icon.
  dialogs.AnswerMessage(MsgAnswer::kNo);
  window->mnuEditDelete->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].title, "Delete category?");
  EXPECT_EQ(dialogs.shown()[0].text, "This will delete everything linked to 'Band'\nare you sure you want to delete them?");
  EXPECT_EQ(dialogs.shown()[0].buttons, platform::MsgButtons::kYesNo);
  EXPECT_EQ(dialogs.shown()[0].icon, platform::MsgIcon::kNone);
  EXPECT_EQ(Rows("Track"), 8) << "No deletes nothing";
  EXPECT_NE(window->tvTreeView->FindNode("A 5"), nullptr);

  // Deleting "A 5" removes its album node "AL 3" with it. Tracks drop from 8 to 4 and albums to 1.
  window->tbToolBar_ButtonClick("Delete");  // Yes
  EXPECT_EQ(window->tvTreeView->FindNode("A 5"), nullptr);
  EXPECT_EQ(window->tvTreeView->FindNode("AL 3"), nullptr);
  EXPECT_EQ(Rows("Track"), 4);
  EXPECT_EQ(Rows("Album"), 1);
  // The list follows the node the tree selects now.
  ASSERT_NE(window->tvTreeView->currentItem(), nullptr);
  // The folder the list shows must be the reference of the node the tree selected after the
  // delete.
  EXPECT_EQ(window->browser().ShownFolder, FolderTree::RefOf(window->tvTreeView->currentItem()));
}

TEST_F(EditWindowTest, DeletingFromTheListTakesTheSelectedTracksOnlyWithoutAQuestion) {
  // Blues shows alpha, Band, Zed, then "A Blues Outro" and "Blues Intro".
  window->lvListView->SelectRow(RowOf("Band"));
  // Passing false adds the row to the selection instead of replacing it. Both tracks are deleted
  // (8 to 6) while the folder entry "Band" stays, which holds only if all three rows were
  // selected.
  window->lvListView->SelectRow(RowOf("A Blues Outro"), false);
  window->lvListView->SelectRow(RowOf("Blues Intro"), false);
  FocusList();
  const int tracksShown = window->browser().TracksShown;
  window->mnuEditDelete->trigger();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(ListTexts(), (Strings{"alpha", "Band", "Zed"}));
  EXPECT_EQ(Rows("Track"), 6);
  EXPECT_EQ(Rows("Artist"), 4) << "folder entries are left alone";
  EXPECT_EQ(window->browser().TracksShown, tracksShown) << "the counts keep their values";
  // The sorted track recordset no longer finds TrackID 1 after the delete.
  EXPECT_FALSE(window->current().CatalogueDb->rsTrackSorted().FindFirst({"TrackID", 1}));
}

TEST_F(EditWindowTest, DeleteAndRenameDoNothingWithoutAFocusedPane) {
  // The toolbar has the focus, so neither the tree nor the list is focused, and both commands must
  // do nothing.
  window->tbToolBar->setFocus();
  window->mnuEditDelete->trigger();
  window->mnuEditRename->trigger();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(Rows("Track"), 8);
  EXPECT_FALSE(Editing(window->tvTreeView));
}

TEST_F(EditWindowTest, RenameStartsTheLabelEditOfTheFocusedPane) {
  // A folder entry in the list gets no label edit. A track row does, on that row. With the tree
  // focused, the edit opens in the tree.
  window->lvListView->SelectRow(RowOf("Band"));
  FocusList();
  window->mnuEditRename->trigger();
  EXPECT_FALSE(Editing(window->lvListView->view())) << "folder entries are not renamed";

  window->lvListView->SelectRow(RowOf("Blues Intro"));
  window->mnuEditRename->trigger();
  EXPECT_TRUE(Editing(window->lvListView->view()));
  EXPECT_EQ(window->lvListView->view()->currentIndex().row(), RowOf("Blues Intro"));

  window->tvTreeView->setFocus();
  window->mnuEditRename->trigger();
  EXPECT_TRUE(Editing(window->tvTreeView));
}

// Answers the Insert dialog once it is shown.
void AnswerInsert(std::function<void(frmInsert&)> answer) {
  // The Insert command blocks in the dialog's own event loop. A zero-time single shot runs inside
  // that loop, when the dialog is the active modal widget. ASSERT_NE returns only from the lambda,
  // so a missing dialog fails the test without calling the answer.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<frmInsert*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// rdType[0] disables both combos. rdType[1] enables the category combo only, and rdType[2] enables
// the artist combo as well. The new artist gets the node "A 40001" under "C 2", the first
// category, and the Blues list shows it without a reload.
TEST_F(EditWindowTest, InsertAddsTheFolderWhereTheListsSayAndShowsItAtOnce) {
  AnswerInsert([](frmInsert& dialog) {
    EXPECT_EQ(dialog.windowTitle(), " Select new item");
    EXPECT_EQ(dialog.txtNew->text(), "New item");
    EXPECT_TRUE(dialog.rdType[0]->isChecked());
    EXPECT_FALSE(dialog.ComboCategory->isEnabled());
    EXPECT_FALSE(dialog.ComboArtist->isEnabled());
    ASSERT_EQ(dialog.ComboCategory->count(), 2);
    EXPECT_EQ(dialog.ComboCategory->itemText(0), "Blues");
    EXPECT_EQ(dialog.ComboArtist->itemText(0), "alpha") << "the first category's artists";
    dialog.rdType[1]->click();
    EXPECT_TRUE(dialog.ComboCategory->isEnabled());
    EXPECT_FALSE(dialog.ComboArtist->isEnabled());
    dialog.txtNew->setText("Trio");
    dialog.cmdOK->click();
  });
  window->mnuEditInsert->trigger();
  QTreeWidgetItem* trio = window->tvTreeView->FindNode("A 40001");
  ASSERT_NE(trio, nullptr);
  EXPECT_EQ(trio->text(0), "Trio");
  EXPECT_EQ(trio->parent(), window->tvTreeView->FindNode("C 2"));
  EXPECT_NE(RowOf("Trio"), -1) << "the list of Blues shows it at once";
  EXPECT_TRUE(dialogs.shown().empty());

  AnswerInsert([](frmInsert& dialog) {
    dialog.rdType[2]->click();
    EXPECT_TRUE(dialog.ComboArtist->isEnabled());
    // Choosing the second category reloads the artist combo with that category's only artist,
    // "Big". The new album node "AL 10" is placed under "A 40000".
    dialog.ComboCategory->setCurrentIndex(1);  // Rock
    ASSERT_EQ(dialog.ComboArtist->count(), 1);
    EXPECT_EQ(dialog.ComboArtist->itemText(0), "Big");
    dialog.txtNew->setText("Live at Home");
    dialog.cmdOK->click();
  });
  window->tbToolBar_ButtonClick("Insert");
  QTreeWidgetItem* album = window->tvTreeView->FindNode("AL 10");
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->parent(), window->tvTreeView->FindNode("A 40000"));
}

TEST_F(EditWindowTest, InsertRefusesAnEmptyNameAndKeepsTheDialogOpen) {
  bool stayedOpen = false;
  // The answer clears the name and presses OK, records whether the dialog is still open, then
  // cancels. The message, the category count of 2 and the 2 top-level nodes show that nothing was
  // added.
  AnswerInsert([&](frmInsert& dialog) {
    dialog.txtNew->clear();
    dialog.cmdOK->click();
    stayedOpen = dialog.isVisible();
    dialog.cmdCancel->click();
  });
  window->mnuEditInsert->trigger();
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "Please name the new item.");
  EXPECT_EQ(Rows("Category"), 2);
  EXPECT_EQ(window->tvTreeView->topLevelItemCount(), 2);
}

TEST_F(EditWindowTest, FileCommandsRunFromTheMenuAndTheToolbar) {
  EXPECT_TRUE(window->mnuFileOpen->isEnabled() && window->mnuFileSaveAs->isEnabled() &&
              window->mnuFileCompact->isEnabled());
  const std::string copy = dir.File("Copy.mdb");
  // After Save As, the title and the first most-recent-file entry name the copy, and the tree is
  // read again from it.
  dialogs.AnswerFile(copy);
  window->mnuFileSaveAs->trigger();
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Copy.mdb'");
  EXPECT_EQ(window->mnuFileMRU[0]->text().toStdString(), "&1 " + copy);
  EXPECT_EQ(window->tvTreeView->topLevelItemCount(), 2);

  // Opening the first file from the toolbar puts its name back in the title.
  dialogs.AnswerFile(path);
  window->tbToolBar_ButtonClick("Open");
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Music Collection.mdb'");

  dialogs.Clear();
  // Compact records two messages. The second is "Completed!", and the tree and the 8 tracks remain
  // afterwards.
  window->tbToolBar_ButtonClick("Compact");
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "Completed!");
  EXPECT_EQ(window->tvTreeView->topLevelItemCount(), 2);
  EXPECT_EQ(Rows("Track"), 8);
}

// An album without an artist shared by two categories, edited under one.
class SharedAlbumWindowTest : public EditWindowTest {
 protected:
  // Only the fixture differs from the base class. Start and the members are inherited.
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kSharedAlbumFixture);
    Start(path);
  }
};

TEST_F(SharedAlbumWindowTest, RenamingOrDeletingItUnderOneCategorySaysOrReachesWhatItShould) {
  // The same album row sits under two categories, so each of its nodes adds the category to its
  // key ("/C 1", "/C 2").
  QTreeWidgetItem* rockLive = window->tvTreeView->FindNode("AL 7/C 1");
  QTreeWidgetItem* popLive = window->tvTreeView->FindNode("AL 7/C 2");
  ASSERT_NE(rockLive, nullptr);
  ASSERT_NE(popLive, nullptr);

  // One row under two names in the tree: renamed in both, and said so.
  EXPECT_TRUE(window->browser().tvTreeView_AfterLabelEdit(rockLive, "Live!"));
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "The album 'Live!' is also filed under 'Pop', where it has the new name too.");
  EXPECT_EQ(popLive->text(0), "Live!");
  dialogs.Clear();

  window->tvTreeView->setCurrentItem(rockLive);
  window->tvTreeView->setFocus();
  dialogs.AnswerMessage(MsgAnswer::kYes);
  // Deleting under Rock removes only Rock's node and Rock's track. Ordering the titles in a
  // subquery gives group_concat a fixed order, so the result "p1,s1" can be compared exactly.
  window->mnuEditDelete->trigger();
  EXPECT_EQ(window->tvTreeView->FindNode("AL 7/C 1"), nullptr);
  ASSERT_EQ(window->tvTreeView->FindNode("AL 7/C 2"), popLive) << "Pop's part stays";
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(TrackTitle) FROM (SELECT TrackTitle FROM Track ORDER BY 1)"),
            "p1,s1");
  window->tvTreeView->setCurrentItem(popLive);
  EXPECT_EQ(ListTexts(), Strings{"p1"});
}

TEST_F(SharedAlbumWindowTest, TheInsertDialogOffersArtistsOnly) {
  AnswerInsert([](frmInsert& dialog) {
    // The artist combo for Rock lists only "Band", and the new album is stored with ArtistID 5.
    dialog.rdType[2]->click();
    dialog.ComboCategory->setCurrentIndex(1);  // Rock, after Pop
    ASSERT_EQ(dialog.ComboArtist->count(), 1) << "Rock's album without an artist is no artist";
    EXPECT_EQ(dialog.ComboArtist->itemText(0), "Band");
    dialog.txtNew->setText("Second");
    dialog.cmdOK->click();
  });
  window->mnuEditInsert->trigger();
  EXPECT_EQ(test::QueryText(path, "SELECT ArtistID FROM Album WHERE AlbumTitle = 'Second'"), "5");
}

// Tracks catalogued the default way, their files tagged: Update from files
// reads them again, from the Edit menu, and once when the extended reading
// is switched on.
class UpdateWindowTest : public EditWindowTest {
 protected:
  // The tracks have ArtistID and AlbumID -1. Two point at tagged files under the test-data folder,
  // and the third points at a folder that does not exist. Track 1 is in Rock (1), and tracks 2 and
  // 3 are in Pop (2). Values follow the column order TrackID, CategoryID, ArtistID, AlbumID,
  // TrackTitle, TrackDirectory, TrackName, TrackNum, TrackBitrate, TrackTime.
  void SetUp() override {
    const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
    test::CreateCatalogue(path);
    test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Rock'), (2, 'Pop');"
                        "INSERT INTO Track VALUES (1, 1, -1, -1, 'id3v23_cbr', '" + corpus +
                            "', 'id3v23_cbr.mp3', 0, 56, '00:02'),"
                            " (2, 2, -1, -1, 'vbr_xing', '" + corpus + "', 'vbr_xing.mp3', 0, 56, '00:06'),"
                            " (3, 2, -1, -1, 'gone', '/nowhere/', 'gone.mp3', 0, 0, '');");
    Start(path);
  }
};

TEST_F(UpdateWindowTest, TheChosenFolderIsReadAgainAndReported) {
  // Pop holds tracks 2 and 3, so 2 are rescanned. One is updated from its tags (titled "Variable"
  // afterwards) and one is not rescanned. Its missing path appears in the report. rfind(..., 0) ==
  // 0 tests the report's prefix.
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("C 2"));  // Pop
  window->mnuEditUpdate->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].title, " Update from files");
  EXPECT_EQ(dialogs.shown()[0].text.rfind("Rescanned 2 tracks: 1 updated, 0 unchanged, 1 not rescanned.", 0), 0u)
      << dialogs.shown()[0].text;
  EXPECT_NE(dialogs.shown()[0].text.find("/nowhere/gone.mp3"), std::string::npos);
  EXPECT_EQ(ListTexts(), (Strings{"gone", "Variable"})) << "the list is read again";
  EXPECT_EQ(test::QueryText(path, "SELECT TrackTitle FROM Track WHERE TrackID = 1"), "id3v23_cbr")
      << "Rock was not chosen";
}

TEST_F(UpdateWindowTest, TheTreesOwnMenuHoldsTheCommandsOnItsFolder) {
  QTreeWidgetItem* pop = window->tvTreeView->FindNode("C 2");
  ASSERT_NE(pop, nullptr);
  Strings items;
  // The single shot runs while the popup menu's loop is active. It reads the menu's actions and
  // closes it, which lets the emit below return.
  QTimer::singleShot(0, [&items] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) items.push_back(action->text().toStdString());
    menu->close();
  });
  // The request is made at the centre of Pop's row. The handler must make that node current.
  emit window->tvTreeView->customContextMenuRequested(window->tvTreeView->visualItemRect(pop).center());
  EXPECT_EQ(items, (Strings{"&Update from files", "", "&Rename item", "&Delete item"}));
  EXPECT_EQ(window->tvTreeView->currentItem(), pop) << "the folder under the pointer is the one chosen";
}

TEST_F(UpdateWindowTest, SwitchingTheExtendedReadingOnOffersToUpdateTheCatalogue) {
  // The answer ticks the extended reading and presses OK. The queued Yes then accepts the offer to
  // update.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<options::frmOptions*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->chkExtended->click();
    dialog->cmdOK->click();
  });
  dialogs.AnswerMessage(MsgAnswer::kYes);
  window->mnuEditOptions->trigger();
  // All 3 tracks are rescanned and 2 are updated. The missing file is not. Track 1 then carries
  // the title "Song Title" and track number 3 read from its tags.
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_NE(dialogs.shown()[0].text.find("Update the tracks already in the catalogue from their files now?"),
            std::string::npos);
  EXPECT_EQ(dialogs.shown()[1].text.rfind("Rescanned 3 tracks: 2 updated", 0), 0u) << dialogs.shown()[1].text;
  EXPECT_EQ(test::QueryText(path, "SELECT TrackTitle || ' ' || TrackNum FROM Track WHERE TrackID = 1"),
            "Song Title 3");

  // Only when it is switched on: Options again asks nothing.
  dialogs.Clear();
  // Pressing OK with the box already ticked shows no question.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<options::frmOptions*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->cmdOK->click();
  });
  window->mnuEditOptions->trigger();
  EXPECT_TRUE(dialogs.shown().empty());
}

// A catalogue of another tool, whose identifiers are texts and reals.
class OddIdentifierWindowTest : public EditWindowTest {
 protected:
  // The file starts empty and the tables are created without column types. SQLite then stores
  // 'abc', 'x1', 't1' and '7' as text and 7, 2 and 3 as integers, unchanged.
  void SetUp() override {
    test::WriteFile(path, "");
    test::ExecSql(path,
                  "CREATE TABLE Category (CategoryID, CategoryName); CREATE TABLE Artist (ArtistID, ArtistName, "
                  "CategoryID); CREATE TABLE Album (AlbumID, ArtistID, AlbumTitle); CREATE TABLE Track (TrackID, "
                  "CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName, TrackNum, TrackBitrate, "
                  "TrackTime);"
                  "INSERT INTO Category VALUES ('abc', 'Letters'), ('7', 'Seven');"
                  "INSERT INTO Artist VALUES ('x1', 'Someone', 'abc'), (2, 'Other', '7');"
                  "INSERT INTO Track VALUES ('t1', 'abc', -1, -1, 'Loose', '/m/', 'l.mp3', 0, 0, ''),"
                  " ('t2', 'abc', 'x1', -1, 'By someone', '/m/', 's.mp3', 0, 0, ''),"
                  " (3, 7, -1, -1, 'Seventh', '/m/', '7.mp3', 0, 0, '');");
    Start(path);
  }
  // This path hides the base member of the same name. The overriding SetUp, Start and the test
  // bodies all use this file.
  std::string path = dir.File("other-tool.mdb");
};

TEST_F(OddIdentifierWindowTest, FoldersShowTheirOwnRowsAndDeleteOnlyThose) {
  // Text identifiers appear quoted in node keys ("C 'abc'", "A 'x1'"). The integer one does not
  // ("C 7").
  QTreeWidgetItem* letters = window->tvTreeView->FindNode("C 'abc'");
  ASSERT_NE(letters, nullptr);
  window->tvTreeView->setCurrentItem(letters);
  EXPECT_EQ(ListTexts(), (Strings{"Someone", "Loose"}));
  QTreeWidgetItem* someone = window->tvTreeView->FindNode("A 'x1'");
  ASSERT_NE(someone, nullptr);
  window->tvTreeView->setCurrentItem(someone);
  EXPECT_EQ(ListTexts(), Strings{"By someone"});

  // A track with a text identifier is renamed and deleted as itself.
  window->tvTreeView->setCurrentItem(letters);
  // The rename by row must reach the row whose TrackID is the text 't1'.
  EXPECT_TRUE(window->browser().lvListView_AfterLabelEdit(RowOf("Loose"), "Loose end"));
  EXPECT_EQ(test::QueryText(path, "SELECT TrackTitle FROM Track WHERE TrackID = 't1'"), "Loose end");
  window->lvListView->SelectRow(RowOf("Loose"));  // the list's own text is the editor's business
  FocusList();
  // The list row is deleted by its text identifier, leaving 2 of the 3 tracks.
  window->mnuEditDelete->trigger();
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Track WHERE TrackID = 't1'"), "0");
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Track"), "2");

  // The category with everything filed under it, and nothing else.
  window->tvTreeView->setCurrentItem(letters);
  window->tvTreeView->setFocus();
  dialogs.AnswerMessage(MsgAnswer::kYes);
  // Deleting "Letters" also takes its artist "Someone" and the track "By someone". Seven's
  // category, artist and track stay.
  window->mnuEditDelete->trigger();
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(CategoryName) FROM Category"), "Seven");
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(TrackTitle) FROM Track"), "Seventh");
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(ArtistName) FROM Artist"), "Other");

  // A text that is a number is that number: Seven shows its artist stored
  // under '7' and its track stored under 7.
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("C 7"));
  EXPECT_EQ(ListTexts(), (Strings{"Other", "Seventh"}));
}

TEST(StartWindow, ADefaultCatalogueThatCannotBeOpenedSaysWhy) {
  test::TempDir dir;
  const std::string path = dir.File("Music Collection.mdb");
  // The file holds 3000 bytes that are not a catalogue.
  test::WriteFile(path, std::string(3000, '\x42'));
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  store.Write("General", "Database", path);
  // The window is never shown. Load and activation alone must report the failure in one message,
  // leave the title unchanged, and keep File, Open enabled.
  app::frmMain window(dialogs, store);
  window.setEndProgram([] {});
  window.Form_Load();
  window.Form_Activate();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text.rfind(path + ": not a Trackwise catalogue", 0), 0u) << dialogs.shown()[0].text;
  EXPECT_EQ(window.windowTitle(), " Trackwise - Retrieving data");
  EXPECT_TRUE(window.mnuFileOpen->isEnabled()) << "File, Open is the way out";
}

}  // namespace
}  // namespace trackwise::browser
