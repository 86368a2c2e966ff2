// The import dialog and the track information dialog, on real widgets, a
// real catalogue file and real MP3 files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "app/frm_main.h"
#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "import/directory_tree.h"
#include "import/frm_import.h"
#include "import/frm_info.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::import {
namespace {

namespace fs = std::filesystem;

// Records each tree insertion as "<table number> <id> <name>", ignoring the parent id, and keeps
// every message. Expectations elsewhere, such as "0 4 Jazz", are written in this form.
class RecordingSink : public ImportSink {
 public:
  void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t, const std::string& name) override {
    inserted.push_back(std::to_string(static_cast<int>(catalogue::TableOf(kind))) + " " + std::to_string(id) + " " +
                       name);
  }
  void RepaintFolderTree() override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> inserted, messages;
};

// Lists a combo's items in display order.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

class ImportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    // Artist rows carry a category id and album rows an artist id. Blues holds alpha and Band,
    // Rock holds Zed, Empty holds none, Band has Live and Early, and Zed has Loud.
    test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues'), (3, 'Empty');"
                        "INSERT INTO Artist VALUES (1, 'Zed', 1), (2, 'Band', 2), (3, 'alpha', 2);"
                        "INSERT INTO Album VALUES (1, 2, 'Live'), (2, 2, 'Early'), (3, 1, 'Loud');");
    auto opened = catalogue::Catalogue::Open(path);
    ASSERT_TRUE(opened.ok());
    catalogue = std::move(opened.value());
    // Four files at four depths below music/, which ends in "/". The upper-case b.MP3 extension is
    // counted as an MP3 by the imports below.
    for (const char* file : {"Jazz/Trio/Night/a.mp3", "Jazz/Trio/b.MP3", "Jazz/c.mp3", "top.mp3"}) {
      fs::create_directories(fs::path(music + file).parent_path());
      test::WriteMp3(music + file);
    }
  }

  test::TempDir dir;
  std::string path = dir.File("c.mdb");
  std::string music = dir.File("music/");
  std::unique_ptr<catalogue::Catalogue> catalogue;
  RecordingSink sink;
  platform::ScriptedDialogs dialogs;
};

TEST_F(ImportDialogTest, OpensWithItsControlsAndTheDefaultLists) {
  // With no structure chosen ImportStructure() is 0, and the directory starts at the process's
  // current path.
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  EXPECT_EQ(dialog.windowTitle(), " Import data");
  EXPECT_EQ(dialog.OptionFrame->title(), "Import directory structure:");
  EXPECT_EQ(dialog.OptionFrame->toolTip(), "Select how to import directory structure/files");
  // captions[0] fills the slot for index 0 so that each index lines up with Structure[i] for 1 to
  // 4.
  const char* captions[] = {"", ".\\Category\\Artist\\Album\\", ".\\Artist\\Album\\", ".\\Album\\", "None"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(dialog.Structure[i]->text(), captions[i]);
    EXPECT_FALSE(dialog.Structure[i]->isChecked());
  }
  EXPECT_EQ(dialog.Structure[4]->toolTip(), "Only import tracks");
  EXPECT_EQ(dialog.SubDirs->text(), "Include sub-dirs");
  EXPECT_EQ(dialog.cmdImport->text(), "&Import!");
  EXPECT_EQ(dialog.cmdCancel->text(), "&Cancel");
  EXPECT_EQ(dialog.ImportStructure(), 0);
  EXPECT_EQ(dialog.DirectoryPath(), QDir::currentPath().toStdString());
  EXPECT_FALSE(dialog.Drive1->currentText().isEmpty());

  // Categories come sorted by name with the first one selected. Artists sort without regard to
  // case, so "alpha" comes before "Band" even though 'B' < 'a' in ASCII.
  EXPECT_EQ(Items(dialog.ComboCategory), (QStringList{"Blues", "Empty", "Rock"}));
  EXPECT_EQ(dialog.ComboCategory->currentText(), "Blues");
  EXPECT_EQ(Items(dialog.ComboArtist), (QStringList{"alpha", "Band"}));
  EXPECT_EQ(dialog.ComboArtist->currentText(), "alpha");
  EXPECT_TRUE(Items(dialog.ComboAlbum).isEmpty()) << "alpha has no albums";

  // FillAlbumList is called explicitly after the index change, so the refill does not depend on a
  // signal connection.
  dialog.ComboArtist->setCurrentIndex(1);
  dialog.FillAlbumList();
  EXPECT_EQ(Items(dialog.ComboAlbum), (QStringList{"Early", "Live"}));

  // Another category refills both lists; one without artists empties them.
  dialog.ComboCategory->setCurrentIndex(2);
  // Index 2 is Rock, which refills the artists with Zed and, through Zed, the albums with Loud.
  // Index 1, Empty, clears both lists.
  dialog.FillArtistList();
  EXPECT_EQ(Items(dialog.ComboArtist), QStringList{"Zed"});
  EXPECT_EQ(Items(dialog.ComboAlbum), QStringList{"Loud"});
  dialog.ComboCategory->setCurrentIndex(1);
  dialog.FillArtistList();
  EXPECT_TRUE(Items(dialog.ComboArtist).isEmpty());
  EXPECT_TRUE(Items(dialog.ComboAlbum).isEmpty());
}

