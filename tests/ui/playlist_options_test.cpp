// The playlist window (drops, keys, panels, sizes) and the options dialog
// (loading, Apply, the columns and panels it changes at once, the pages),
// on the real main window; the options survive a restart through the
// settings file.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "app/frm_main.h"
#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "import/frm_import.h"
#include "import/frm_info.h"
#include "options/frm_options.h"
#include "platform/qt_settings_store.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "playlist/frm_playlist.h"
#include "support/catalogue_fixture.h"
#include "support/player_fakes.h"
#include "support/temp_dir.h"

namespace trackwise::playlist {

using catalogue::FolderKind;
namespace {

// Folders with ID 7 of every kind, and three tracks in Blues' list.
constexpr const char* kFixture = R"sql(
  INSERT INTO Category VALUES (7, 'Blues');
  INSERT INTO Artist VALUES (7, 'Band', 7);
  INSERT INTO Album VALUES (7, 7, 'Live');
  INSERT INTO Track VALUES
    (1, 7, -1, -1, 'One', '/m/', '1.mp3', 1, 128, '01:00'),
    (2, 7, -1, -1, 'Two', '/m/', '2.mp3', 2, 128, '02:00'),
    (3, 7, -1, -1, 'Three', '/m/', '3.mp3', 3, 128, '03:00');
)sql";

// Each test starts the real main window on a catalogue holding kFixture with fake player adapters,
// and keeps the window and its playlist window for the checks.
class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, kFixture);
    Start(store);
  }
  // Builds a fresh window on the given store; calling it again replaces the window and with it the
  // playlist pointer, so a restart can be simulated with another store.
  void Start(platform::SettingsStore& settings) {
    settings.Write("General", "Database", path);
    player::PlayerAdapters adapters;
    adapters.windows = std::make_unique<test::RecordingWindows>();
    adapters.processes = std::make_unique<test::FakeStarter>();
    auto remote = std::make_unique<test::FakeRemote>();
    // The fake remote's pointer is kept before its unique_ptr moves into the adapters, which
    // leaves the local pointer empty.
    this->remote = remote.get();
    adapters.remote = std::move(remote);
    window = std::make_unique<app::frmMain>(dialogs, settings, std::move(adapters));
    window->setEndProgram([] {});
    window->Form_Load();
    window->Form_Activate();
    playlist = window->playlistWindow();
  }
  // Drops what `data` holds onto the playlist.
  void Drop(QMimeData* data) {
    // A fixed point and a copy action stand in for a real drag; QDropEvent does not own the data,
    // so Drop deletes it afterwards and each caller must pass a fresh object.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    playlist->lvPlaylist->HandleDrop(&drop);
    delete data;
  }
  // Builds the same entry payload a drag from the tree makes: a category node maps to the Category
  // table, an artist to Artist, and any other node to Album, with the node's id and text.
  QMimeData* TreeNode(const std::string& key) {
    QTreeWidgetItem* node = window->tvTreeView->FindNode(key);
    EXPECT_NE(node, nullptr) << key;
    return browser::EntriesMime(
        {{browser::FolderTree::RefOf(node).kind == FolderKind::kCategory ? catalogue::Table::kCategory
          : browser::FolderTree::RefOf(node).kind == FolderKind::kArtist ? catalogue::Table::kArtist
                                                                         : catalogue::Table::kAlbum,
          browser::FolderTree::RefOf(node).id,
          node->text(0).toStdString(),
          {}}});
  }
  // Collects each playlist entry's tag in row order.
  std::vector<std::int64_t> Tags() const {
    std::vector<std::int64_t> tags;
    for (int row = 0; row < playlist->EntryCount(); ++row) tags.push_back(playlist->EntryAt(row).Tag());
    return tags;
  }

  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  test::FakeRemote* remote = nullptr;
  std::unique_ptr<app::frmMain> window;
  frmPlaylist* playlist = nullptr;
};