TEST_F(ImportDialogTest, EachStructureEnablesItsDefaults) {
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  const struct {
    int option;
    bool category, artist, album, subdirs;
  } table[] = {{1, false, false, false, false}, {2, true, false, false, false},
               {3, true, true, false, false},   {4, true, true, true, true}};
  for (const auto& row : table) {
    dialog.Structure[row.option]->click();
    EXPECT_EQ(dialog.ImportStructure(), row.option);
    EXPECT_EQ(dialog.ComboCategory->isEnabled(), row.category) << row.option;
    EXPECT_EQ(dialog.ComboArtist->isEnabled(), row.artist) << row.option;
    EXPECT_EQ(dialog.ComboAlbum->isEnabled(), row.album) << row.option;
    EXPECT_EQ(dialog.SubDirs->isEnabled(), row.subdirs) << row.option;
  }
  // Going back to structure 1 disables the category combo but keeps its "Blues" selection.
  dialog.Structure[1]->click();
  EXPECT_EQ(dialog.ComboCategory->currentText(), "Blues") << "disabling keeps the selection";
}

TEST_F(ImportDialogTest, FromTagsNeedsTheExtendedReading) {
  frmImport plain(catalogue.get(), sink, dialogs, nullptr);
  EXPECT_EQ(plain.Structure[5]->text(), "From tags");
  // Without the constructor's extended flag, option 5 is disabled, and calling Structure_Click(5)
  // directly still leaves no structure chosen.
  EXPECT_FALSE(plain.Structure[5]->isEnabled());
  plain.Structure_Click(5);
  EXPECT_EQ(plain.ImportStructure(), 0) << "not chosen without the option";

  // The trailing true is the extended-reading flag. It enables From tags, which turns on all three
  // defaults and turns off SubDirs.
  frmImport extended(catalogue.get(), sink, dialogs, nullptr, true);
  ASSERT_TRUE(extended.Structure[5]->isEnabled());
  extended.Structure[5]->click();
  EXPECT_EQ(extended.ImportStructure(), 5);
  EXPECT_TRUE(extended.ComboCategory->isEnabled());
  EXPECT_TRUE(extended.ComboArtist->isEnabled()) << "the artist of files whose tags name none";
  EXPECT_TRUE(extended.ComboAlbum->isEnabled());
  EXPECT_FALSE(extended.SubDirs->isEnabled()) << "every directory below is walked anyway";
}

TEST_F(ImportDialogTest, FromTagsFilesTaggedFilesByTheirArtistAndAlbum) {
  // TRACKWISE_TEST_DATA points at the checked-in MP3 corpus.
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  fs::create_directories(dir.File("tagged/deep"));
  fs::copy_file(corpus + "id3v23_cbr.mp3", dir.File("tagged/one.mp3"));
  fs::copy_file(corpus + "vbr_xing.mp3", dir.File("tagged/deep/two.mp3"));
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr, true);
  dialog.SetDirectoryPath(dir.File("tagged"));
  // Index 2 selects Rock, whose id is 1 and which becomes the CategoryID of the tagged tracks.
  dialog.ComboCategory->setCurrentIndex(2);  // Rock
  dialog.FillArtistList();
  dialog.Structure[5]->click();
  dialog.cmdImport->click();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(dialog.lastProgress().tracksAdded, 2);
  // The artist and album named by the tags are created with id 4, the next id after the fixture's
  // three rows, and both files go in although one sits a level deeper.
  EXPECT_EQ(sink.inserted, (std::vector<std::string>{"1 4 The Band", "2 4 First Album"}));
  ASSERT_TRUE(catalogue->rsTrack().FindFirst({"TrackName", "two.mp3"}));
  EXPECT_EQ(catalogue->rsTrack().Field("CategoryID").ToInt(), 1);
  EXPECT_EQ(catalogue->rsTrack().Field("ArtistID").ToInt(), 4);
  EXPECT_EQ(catalogue->rsTrack().Field("AlbumID").ToInt(), 4);
  EXPECT_EQ(catalogue->rsTrack().Field("TrackTitle").ToText(), "Variable");
  EXPECT_EQ(catalogue->rsTrack().Field("TrackNum").ToInt(), 11);
  EXPECT_EQ(catalogue->rsTrack().Field("TrackTime").ToText(), "00:06");
}

TEST_F(ImportDialogTest, TheOptionReachesTheDialogsFromTheMainWindow) {
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  platform::MemorySettingsStore store;
  app::frmMain window(dialogs, store);
  window.setEndProgram([] {});
  window.current().DatabasePath = path;
  ASSERT_TRUE(catalogue::LoadDatabase(window.current(), window).ok());
  // The same window is tried with extended reading off and then on, checking the import dialog's
  // From tags option and the info dialog's Track box.
  for (const bool on : {false, true}) {
    window.settings().ExtendedReading = on ? 1 : 0;
    // Starts at the opposite of the expected value, so the check fails if the queued lambda never
    // runs.
    bool fromTagsEnabled = !on;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<frmImport*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      fromTagsEnabled = dialog->Structure[5]->isEnabled();
      dialog->cmdCancel->click();
    });
    window.mnuFileImport->trigger();
    EXPECT_EQ(fromTagsEnabled, on);
    dialogs.AnswerFile(corpus + "id3v23_cbr.mp3");
    QString track = "(not shown)";
    QTimer::singleShot(0, [&] {
      auto* info = qobject_cast<frmInfo*>(QApplication::activeModalWidget());
      ASSERT_NE(info, nullptr);
      // In the default reading frmInfo has no Track box (Track is null), which the test records as
      // "(no box)".
      track = info->Track ? info->Track->text() : "(no box)";
      info->cmdOK->click();
    });
    window.mnuFileInfo->trigger();
    EXPECT_EQ(track, on ? "3" : "(no box)");
  }
}

// The import dialog starts in the user's music folder, then where it was
// left the last time.
TEST_F(ImportDialogTest, TheImportStartsInTheMusicFolderThenWhereItWasLeft) {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // The music location must be known and must exist, since the first opening shows it.
  ASSERT_FALSE(music.isEmpty());
  ASSERT_TRUE(QDir().mkpath(music));
  platform::MemorySettingsStore store;
  app::frmMain window(dialogs, store);
  window.setEndProgram([] {});
  window.current().DatabasePath = path;
  ASSERT_TRUE(catalogue::LoadDatabase(window.current(), window).ok());
  std::string shown;
  // The path is read on opening, before any move. leaveAt is captured by reference, which holds
  // because trigger returns only after the dialog closes.
  const auto openAndLeaveAt = [&](const std::string& leaveAt) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<frmImport*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown = dialog->DirectoryPath().value_or("(none)");
      if (!leaveAt.empty()) dialog->SetDirectoryPath(leaveAt);
      dialog->cmdCancel->click();
    });
    window.mnuFileImport->trigger();
  };
  openAndLeaveAt("");
  // Comparing QDir objects, rather than strings, tolerates differences in how the two paths are
  // written.
  EXPECT_EQ(QDir(QString::fromStdString(shown)), QDir(music)) << shown;
  openAndLeaveAt(dir.File("music/Jazz"));
  // The second opening still shows the music folder because the path is read before it is moved.
  // The move takes effect on the following opening.
  EXPECT_EQ(QDir(QString::fromStdString(shown)), QDir(music));
  openAndLeaveAt("");
  EXPECT_EQ(QDir(QString::fromStdString(shown)), QDir(QString::fromStdString(dir.File("music/Jazz")))) << shown;
  // The path left behind is stored under Settings/ImportDirectory even though the dialog was
  // cancelled.
  EXPECT_EQ(store.Read("Settings", "ImportDirectory"), dir.File("music/Jazz"));
}