TEST_F(PlaylistTest, DropsFromTheTreeAddOneFolderEntryByTheTagRule) {
  // The tree's own drag data.
  std::unique_ptr<QMimeData> dragged(
      window->tvTreeView->model()->mimeData({window->tvTreeView->indexFromItem(window->tvTreeView->FindNode("C 7"))}));
  // The model's data is copied into a fresh object because Drop deletes what it gets while the
  // unique_ptr still owns the original.
  auto* copy = new QMimeData;
  for (const QString& format : dragged->formats()) copy->setData(format, dragged->data(format));
  Drop(copy);
  Drop(TreeNode("A 7"));
  Drop(TreeNode("AL 7"));
  Drop(TreeNode("AL 7"));  // the same folder twice
  // One entry per drop: category 7 tags as 20007, artist 7 as 10007, album 7 as 7, and the same
  // album dropped twice gives two entries.
  EXPECT_EQ(Tags(), (std::vector<std::int64_t>{20007, 10007, 7, 7}));
  EXPECT_EQ(playlist->EntryAt(0).text, "Blues");
  EXPECT_EQ(playlist->FoldersCount(), 4);

  // Data the playlist doesn't know, here plain text, is ignored.
  auto* other = new QMimeData;
  other->setText("not ours");
  Drop(other);
  EXPECT_EQ(playlist->EntryCount(), 4) << "any other source adds nothing";
}

TEST_F(PlaylistTest, DropsFromTheListCopyTheSelectedEntriesInOrder) {
  // Blues shows Band, then One, Three, Two (by title).
  browser::TrackListView* list = window->lvListView;
  // Every row is selected: the artist Band, then tracks 1, 3 and 2 in title order, so the tags are
  // 10007, 1, 3, 2.
  for (int row = 0; row < list->EntryCount(); ++row) list->SelectRow(row, false);
  Drop(list->model()->mimeData(list->details()->selectionModel()->selectedRows(0)));
  ASSERT_EQ(playlist->EntryCount(), 4);
  EXPECT_EQ(Tags(), (std::vector<std::int64_t>{10007, 1, 3, 2}));
  // A track entry's cells are directory, file, padded track number, bitrate and time.
  EXPECT_EQ(playlist->EntryAt(1).cells, (std::array<std::string, 5>{"/m/", "1.mp3", " 1", " 128kBit/s", "01:00"}));
  // The status panel counts the three tracks and the one folder.
  EXPECT_EQ(playlist->panel(1)->text(), "Tracks:  3 - Folders:  1");

  // Chosen out of order (the last entry first, then the first with Ctrl):
  // still dropped as they stand in the list.
  list->SelectRow(3, true);
  list->SelectRow(0, false);
  // Row 3 was chosen first and row 0 added, yet the drop comes in list order: Band (id 7) before
  // Two (id 2), as entries 4 and 5.
  Drop(list->model()->mimeData(list->details()->selectionModel()->selectedRows(0)));
  ASSERT_EQ(playlist->EntryCount(), 6);
  EXPECT_EQ(playlist->EntryAt(4).id, 7);
  EXPECT_EQ(playlist->EntryAt(5).id, 2);
}

TEST_F(PlaylistTest, KeysRemovePlayAndHide) {
  // Three track entries; Delete removes the two selected ones, leaving track 3, and the counts and
  // panel text follow.
  for (std::int64_t id : {1, 2, 3}) playlist->AppendEntry({catalogue::Table::kTrack, id, "t", {}});
  playlist->lvPlaylist->topLevelItem(0)->setSelected(true);
  playlist->lvPlaylist->topLevelItem(1)->setSelected(true);
  playlist->lvPlaylist_KeyDown(Qt::Key_Delete);
  EXPECT_EQ(Tags(), std::vector<std::int64_t>{3});
  EXPECT_EQ(playlist->TracksCount(), 1);
  EXPECT_EQ(playlist->panel(1)->text(), "Tracks:  1 - Folders:  0");

  window->mnuViewPlaylist_Click();
  ASSERT_TRUE(playlist->isVisible());
  EXPECT_TRUE(window->mnuViewPlaylist->isChecked());
  // With a player reported found, Right sends Next and Space sends PlayPause through the remote.
  remote->found = true;  // a player of ours is on the bus
  playlist->lvPlaylist_KeyDown(Qt::Key_Right);
  playlist->lvPlaylist_KeyDown(Qt::Key_Space);
  EXPECT_EQ(remote->sent, (std::vector<platform::RemoteCommand>{platform::RemoteCommand::kNext,
                                                                platform::RemoteCommand::kPlayPause}));
  // Escape hides the window and unchecks the View menu item; closing it does the same.
  playlist->lvPlaylist_KeyDown(Qt::Key_Escape);
  EXPECT_FALSE(playlist->isVisible());
  EXPECT_FALSE(window->mnuViewPlaylist->isChecked());
  window->mnuViewPlaylist_Click();
  playlist->close();  // the close box is View, Playlist too
  EXPECT_FALSE(playlist->isVisible());
  EXPECT_FALSE(window->mnuViewPlaylist->isChecked());
}