// MP3 Tag Info (Ctrl+T) with a track chosen in the list shows that track's
// file at once, read-only; without one it asks for a file.
TEST_F(ImportDialogTest, TrackInfoShowsTheChosenTrackAtOnce) {
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  fs::copy_file(corpus + "id3v23_cbr.mp3", music + "song.mp3");
  test::ExecSql(path,
                "INSERT INTO Track VALUES (1, 2, -1, -1, 'The song', '" + music + "', 'song.mp3', 3, 32, '00:04');");
  // Closes the fixture's own catalogue before the window opens the same file.
  catalogue.reset();
  platform::MemorySettingsStore store;
  store.Write("General", "Database", path);
  app::frmMain window(dialogs, store);
  window.setEndProgram([] {});
  window.Form_Load();
  window.Form_Activate();
  window.show();
  QApplication::processEvents();
  QApplication::setActiveWindow(&window);
  // Selects the node FindNode returns for "C 2". The list then holds the inserted track, which is
  // looked up by its title below.
  window.tvTreeView->setCurrentItem(window.tvTreeView->FindNode("C 2"));
  QStringList shown;
  bool readOnly = false;
  const auto answer = [&] {
    QTimer::singleShot(0, [&] {
      auto* info = qobject_cast<frmInfo*>(QApplication::activeModalWidget());
      ASSERT_NE(info, nullptr);
      shown = {info->Song->text(), info->Artist->text(), info->MP3Info->text()};
      readOnly = true;
      // readOnly stays true only if every QLineEdit in the dialog is read-only.
      for (QLineEdit* box : info->findChildren<QLineEdit*>()) readOnly = readOnly && box->isReadOnly();
      info->cmdOK->click();
    });
  };
  dialogs.Clear();
  answer();
  window.mnuFileInfo->trigger();
  // With no list row chosen, Info asks for a file, and exactly one file dialog is recorded.
  ASSERT_EQ(dialogs.shown().size(), 1u) << "no track chosen: a file dialog (cancelled here)";
  EXPECT_EQ(dialogs.shown()[0].options.title, "Select MPEG file");
  const int row = [&] {
    for (int r = 0; r < window.lvListView->EntryCount(); ++r) {
      if (window.lvListView->EntryAt(r).text == "The song") return r;
    }
    return -1;
  }();
  ASSERT_GE(row, 0);
  window.lvListView->SelectRow(row);
  dialogs.Clear();
  answer();
  QApplication::setActiveWindow(&window);
  // Ctrl+T must reach the same command as the menu item and use the selected row's file.
  QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(dialogs.shown().empty()) << "the chosen track's file, without a file dialog";
  // The default reading: no ID3v1 tag in this file, and the Info frame's counts.
  EXPECT_EQ(shown, (QStringList{"Unknown", "Unknown", "32kBit/s, 22.1kHz - Time: 00:04"}));
  EXPECT_TRUE(readOnly);
}

TEST_F(ImportDialogTest, ImportingWithoutAChosenStructureSaysWhatIsMissing) {
  // Importing with no structure chosen only shows the message. The title stays the same, no track
  // is written, and both buttons stay enabled.
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.SetDirectoryPath(music);
  dialog.cmdImport->click();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text,
            "Choose an import directory structure first: how the folders below the directory become categories, "
            "artists and albums.");
  EXPECT_EQ(dialog.windowTitle(), " Import data") << "no run, so none is completed";
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 0);
  EXPECT_TRUE(dialog.cmdImport->isEnabled() && dialog.cmdCancel->isEnabled());
}

TEST_F(ImportDialogTest, ACatalogueWithoutCategoriesSaysSoAndMakesOneThere) {
  test::ExecSql(path, "DELETE FROM Album; DELETE FROM Artist; DELETE FROM Category;");
  catalogue = test::OpenCatalogue(path);
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  // With no categories, the notice and the New Category button are shown.
  EXPECT_FALSE(dialog.lblNoCategory->isHidden());
  EXPECT_FALSE(dialog.cmdNewCategory->isHidden());
  // A cancelled text prompt creates nothing. The scripted "Rock" then becomes category 1, is
  // selected, hides the notice, and reaches the tree through the sink.
  dialogs.AnswerText(std::nullopt);
  dialog.cmdNewCategory->click();
  EXPECT_EQ(dialog.ComboCategory->count(), 0) << "cancelled: nothing made";
  dialogs.AnswerText("Rock");
  dialog.cmdNewCategory->click();
  EXPECT_EQ(Items(dialog.ComboCategory), QStringList{"Rock"});
  EXPECT_EQ(dialog.ComboCategory->currentText(), "Rock");
  EXPECT_TRUE(dialog.lblNoCategory->isHidden());
  EXPECT_EQ(sink.inserted, std::vector<std::string>{"0 1 Rock"}) << "and in the tree at once";

  // Then a structure that needs one imports into it.
  dialog.Structure[4]->click();
  dialog.SetDirectoryPath(music);
  dialog.cmdImport->click();
  // Structure 4 without SubDirs reads only the chosen directory's own file.
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 1) << "top.mp3, the directory's own file";
}

TEST_F(ImportDialogTest, AStructureThatNeedsACategoryAsksForOne) {
  test::ExecSql(path, "DELETE FROM Category;");
  // Requery lets the open recordset see the deleted categories before the dialog fills its lists.
  catalogue->rsCategorySorted().Requery();
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.SetDirectoryPath(music);
  // Structures 2 to 4 each need a category, and each refuses with the same message and caption.
  // The title still says completed and no track is written.
  for (int option : {2, 3, 4}) {
    dialogs.Clear();
    dialog.Structure[option]->click();
    dialog.cmdImport->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Must fill in a Category!");
    EXPECT_EQ(dialogs.shown()[0].title, "Trackwise");
    EXPECT_EQ(dialog.windowTitle(), " Import completed");
    EXPECT_TRUE(dialog.cmdImport->isEnabled() && dialog.cmdCancel->isEnabled());
  }
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 0);
}

TEST_F(ImportDialogTest, ImportWalksTheChosenDirectoryAndShowsProgress) {
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.SetDirectoryPath(dir.File("music"));
  // Structure 1 maps the folders Jazz, Trio and Night to a new category, artist and album, each
  // with id 4, and adds the three files below Jazz.
  dialog.Structure[1]->click();
  dialog.cmdImport->click();
  EXPECT_EQ(dialog.windowTitle(), " Import completed");
  EXPECT_EQ(sink.inserted, (std::vector<std::string>{"0 4 Jazz", "1 4 Trio", "2 4 Night"}));
  EXPECT_EQ(dialog.lastProgress().tracksAdded, 3);
  EXPECT_TRUE(dialog.lblProgress->text().startsWith("3 files seen, 3 tracks added")) << dialog.lblProgress->text().toStdString();
  EXPECT_EQ(catalogue->rsTrack().RecordCount(), 3);
  EXPECT_TRUE(dialogs.shown().empty());
  // Folders added by the run appear in the lists only when the dialog opens again.
  EXPECT_EQ(Items(dialog.ComboCategory), (QStringList{"Blues", "Empty", "Rock"}));

  // Structure 4 into the chosen defaults.
  dialog.ComboCategory->setCurrentIndex(2);
  dialog.FillArtistList();
  dialog.Structure[4]->click();
  dialog.cmdImport->click();
  ASSERT_TRUE(catalogue->rsTrack().FindFirst({"TrackName", "top.mp3"}));
  EXPECT_EQ(catalogue->rsTrack().Field("CategoryID").ToInt(), 1);
  EXPECT_EQ(catalogue->rsTrack().Field("ArtistID").ToInt(), 1);
  EXPECT_EQ(catalogue->rsTrack().Field("AlbumID").ToInt(), 3);
  EXPECT_EQ(catalogue->rsTrack().Field("TrackDirectory").ToText(), dir.File("music") + "/");
}