TEST_F(PlaylistTest, PanelsShowThePlayerStateAndTheTextCycles) {
  // A Pause click insets panel 4 and lifts panel 3, a second one swaps them back, Stop insets
  // panel 2, and Next does not stay inset.
  playlist->sbStatusBar_PanelClick("Pause");
  EXPECT_TRUE(playlist->isPanelInset(4));
  EXPECT_FALSE(playlist->isPanelInset(3));
  playlist->sbStatusBar_PanelClick("Pause");
  EXPECT_FALSE(playlist->isPanelInset(4));
  EXPECT_TRUE(playlist->isPanelInset(3));
  playlist->sbStatusBar_PanelClick("Stop");
  EXPECT_TRUE(playlist->isPanelInset(2));
  EXPECT_FALSE(playlist->isPanelInset(3));
  playlist->sbStatusBar_PanelClick("Next");
  EXPECT_FALSE(playlist->isPanelInset(6));

  // The Text panel cycles the units of InfoDisplay and keeps the tens: 3 wraps to 1 and 13 to 11.
  window->settings().InfoDisplay = 3;
  playlist->sbStatusBar_PanelClick("Text");
  EXPECT_EQ(window->settings().InfoDisplay, 1);
  window->settings().InfoDisplay = 13;
  playlist->sbStatusBar_PanelClick("Text");
  EXPECT_EQ(window->settings().InfoDisplay, 11);
  EXPECT_EQ(playlist->panel(1)->text(), "Tracks:  0 - Folders:  0");
}