TEST_F(ImportDialogTest, ADriveThatCannotBeReadIsReportedAndTheListKeepsItsPath) {
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  const auto before = dialog.DirectoryPath();
  // An added entry naming a path that cannot be read must produce one message, leave the directory
  // as it was, and move the combo off that entry.
  dialog.Drive1->addItem("/no/such/volume");
  dialog.Drive1->setCurrentIndex(dialog.Drive1->count() - 1);
  dialog.Drive1_Change();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "Unable to access drive /no/such/volume");
  EXPECT_EQ(dialog.DirectoryPath(), before);
  EXPECT_NE(dialog.Drive1->currentText(), "/no/such/volume");
}

TEST_F(ImportDialogTest, ADirectoryNamedInAnotherCodePageIsShownChosenAndImportedByteForByte) {
  // A directory whose name bytes are not valid UTF-8 must survive being shown, chosen and
  // imported, with the stored TrackDirectory equal to the same bytes.
  const std::string odd = music + "Caf\xE9 \xA9";
  fs::create_directories(odd);
  test::WriteMp3(odd + "/x.mp3");
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.SetDirectoryPath(odd);
  ASSERT_EQ(dialog.DirectoryPath(), odd);
  QTreeWidgetItem* chosen = dialog.Dir1->currentItem();
  ASSERT_NE(chosen, nullptr);
  // Choosing a path expands every ancestor of the selected tree item.
  for (QTreeWidgetItem* up = chosen->parent(); up; up = up->parent()) EXPECT_TRUE(up->isExpanded());
  dialog.Structure[4]->click();
  dialog.cmdImport->click();
  EXPECT_TRUE(dialogs.shown().empty());
  ASSERT_TRUE(catalogue->rsTrack().FindFirst({"TrackName", "x.mp3"}));
  EXPECT_EQ(catalogue->rsTrack().Field("TrackDirectory").ToText(), odd + "/");
}

TEST_F(ImportDialogTest, WithoutAWorkingDirectoryNothingIsChosenAndNothingImported) {
  const fs::path before = fs::current_path();
  const std::string gone = dir.File("gone");
  fs::create_directories(gone);
  // The process is moved into a directory that is then deleted, so the dialog is built without a
  // working directory. The old directory is restored before the checks.
  fs::current_path(gone);
  fs::remove(gone);
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  fs::current_path(before);
  EXPECT_FALSE(dialog.DirectoryPath().has_value());
  dialog.Structure[1]->click();
  dialog.cmdImport->click();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "No directory is chosen: choose the directory to import from.");
  // A refused import adds no categories, so the count stays at the fixture's 3.
  EXPECT_EQ(catalogue->rsCategory().RecordCount(), 3);
  EXPECT_TRUE(dialog.cmdImport->isEnabled());
}

TEST_F(ImportDialogTest, WhatWasNotImportedIsShownOnceAtTheEnd) {
  // The trigger aborts every insert into Track. All three refusals must be reported once at the
  // end, with the exclamation icon, and none through the sink.
  test::ExecSql(path, "CREATE TRIGGER refuse BEFORE INSERT ON Track BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.SetDirectoryPath(music);
  dialog.Structure[1]->click();
  dialog.cmdImport->click();
  ASSERT_EQ(dialogs.shown().size(), 1u) << "one message for three refused tracks";
  EXPECT_EQ(dialogs.shown()[0].text.rfind("Not imported:\n3 tracks could not be written:", 0), 0u)
      << dialogs.shown()[0].text;
  EXPECT_EQ(dialogs.shown()[0].icon, platform::MsgIcon::kExclamation);
  EXPECT_TRUE(dialog.lblProgress->text().contains("3 not imported")) << dialog.lblProgress->text().toStdString();
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ImportDialogTest, IncludeSubDirsImportsTheWholeTreeIntoTheDefaults) {
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.SetDirectoryPath(music);
  dialog.Structure[4]->click();
  // SubDirs with structure 4 adds all four files into the default category, artist and album.
  dialog.SubDirs->setChecked(true);
  dialog.cmdImport->click();
  EXPECT_EQ(dialog.lastProgress().tracksAdded, 4);
  ASSERT_TRUE(catalogue->rsTrack().FindFirst({"TrackName", "a.mp3"}));
  EXPECT_EQ(catalogue->rsTrack().Field("CategoryID").ToInt(), 2) << "the first default category, Blues";
}

TEST_F(ImportDialogTest, AClickHeldBackDuringARunStartsNoSecondRun) {
  frmImport dialog(catalogue.get(), sink, dialogs, nullptr);
  dialog.show();
  dialog.SetDirectoryPath(music);
  dialog.Structure[1]->click();
  int runs = 0;
  // Counts the button's clicked signals, so runs tells how many clicks the button accepted.
  QObject::connect(dialog.cmdImport, &QPushButton::clicked, [&runs] { ++runs; });
  // Real press and release events go through the button's own mouse handling, unlike click(), so
  // the button's held-back handling is exercised.
  auto mouseClick = [&dialog] {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, dialog.cmdImport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, dialog.cmdImport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.cmdImport, &press);
    QApplication::sendEvent(dialog.cmdImport, &release);
  };
  mouseClick();
  ASSERT_EQ(runs, 1);
  // What the event loop held back during the run arrives right after it.
  mouseClick();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(dialog.lastProgress().tracksAdded, 3);
  // A moment later the button takes clicks again.
  QElapsedTimer wait;
  // After 400 ms the button accepts clicks again. The second run finds the three files already
  // imported and skips them.
  wait.start();
  while (wait.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
  mouseClick();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(dialog.lastProgress().tracksSkipped, 3);
}

TEST_F(ImportDialogTest, TheMainWindowShowsWhatAnImportAddedWhenTheDialogCloses) {
  platform::MemorySettingsStore store;
  app::frmMain window(dialogs, store);
  window.setEndProgram([] {});
  window.current().DatabasePath = path;
  ASSERT_TRUE(catalogue::LoadDatabase(window.current(), window).ok());
  // After the refresh the tree holds one top-level node for each of the three categories.
  window.mnuViewRefresh_Click();
  EXPECT_EQ(window.tvTreeView->topLevelItemCount(), 3);
  int treeDuringImport = 0;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<frmImport*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->SetDirectoryPath(dir.File("music"));
    dialog->Structure[1]->click();
    dialog->cmdImport->click();
    // The new category's node is already in the tree while the dialog is still open.
    treeDuringImport = window.tvTreeView->topLevelItemCount();
    dialog->cmdCancel->click();
  });
  window.mnuFileImport->trigger();
  EXPECT_EQ(treeDuringImport, 4) << "the new category's node came at once";
  ASSERT_EQ(window.tvTreeView->topLevelItemCount(), 4);
  // After the dialog closes, the refresh orders the nodes by name: Blues, Empty, Jazz, Rock, which
  // puts Jazz at index 2.
  EXPECT_EQ(window.tvTreeView->topLevelItem(2)->text(0), "Jazz") << "refreshed into name order";
}

class InfoDialogTest : public ::testing::Test {
 protected:
  // The texts of the six boxes in a fixed order, with the header line last.
  QStringList Boxes(const frmInfo& info) {
    return {info.Song->text(), info.Artist->text(), info.Album->text(), info.Comment->text(), info.Year->text(),
            info.MP3Info->text()};
  }
  test::TempDir dir;
  platform::ScriptedDialogs dialogs;
};