TEST_F(PlaylistTest, TheWindowKeepsItsSmallestSizeAndStaysOnTopWhenAsked) {
  playlist->show();
  // Resizing below the minimum leaves the window at Px(1800) each way.
  playlist->resize(window->Px(1000), window->Px(1000));
  EXPECT_EQ(playlist->width(), window->Px(1800));
  EXPECT_EQ(playlist->height(), window->Px(1800));
  EXPECT_TRUE(playlist->windowFlags() & Qt::WindowStaysOnTopHint) << "PlaylistOnTop is on by default";
  // With AlwaysOnTop stored as 0, a restarted window has no on-top hint.
  store.Write("Playlist", "AlwaysOnTop", "0");
  Start(store);
  EXPECT_FALSE(playlist->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(PlaylistTest, AnAlwaysOnTopPlaylistNeverCoversTheProgramsDialogs) {
  // A dialog counts as on top only when both the widget's flags and its native window's flags
  // carry the hint.
  auto onTop = [](QWidget& dialog) {
    return dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && dialog.windowHandle() &&
           dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  };
  playlist->show();
  bool optionsAbove = false;
  // Checked while the Options dialog is modal, then closed.
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    optionsAbove = onTop(*dialog);
    dialog->close();
  });
  window->mnuEditOptions->trigger();
  EXPECT_TRUE(optionsAbove) << "Options";
  {
    QDialog fileDialog(window.get());  // the same for every dialog of the program
    fileDialog.show();
    EXPECT_TRUE(onTop(fileDialog));
    // The flags are applied without leaving the dialog hidden.
    EXPECT_TRUE(fileDialog.isVisible()) << "shown once, not hidden by a change of flags";
  }
  // Once the playlist is hidden, new dialogs are shown without the hint.
  playlist->hide();
  QDialog later(window.get());
  later.show();
  EXPECT_FALSE(later.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "only while the playlist shows";
}

// Runs `answer` on the options dialog once it is shown.
void AnswerOptions(std::function<void(options::frmOptions&)> answer) {
  // The zero-delay timer fires after the modal dialog's loop has started, so the active modal
  // widget is that dialog; the caller must open the dialog right after this call, and a failed
  // ASSERT leaves only the lambda.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<options::frmOptions*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

using OptionsTest = PlaylistTest;

TEST_F(OptionsTest, OpensAsTheSettingsStandAndCancelChangesNothing) {
  // Defaults on opening: first page, status choice 1 with its box off, every list column on, Apply
  // disabled until a box changes; Cancel leaves PlaylistOnTop at 1.
  AnswerOptions([](options::frmOptions& options) {
    EXPECT_EQ(options.windowTitle(), " Setup options");
    EXPECT_EQ(options.tbsOptions->count(), 3);
    EXPECT_EQ(options.tbsOptions->tabText(1), "&Player options");
    EXPECT_EQ(options.tbsOptions->tabToolTip(2), "Edit playlist options");
    EXPECT_EQ(options.tbsOptions->currentIndex(), 0);
    EXPECT_TRUE(options.rdStatusbar[1]->isChecked());
    EXPECT_FALSE(options.chkStatusbar->isChecked());
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(options.chkListView[n]->isChecked());
    EXPECT_TRUE(options.chkPlaylistPlayMode->isChecked());
    EXPECT_TRUE(options.chkPlayerShort->isChecked());
    EXPECT_FALSE(options.cmdApply->isEnabled());
    options.chkPlaylistOnTop->click();
    EXPECT_TRUE(options.cmdApply->isEnabled()) << "every box enables Apply";
    options.cmdCancel->click();
  });
  window->mnuEditOptions->trigger();
  EXPECT_EQ(window->settings().PlaylistOnTop, 1);
}

// Hiding the player and keeping it on top reach only the players commanded
// through their windows; for any other the boxes are off and say why.
TEST_F(OptionsTest, PlayerWindowOptionsAreDisabledForAPlayerWithoutWindowCommands) {
  const std::string winAmp = dir.File("WINAMP.EXE");
  test::WriteFile(winAmp, "");
  const std::string mpv = dir.File("mpv");
  test::WriteFile(mpv, "");
  // WINAMP.EXE is a player commanded through its windows and mpv is not: for mpv both boxes are
  // disabled and their tips name that player, while Randomize stays enabled for both.
  for (const std::string& player : {winAmp, mpv}) {
    window->settings().PlayerPath = player;
    const bool windowPlayer = player == winAmp;
    AnswerOptions([&](options::frmOptions& options) {
      for (QCheckBox* box : {options.chkPlayerHide, options.chkPlayerOnTop}) {
        EXPECT_EQ(box->isEnabled(), windowPlayer) << player;
        EXPECT_EQ(box->toolTip().contains("No effect on " + QString::fromStdString(player)), !windowPlayer)
            << box->toolTip().toStdString();
      }
      EXPECT_TRUE(options.chkPlayerRandom->isEnabled());
      options.cmdCancel->click();
    });
    window->mnuEditOptions->trigger();
  }
}

TEST_F(OptionsTest, ColumnsAndPanelsChangeAtOnceInBothWindows) {
  // Widened first, so the last check can show that Options leaves a shown column's width alone.
  window->lvListView->setColumnWidth(2, window->Px(2500));  // Filename widened by the user
  AnswerOptions([](options::frmOptions& options) {
    options.chkListView[4]->click();  // Bitrate off
    options.chkPlaylistButtons[0]->click();  // Stop button off
    options.cmdApply->click();
    // Apply disables itself again until the next change.
    EXPECT_FALSE(options.cmdApply->isEnabled());
    options.cmdOK->click();
  });
  window->mnuEditOptions->trigger();
  // The hidden list column gets width zero, the playlist hides its own column, and the Stop panel,
  // panel 2, no longer shows.
  EXPECT_EQ(window->lvListView->columnWidth(4), 0);
  EXPECT_TRUE(playlist->lvPlaylist->isColumnHidden(4));
  EXPECT_FALSE(playlist->isPanelVisible(2));

  AnswerOptions([](options::frmOptions& options) {
    EXPECT_FALSE(options.chkListView[4]->isChecked());
    options.chkListView[4]->click();
    options.cmdOK->click();
  });
  window->mnuEditOptions->trigger();
  // Turned back on, Bitrate comes back at Px(1500) in both views.
  EXPECT_EQ(window->lvListView->columnWidth(4), window->Px(1500));
  EXPECT_FALSE(playlist->lvPlaylist->isColumnHidden(4));
  EXPECT_EQ(playlist->lvPlaylist->columnWidth(4), window->Px(1500));
  EXPECT_EQ(window->lvListView->columnWidth(2), window->Px(2500)) << "a shown column keeps its width";
}

TEST_F(OptionsTest, StatusChoicesPackIntoInfoDisplayAndRecursionChoicesFollowTheirBox) {
  AnswerOptions([](options::frmOptions& options) {
    // Choice 2 with the box on packs into InfoDisplay as 12; the recursion box off disables its
    // choices but keeps choice 2, stored as RecursiveOption 2.
    options.rdStatusbar[2]->click();
    options.chkStatusbar->click();
    options.tbsOptions->setCurrentIndex(1);
    options.chkRecursive->click();
    for (QRadioButton* choice : options.rdRecursive) EXPECT_FALSE(choice->isEnabled());
    EXPECT_TRUE(options.rdRecursive[2]->isChecked()) << "the selection stays";
    options.cmdOK->click();
  });
  window->mnuEditOptions->trigger();
  EXPECT_EQ(window->settings().InfoDisplay, 12);
  EXPECT_EQ(window->settings().Recursive, 0);
  EXPECT_EQ(window->settings().RecursiveOption, 2);
  AnswerOptions([](options::frmOptions& options) {
    EXPECT_TRUE(options.rdStatusbar[2]->isChecked());
    EXPECT_TRUE(options.chkStatusbar->isChecked());
    options.cmdCancel->click();
  });
  window->mnuEditOptions->trigger();

  // A stored value without a known choice shows, and stores, the default.
  window->settings().InfoDisplay = 7;
  AnswerOptions([](options::frmOptions& options) {
    EXPECT_TRUE(options.rdStatusbar[1]->isChecked());
    options.cmdOK->click();
  });
  window->mnuEditOptions->trigger();
  EXPECT_EQ(window->settings().InfoDisplay, 1);
}

TEST_F(OptionsTest, CtrlTabWalksThePagesRound) {
  AnswerOptions([](options::frmOptions& options) {
    // From the last page Ctrl+Tab wraps to the first, Ctrl+Shift+Tab wraps back, and Shift+Tab
    // without Ctrl leaves the page alone.
    options.tbsOptions->setCurrentIndex(2);
    options.Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(options.tbsOptions->currentIndex(), 0);
    options.Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(options.tbsOptions->currentIndex(), 2);
    options.Form_KeyDown(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(options.tbsOptions->currentIndex(), 2) << "Tab without Ctrl is no page key";
    options.cmdCancel->click();
  });
  window->mnuEditOptions->trigger();
}

TEST_F(OptionsTest, OptionsSurviveARestartThroughTheSettingsFile) {
  // The first run writes to a real settings file; the second reads it back through a new store and
  // a new window.
  const QString file = QString::fromStdString(dir.File("config/Trackwise.conf"));
  {
    platform::QtSettingsStore settings(file);
    Start(settings);
    AnswerOptions([](options::frmOptions& options) {
      // Expected after the restart: choice 3 with its box off gives InfoDisplay 3, the
      // window-position box clicked off gives SaveWinPos 0, and playlist button 4 maps to panel 6
      // as button 0 maps to panel 2.
      options.rdStatusbar[3]->click();
      options.chkWinSave->click();
      EXPECT_FALSE(options.chkExtended->isChecked()) << "extended reading is off by default";
      options.chkExtended->click();
      options.chkListView[1]->click();
      options.chkPlayerRandom->click();
      options.chkPlaylistButtons[4]->click();
      options.chkPlaylistPlayMode->click();
      options.cmdOK->click();
    });
    window->mnuEditOptions->trigger();
    // The window is closed before its store goes out of scope.
    window->close();
  }
  platform::QtSettingsStore again(file);
  Start(again);
  EXPECT_EQ(window->settings().InfoDisplay, 3);
  EXPECT_EQ(window->settings().SaveWinPos, 0);
  EXPECT_EQ(window->settings().Randomize, 1);
  EXPECT_EQ(window->settings().PlayBackMode, 0);
  EXPECT_EQ(window->settings().ExtendedReading, 1);
  EXPECT_EQ(window->lvListView->columnWidth(1), 0);
  EXPECT_FALSE(playlist->isPanelVisible(6));
  AnswerOptions([](options::frmOptions& options) {
    EXPECT_TRUE(options.rdStatusbar[3]->isChecked());
    EXPECT_FALSE(options.chkListView[1]->isChecked());
    EXPECT_FALSE(options.chkPlaylistButtons[4]->isChecked());
    EXPECT_TRUE(options.chkExtended->isChecked());
    options.cmdCancel->click();
  });
  window->mnuEditOptions->trigger();
}

TEST_F(OptionsTest, CatalogueingEveryFormatReadsTheExtendedWayAndReachesImportAndInfo) {
  // TRACKWISE_TEST_DATA names the directory of sample audio files; a FLAC and an Opus file are
  // copied into a directory three levels below music.
  const std::string formats = std::string(TRACKWISE_TEST_DATA) + "/formats/";
  const std::string music = dir.File("music/Jazz/Trio/Night/");
  std::filesystem::create_directories(music);
  std::filesystem::copy_file(formats + "flac_16_44.flac", music + "01.flac");
  std::filesystem::copy_file(formats + "opus_128.opus", music + "02.opus");
  const QString file = QString::fromStdString(dir.File("config/Trackwise.conf"));
  {
    platform::QtSettingsStore settings(file);
    Start(settings);
    AnswerOptions([](options::frmOptions& options) {
      EXPECT_FALSE(options.chkAllFormats->isChecked()) << "off by default";
      EXPECT_FALSE(options.chkExtended->isChecked());
      EXPECT_EQ(options.chkAllFormats->text(), "Also catalogue FLAC, Ogg, Opus, M4A, WAV and AIFF files");
      // Turning all formats on turns extended reading on as well.
      options.chkAllFormats->click();
      EXPECT_TRUE(options.chkExtended->isChecked()) << "the other formats are read the extended way";
      options.cmdOK->click();
    });
    dialogs.AnswerMessage(platform::MsgAnswer::kNo);  // no update of the tracks already there
    window->mnuEditOptions->trigger();
    window->close();
  }
  {
    QSettings stored(file, QSettings::IniFormat);
    // Both options are stored as "1" under the Settings group of the file.
    EXPECT_EQ(stored.value("Settings/AllAudioFormats").toString(), "1");
    EXPECT_EQ(stored.value("Settings/ExtendedReading").toString(), "1");
  }
  platform::QtSettingsStore again(file);
  Start(again);
  EXPECT_EQ(window->settings().AllAudioFormats, 1);

  // Track Info offers every format and shows what it read.
  dialogs.Clear();
  // The scripted file dialog picks the FLAC file; the info dialog is read while modal and closed
  // with OK.
  dialogs.AnswerFile(music + "01.flac");
  QString format, line, title;
  QTimer::singleShot(0, [&] {
    auto* info = qobject_cast<import::frmInfo*>(QApplication::activeModalWidget());
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->Format, nullptr);
    format = info->Format->text();
    line = info->MP3Info->text();
    title = info->Song->text();
    info->cmdOK->click();
  });
  window->mnuFileInfo->trigger();
  EXPECT_EQ(format, "FLAC, 2 channels, 16 bit");
  EXPECT_EQ(line, "476kBit/s, 44.1kHz - Time: 00:04");
  EXPECT_EQ(title, "Song Title");
  ASSERT_FALSE(dialogs.shown().empty());
  // The file dialog's filter lists FLAC right after MP3.
  EXPECT_EQ(dialogs.shown()[0].options.filter.rfind("Audio Files (*.mp3;*.flac;", 0), 0u)
      << dialogs.shown()[0].options.filter;

  // The import dialog takes them.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<import::frmImport*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Imports the music directory with the second structure choice, then Cancel closes the dialog;
    // both files land under their directory with their title and time.
    dialog->SetDirectoryPath(dir.File("music"));
    dialog->Structure[1]->click();
    dialog->cmdImport->click();
    dialog->cmdCancel->click();
  });
  window->mnuFileImport->trigger();
  EXPECT_EQ(test::QueryText(path, "SELECT group_concat(TrackName || ' ' || TrackTitle || ' ' || TrackTime, '; ') "
                                  "FROM Track WHERE TrackDirectory = '" + music + "'"),
            "01.flac Song Title 00:04; 02.opus Song Title 00:04");

  // Without the extended reading there are no other formats either.
  AnswerOptions([](options::frmOptions& options) {
    EXPECT_TRUE(options.chkAllFormats->isChecked());
    // Turning extended reading off clears all formats too, and OK stores AllAudioFormats 0.
    options.chkExtended->click();
    EXPECT_FALSE(options.chkAllFormats->isChecked());
    options.cmdOK->click();
  });
  window->mnuEditOptions->trigger();
  EXPECT_EQ(window->settings().AllAudioFormats, 0);
}

}  // namespace
}  // namespace trackwise::playlist