TEST_F(InfoDialogTest, ShowsTheTagAndTheHeaderLine) {
  // Writes 4000000 bytes with a header and an ID3v1 tag. At 128 kbit/s that is 4000000 × 8 /
  // 128000 = 250 s, which is shown as 04:10.
  test::WriteMp3(dir.File("song.mp3"), test::kHeader128, 4000000,
                 test::Id3v1Bytes("Song", "Caf\xE9", "Album", "1997", ""));
  dialogs.AnswerFile(dir.File("song.mp3"));
  frmInfo info(dialogs, nullptr);
  EXPECT_EQ(info.windowTitle(), " MPEG File Info");
  EXPECT_EQ(Boxes(info), (QStringList{"Song", "Café", "Album", "", "1997", "128kBit/s, 44.1kHz - Time: 04:10"}));
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].options.title, "Select MPEG file");
  // The filter string lists pairs of description and pattern separated by "|".
  EXPECT_EQ(dialogs.shown()[0].options.filter,
            "MPEG Audio Layer Files (*.MP*)|*.mp*|MPEG Layer III Files (*.MP3)|*.mp3");
}

TEST_F(InfoDialogTest, AFileWithoutSyncOrTagSaysSo) {
  // A file of plain text has no sync and no tag, so all five tag boxes read "Unknown" and the
  // header box reads "Invalid MPEG file".
  test::WriteMp3(dir.File("text.mp3"), "plain text", 2000);
  test::WriteMp3(dir.File("48k.mp3"), "\xFF\xFB\x94", 4000000);
  dialogs.AnswerFile(dir.File("text.mp3"));
  frmInfo text(dialogs, nullptr);
  EXPECT_EQ(Boxes(text), (QStringList{"Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Invalid MPEG file"}));
  dialogs.AnswerFile(dir.File("48k.mp3"));
  frmInfo rate(dialogs, nullptr);
  // The same 4000000 bytes at 128 kbit/s again give 04:10, while the sample rate comes from this
  // file's own header.
  EXPECT_EQ(rate.MP3Info->text(), "128kBit/s, 48.0kHz - Time: 04:10");
}

TEST_F(InfoDialogTest, TheExtendedReadingShowsTheTagsOfID3v2) {
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  dialogs.AnswerFile(corpus + "id3v23_cbr.mp3");
  frmInfo plain(dialogs, nullptr);
  EXPECT_EQ(plain.MP3Info->text(), "32kBit/s, 22.1kHz - Time: 00:04")
      << "the default reading takes the counts of ffmpeg's Info frame after the ID3v2 tag";
  // The default reading creates no Track box. The extended reading adds one, together with a Tags
  // line whose accessible name is "Tags".
  EXPECT_EQ(plain.Track, nullptr);
  dialogs.AnswerFile(corpus + "id3v23_cbr.mp3");
  frmInfo extended(dialogs, nullptr, true);
  EXPECT_EQ(Boxes(extended).mid(0, 3), (QStringList{"Song Title", "The Band", "First Album"}));
  ASSERT_NE(extended.Track, nullptr);
  EXPECT_EQ(extended.Track->text(), "3");
  EXPECT_TRUE(extended.Tags->text().startsWith("ID3v2.3")) << extended.Tags->text().toStdString();
  EXPECT_EQ(extended.Tags->accessibleName(), "Tags");
  EXPECT_TRUE(extended.MP3Info->text().startsWith("32kBit/s, 22.1kHz - Time: 00:04")) << extended.MP3Info->text().toStdString();
}

TEST_F(InfoDialogTest, CancelOrAMissingFileLeavesTheInitialTexts) {
  // These placeholders are the boxes' initial texts. A cancelled dialog, a missing file and a
  // dot-named file all leave them unchanged.
  const QStringList initial = {"Song", "Artist", "Album", "Comment", "Year", "MP3Info"};
  dialogs.AnswerFile(std::nullopt);
  frmInfo cancelled(dialogs, nullptr);
  EXPECT_EQ(Boxes(cancelled), initial);
  dialogs.AnswerFile(dir.File("missing.mp3"));
  frmInfo missing(dialogs, nullptr);
  EXPECT_EQ(Boxes(missing), initial);
  test::WriteMp3(dir.File(".hidden.mp3"));
  dialogs.AnswerFile(dir.File(".hidden.mp3"));
  frmInfo hidden(dialogs, nullptr);
  EXPECT_EQ(Boxes(hidden), initial);
}

}  // namespace
}  // namespace trackwise::import
