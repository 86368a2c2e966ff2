// The main window's life: first run, first activation, exit, second run, the
// recent list and damaged settings files, on real widgets and a real
// settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>

#include "app/frm_main.h"
#include "platform/window_placement.h"
#include "browser/track_list_view.h"
#include "common/twips.h"
#include "platform/qt_settings_store.h"
#include "platform/scripted_dialogs.h"
#include "playlist/frm_playlist.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

namespace fs = std::filesystem;
using platform::AvailableScreens;
using platform::PlaceBeside;
using platform::PlaceOnScreens;
using platform::TwipsRect;

// Each test runs inside a fresh temporary folder made the working directory, so relative names
// such as "Music Collection.mdb" resolve there, and the settings file lives under config/ in that
// same folder. ScriptedDialogs records every dialog shown and replies with answers queued through
// AnswerMessage and AnswerFile. `ended` counts calls of the end-program callback, so exit paths
// can be checked without quitting the process.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous directory is kept so TearDown can restore it; otherwise a later test would
    // start inside a deleted temporary folder.
    previousDir_ = fs::current_path();
    fs::current_path(dir.path());
  }
  void TearDown() override { fs::current_path(previousDir_); }

  // Creates the main window on the settings file and runs its load and
  // first activation, as the entry and the first show do.
  std::unique_ptr<frmMain> Start(platform::SettingsStore& store) {
    // The window gets the fixture's dialogs and the caller's store, so each test decides which
    // settings file a run reads and writes.
    auto window = std::make_unique<frmMain>(dialogs, store);
    // Replaces ending the program with a counter; several tests expect exactly 0 or 1 here.
    window->setEndProgram([this] { ++ended; });
    // Load runs before activation, matching the order of a real start; the catalogue choice and
    // its dialogs happen in these two calls.
    window->Form_Load();
    window->Form_Activate();
    return window;
  }

  // A fresh QSettings reads what is on disk right now rather than a cached copy. "<absent>" is the
  // fallback so a key never written can be told apart from one written empty.
  std::string Stored(const char* section, const char* key) {
    QSettings file(settingsPath, QSettings::IniFormat);
    return file.value(QString(section) + "/" + key, "<absent>").toString().toStdString();
  }

  test::TempDir dir;
  // Members are built in declaration order, and `dir` is declared above, so its folder exists
  // before this path is formed from it.
  QString settingsPath = QString::fromStdString(dir.File("config/Trackwise/Trackwise.conf"));
  platform::ScriptedDialogs dialogs;
  int ended = 0;

 private:
  fs::path previousDir_;
};

TEST_F(LifecycleTest, FirstRunOpensTheDefaultCatalogueWithDefaultLayout) {
  test::CreateCatalogue("Music Collection.mdb");
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);

  // The default catalogue exists in the working folder, so no offer or file dialog is needed.
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Music Collection.mdb'");
  EXPECT_EQ(window->pos(), QPoint(window->Px(1000), window->Px(1000)));
  // The default's share of an 800 x 600 screen (6500 x 6000 twips), of this one.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // No stored size, so the window takes the same share of this screen as 6500 x 6000 twips took of
  // 800 x 600; on 1366 x 768 that is 1366 x 6500 / 12000 ≈ 740 by 768 x 6000 / 9000 = 512.
  EXPECT_NEAR(window->width(), screen.width() * 6500.0 / 12000.0, 1);
  EXPECT_NEAR(window->height(), screen.height() * 6000.0 / 9000.0, 1);
  // With no stored ViewMode the list opens in details mode, and menu entry 3 is the one checked
  // for it.
  EXPECT_EQ(window->lvListView->viewMode(), browser::TrackListView::kDetails);
  EXPECT_TRUE(window->mnuViewListMode[3]->isChecked());
  // Columns 0 to 4 keep the default width exactly; only column 5 may grow to fill the view.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(window->lvListView->columnWidth(c), window->Px(1500));
  EXPECT_GE(window->lvListView->columnWidth(5), window->Px(1500)) << "the last column takes the free width";
  EXPECT_FALSE(window->tbToolBar->isHidden());
  EXPECT_FALSE(window->sbStatusBar->isHidden());
  EXPECT_TRUE(window->mnuViewToolbar->isChecked() && window->mnuViewStatusBar->isChecked());

  // The separator and the first recent entry appear because one catalogue has been opened; the
  // unused slots stay hidden.
  EXPECT_TRUE(window->mnuFileBar3->isVisible());
  EXPECT_TRUE(window->mnuFileMRU[0]->isVisible());
  // The catalogue is named from the root: one file, one name.
  EXPECT_EQ(window->mnuFileMRU[0]->text().toStdString(), "&1 " + dir.File("Music Collection.mdb"));
  EXPECT_FALSE(window->mnuFileMRU[1]->isVisible());

  // The playlist window exists, hidden, with its panels and size.
  ASSERT_NE(window->playlistWindow(), nullptr);
  EXPECT_FALSE(window->playlistWindow()->isVisible());
  // The hidden playlist window already has its default size and all panels 2 to 6 on, before any
  // setting has been saved.
  EXPECT_EQ(window->playlistWindow()->size(), QSize(window->Px(4800), window->Px(3600)));
  for (int panel = 2; panel <= 6; ++panel) EXPECT_TRUE(window->playlistWindow()->isPanelVisible(panel));

  // Until the window closes, only the catalogue's path has been written.
  EXPECT_EQ(Stored("Settings", "Database"), dir.File("Music Collection.mdb"));
  QSettings file(settingsPath, QSettings::IniFormat);
  // Only the catalogue path is written at start; layout keys wait for the unload.
  EXPECT_EQ(file.allKeys(), QStringList{"Settings/Database"});
  EXPECT_EQ(ended, 0);
}

TEST_F(LifecycleTest, ExitWritesTheSettingsAndTheNextRunRestoresThem) {
  test::CreateCatalogue("Music Collection.mdb");
  test::CreateCatalogue("Other.mdb");
  const std::string other = dir.File("Other.mdb");
  {
    platform::QtSettingsStore store(settingsPath);
    auto window = Start(store);
    // Setting the path and loading the database the same way the menu does makes Other.mdb current
    // and moves it to the head of the recent list.
    window->current().DatabasePath = other;
    catalogue::LoadDatabase(window->current(), *window);
    window->move(window->Px(1500), window->Px(1200));
    window->resize(window->Px(9000), window->Px(7500));
    // Width 0 hides column 1; it is stored as "Heading( 2)", so each heading key's number is one
    // more than its column index (column 2 becomes "Heading( 3)" below).
    window->lvListView->setColumnWidth(1, 0);
    window->lvListView->setColumnWidth(2, window->Px(2400));
    // Menu entry 0 selects large icons, which is stored as ViewMode 0 and restored as kLargeIcons
    // on the second run.
    window->mnuViewListMode[0]->trigger();
    // Triggering the checked toolbar entry turns the toolbar off; it is stored as "False" and the
    // status bar stays "True".
    window->mnuViewToolbar->trigger();
    window->playlistWindow()->setPanelVisible(3, false);
    // Exit runs the unload, which writes every section checked below and calls the end callback
    // once.
    window->mnuFileExit->trigger();
    EXPECT_EQ(ended, 1);
  }
  // On exit the catalogue path goes under General, while the first start wrote it under Settings.
  EXPECT_EQ(Stored("General", "Database"), other);
  EXPECT_EQ(Stored("General", "Toolbar"), "False");
  EXPECT_EQ(Stored("General", "Statusbar"), "True");
  EXPECT_EQ(Stored("General", "SaveWinPos"), "1");
  EXPECT_EQ(Stored("Settings", "ViewMode"), "0");
  EXPECT_EQ(Stored("Settings", "Heading( 2)"), "0");
  EXPECT_EQ(Stored("Settings", "Heading( 3)"), "2400");
  EXPECT_EQ(Stored("Settings", "MainLeft"), "1500");
  EXPECT_EQ(Stored("Settings", "MRU( 0)"), "&1 " + other);
  EXPECT_EQ(Stored("Settings", "MRU( 1)"), "&2 " + dir.File("Music Collection.mdb"));
  // The recent list shifts down by one on each new head, so the empty third slot is written too,
  // as "&3 " with nothing after it.
  EXPECT_EQ(Stored("Settings", "MRU( 2)"), "&3 ");  // moved down, though empty
  // Hiding panel 3 is stored under "Button( 1)"; the playlist width keeps its 4800 default.
  EXPECT_EQ(Stored("Playlist", "Button( 1)"), "False");
  EXPECT_EQ(Stored("Playlist", "Width"), "4800");
  EXPECT_EQ(Stored("Playlist", "AlwaysOnTop"), "1");

  // A new store on the same file stands in for a second program start; the first window and store
  // were destroyed with their block.
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Other.mdb'");
  // Position, size, view mode, column widths, toolbar, recent list and playlist panels must all
  // come back as they were left.
  EXPECT_EQ(window->pos(), QPoint(window->Px(1500), window->Px(1200)));
  EXPECT_EQ(window->size(), QSize(window->Px(9000), window->Px(7500)));
  EXPECT_EQ(window->lvListView->viewMode(), browser::TrackListView::kLargeIcons);
  EXPECT_EQ(window->lvListView->columnWidth(1), 0);
  EXPECT_EQ(window->lvListView->columnWidth(2), window->Px(2400));
  EXPECT_TRUE(window->tbToolBar->isHidden());
  EXPECT_FALSE(window->mnuViewToolbar->isChecked());
  EXPECT_EQ(window->mnuFileMRU[0]->text().toStdString(), "&1 " + other);
  EXPECT_EQ(window->mnuFileMRU[1]->text().toStdString(), "&2 " + dir.File("Music Collection.mdb"));
  EXPECT_FALSE(window->playlistWindow()->isPanelVisible(3));
  EXPECT_TRUE(window->playlistWindow()->isPanelVisible(2));
}

// Closing the window goes through the same unload as the Exit menu: the callback fires and the
// settings are written.
TEST_F(LifecycleTest, TheCloseBoxRunsTheSameUnload) {
  test::CreateCatalogue("Music Collection.mdb");
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  window->close();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Stored("General", "Database"), dir.File("Music Collection.mdb"));
  // The last column is stored at its 1500 default even though, on screen, it may stretch wider to
  // fill the view.
  EXPECT_EQ(Stored("Settings", "Heading( 6)"), "1500");
}

// MainLeft and MainWidth are seeded so the test can show a minimized close leaves them untouched.
TEST_F(LifecycleTest, AMinimizedWindowKeepsItsStoredPlace) {
  test::CreateCatalogue("Music Collection.mdb");
  {
    QSettings seed(settingsPath, QSettings::IniFormat);
    seed.setValue("Settings/MainLeft", "2222");
    seed.setValue("Settings/MainWidth", "7777");
  }
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // While minimized, the window's geometry is not written, but view mode and tree width still are.
  window->showMinimized();
  window->mnuViewListMode[2]->trigger();
  window->close();
  EXPECT_EQ(Stored("Settings", "MainLeft"), "2222");
  EXPECT_EQ(Stored("Settings", "MainWidth"), "7777");
  // MainTop was never seeded and the minimized close does not add it, so it stays absent.
  EXPECT_EQ(Stored("Settings", "MainTop"), "<absent>");
  EXPECT_EQ(Stored("Settings", "ViewMode"), "2");
  EXPECT_NE(Stored("Settings", "TreeViewWidth"), "<absent>");
}

// ViewMode is seeded as 2 so the test can show that a mode chosen later is not stored while
// SaveWinPos is 0.
TEST_F(LifecycleTest, WithSaveWindowPositionOffOnlyColumnsAndRecentListAreWritten) {
  test::CreateCatalogue("Music Collection.mdb");
  {
    QSettings seed(settingsPath, QSettings::IniFormat);
    seed.setValue("General/SaveWinPos", "0");
    seed.setValue("Settings/ViewMode", "2");
  }
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  window->mnuViewListMode[3]->trigger();
  window->close();
  // None of the layout keys is written when SaveWinPos is 0.
  for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight", "TreeViewWidth", "SplitterLeft",
                          "ListViewLeft"}) {
    EXPECT_EQ(Stored("Settings", key), "<absent>") << key;
  }
  // Mode 3 was chosen in the menu, yet the seeded 2 remains on disk.
  EXPECT_EQ(Stored("Settings", "ViewMode"), "2");
  // Column widths and the recent list are still written, whatever SaveWinPos says.
  EXPECT_EQ(Stored("Settings", "Heading( 1)"), "1500");
  EXPECT_EQ(Stored("Settings", "MRU( 0)"), "&1 " + dir.File("Music Collection.mdb"));
  EXPECT_EQ(Stored("General", "SaveWinPos"), "0");
}

TEST_F(LifecycleTest, FirstRunWithoutTheDefaultCatalogueAsksAndCancelEndsTheProgram) {
  // Three queued answers: No to the first offer, a cancelled file dialog, then Cancel to the offer
  // shown again.
  dialogs.AnswerMessage(platform::MsgAnswer::kNo);  // choose one...
  dialogs.AnswerFile(std::nullopt);                 // ...cancelled: asked again
  dialogs.AnswerMessage(platform::MsgAnswer::kCancel);
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // The offer, the file dialog, then the same offer again: exactly three dialogs.
  ASSERT_EQ(dialogs.shown().size(), 3u);
  const auto& offer = dialogs.shown()[0];
  EXPECT_EQ(offer.buttons, platform::MsgButtons::kYesNoCancel);
  EXPECT_NE(offer.text.find("Create a new, empty catalogue"), std::string::npos) << offer.text;
  const auto& asked = dialogs.shown()[1];
  EXPECT_EQ(asked.kind, platform::ScriptedDialogs::Shown::Kind::kOpenFile);
  EXPECT_EQ(asked.options.title, "Please select default Trackwise database");
  EXPECT_EQ(asked.options.fileName, "*.mdb");
  // The file dialog asks for an existing .mdb with this title and filter.
  EXPECT_TRUE(asked.options.mustExist);
  // A cancelled file dialog leads back to the same offer text, and Cancel there ends the program.
  EXPECT_EQ(dialogs.shown()[2].text, offer.text);
  EXPECT_EQ(ended, 1);
  // Destroying the window does not run the unload, so the settings file is never created.
  window.reset();  // destroying the window does not unload it
  EXPECT_FALSE(fs::exists(settingsPath.toStdString())) << "no setting is written";
}

TEST_F(LifecycleTest, FirstRunWithoutTheDefaultCatalogueOpensTheChosenOne) {
  test::CreateCatalogue("Chosen.mdb");
  dialogs.AnswerMessage(platform::MsgAnswer::kNo);
  // Answering No, then picking a file, opens that catalogue and does not end the program.
  dialogs.AnswerFile(dir.File("Chosen.mdb"));
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Chosen.mdb'");
  EXPECT_EQ(window->current().DatabasePath, dir.File("Chosen.mdb"));
  EXPECT_EQ(ended, 0);
}

// A new user: no settings, no catalogue. The first start offers one beside
// the music (or in the data folder), made empty; nothing has to exist first.
TEST_F(LifecycleTest, FirstRunWithoutAnyCatalogueMakesOneWhereItSays) {
  // Uses the real HOME folder, so the catalogue made here lies outside the temporary folder.
  const std::string home = std::getenv("HOME");
  fs::create_directories(home + "/Music");
  const std::string made = home + "/Music/Music Collection.mdb";
  // Clears any leftover from an earlier run so the test shows that this start creates the file.
  fs::remove(made);
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  // The single dialog names the full path where the new empty catalogue is made.
  EXPECT_NE(dialogs.shown()[0].text.find(made), std::string::npos) << dialogs.shown()[0].text;
  EXPECT_TRUE(fs::exists(made));
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Music Collection.mdb'");
  EXPECT_EQ(window->current().DatabasePath, made);
  // The new path is written at once, before any unload.
  EXPECT_EQ(Stored("Settings", "Database"), made);
  EXPECT_EQ(ended, 0);
  window.reset();

  // The next start without the setting finds it there and offers to open it.
  QFile::remove(settingsPath);
  dialogs.Clear();
  platform::QtSettingsStore again(settingsPath);
  auto second = Start(again);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  // This time the single dialog offers to open the existing catalogue instead of making one.
  EXPECT_NE(dialogs.shown()[0].text.find("Open the catalogue"), std::string::npos) << dialogs.shown()[0].text;
  EXPECT_EQ(second->current().DatabasePath, made);
  // Removed by hand because it sits outside the temporary folder the fixture cleans up.
  fs::remove(made);
}

TEST_F(LifecycleTest, AWindowClosedMaximisedComesBackMaximisedWithItsSizeBehindIt) {
  test::CreateCatalogue("Music Collection.mdb");
  QSize normal;
  {
    platform::QtSettingsStore store(settingsPath);
    auto window = Start(store);
    // The window must be shown before resizing so the normal size is real and can be saved behind
    // the maximized state.
    window->show();
    window->resize(window->Px(7000), window->Px(6200));
    normal = window->size();
    window->showMaximized();
    // Lets the maximize take effect before close, so the unload sees the maximized state.
    QApplication::processEvents();
    window->close();
  }
  // Maximized is stored as a flag beside the normal geometry.
  EXPECT_EQ(Stored("Settings", "Maximized"), "1");
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  window->showNormal();
  // Leaving the maximized state gives back the size the window had before it was maximized.
  EXPECT_EQ(window->size(), normal) << "its earlier normal size behind it";
}

TEST_F(LifecycleTest, RecentItemsLoadTheirCatalogueAndAVanishedOneSaysSo) {
  for (const char* name : {"Music Collection.mdb", "A.mdb", "B.mdb"}) test::CreateCatalogue(name);
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // Loading A and then B leaves the recent list as B, A, Music Collection.
  for (const char* name : {"A.mdb", "B.mdb"}) {
    window->current().DatabasePath = dir.File(name);
    catalogue::LoadDatabase(window->current(), *window);
  }
  EXPECT_EQ(window->mnuFileMRU[2]->text().toStdString(), "&3 " + dir.File("Music Collection.mdb"));
  // Slot 1 holds A.mdb; loading it moves it to the head of the list.
  window->mnuFileMRU[1]->trigger();  // A.mdb
  EXPECT_EQ(window->windowTitle(), " Trackwise 'A.mdb'");
  EXPECT_EQ(window->mnuFileMRU[0]->text().toStdString(), "&1 " + dir.File("A.mdb"));

  // Slot 1 now holds B.mdb, whose file has just been deleted.
  fs::remove(dir.File("B.mdb"));
  window->mnuFileMRU[1]->trigger();  // B.mdb, gone
  // The title stays at the retrieving text, the current catalogue stays A, and one exclamation
  // message names B's path.
  EXPECT_EQ(window->windowTitle(), " Trackwise - Retrieving data");
  EXPECT_EQ(window->current().DatabasePath, dir.File("A.mdb")) << "A stays the current catalogue";
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_NE(dialogs.shown()[0].text.find(dir.File("B.mdb")), std::string::npos) << dialogs.shown()[0].text;
  EXPECT_EQ(dialogs.shown()[0].icon, platform::MsgIcon::kExclamation);
}

TEST_F(LifecycleTest, DamagedSettingsFilesGiveDefaultsAndNeverStopTheProgram) {
  test::CreateCatalogue("Music Collection.mdb");
  const std::string path = settingsPath.toStdString();
  fs::create_directories(fs::path(path).parent_path());
  // Each case is raw file content written over the settings file before a fresh start.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"binary noise", std::string("\x00\xff\x13[[[=\n\x01", 9) + std::string(300, '\x7f')},
      {"not INI", "this is not a settings file\n=== ??? ===\n"},
      {"truncated", "[Settings]\nMainLeft=2000\nHeading%28%201%29=9"},
      {"bad values", "[Settings]\nMainLeft=abc\nViewMode=99999\nMainWidth=\n[General]\nStatusbar=perhaps\n"},
  };
  // SCOPED_TRACE labels any failure with the case name; every case must give the default title,
  // width, view mode and status bar.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path, c.content);
    platform::QtSettingsStore store(settingsPath);
    auto window = Start(store);
    EXPECT_EQ(window->windowTitle(), " Trackwise 'Music Collection.mdb'");
    EXPECT_EQ(window->size().width(), window->Px(6500));
    EXPECT_EQ(window->lvListView->viewMode(), browser::TrackListView::kDetails);
    EXPECT_FALSE(window->sbStatusBar->isHidden());
    // Closing runs the unload, so each later case starts from its own freshly written file.
    window->close();
  }
  // A truncated file still gives what it holds.
  test::WriteFile(path, "[Settings]\nMainLeft=2000\nMainTop=15");
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // Both keys read before the file ends are used, even though the value 15 is cut short.
  EXPECT_EQ(window->pos(), QPoint(window->Px(2000), window->Px(15)));
  // Swaps in a callback that does not touch the fixture before the window goes out of scope.
  window->setEndProgram([] {});
}

// With no stored layout the window takes the share of the screen that the
// default took of an 800 x 600 screen. The test runs itself again on an
// offscreen platform whose one screen is 1366 x 768.
TEST_F(LifecycleTest, AFirstStartSizesTheWindowForTheScreenAtHand) {
  // The parent run starts a child copy of itself; the environment variable marks the child, which
  // runs the real checks below.
  if (!std::getenv("TRACKWISE_TEST_WIDE_SCREEN")) {
    const std::string config = dir.File("screens.json");
    // The offscreen platform reads this file and gives the child one 1366 x 768 screen at 96 dpi.
    test::WriteFile(config, R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1366, "height": 768,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
    environment.insert("TRACKWISE_TEST_WIDE_SCREEN", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same binary, filtered to this one test, so only its result decides the check.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LifecycleTest.AFirstStartSizesTheWindowForTheScreenAtHand"});
    // Allows the child up to 60000 ms; the merged output is attached to any failure.
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return;
  }
  // Guards the child against running on any screen other than the configured one.
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768));
  test::CreateCatalogue("Music Collection.mdb");
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // 1366 x 6500 / 12000 = 739.9 and 768 x 6000 / 9000 = 512, the share computed in the first-run
  // test.
  EXPECT_NEAR(window->width(), 740, 1);
  EXPECT_NEAR(window->height(), 512, 1);
  window->show();
  QApplication::processEvents();
  int columns = 0;
  for (int c = 0; c < 6; ++c) columns += window->lvListView->columnWidth(c);
  // The six columns together must fill the viewport, and the last two must fit inside it.
  EXPECT_GE(columns, window->lvListView->details()->viewport()->width()) << "no half-empty list";
  EXPECT_LE(window->lvListView->columnWidth(4) + window->lvListView->columnWidth(5),
            window->lvListView->details()->viewport()->width())
      << "Bitrate and Time in view";
  window->setEndProgram([] {});
  window->close();
  // A size and widths stored are kept exactly.
  test::WriteFile(settingsPath.toStdString(), "[Settings]\nMainWidth=9000\nMainHeight=6000\nHeading%28%206%29=1500\n");
  platform::QtSettingsStore stored(settingsPath);
  auto again = Start(stored);
  EXPECT_EQ(again->size(), QSize(again->Px(9000), again->Px(6000)));
  again->show();
  QApplication::processEvents();
  // A stored width is used as it is and is not stretched to fill the view.
  EXPECT_EQ(again->lvListView->columnWidth(5), again->Px(1500));
  again->setEndProgram([] {});
}

TEST_F(LifecycleTest, APlaceOffEveryScreenFallsBackToTheDefaultAndIsNotStoredAgain) {
  test::CreateCatalogue("Music Collection.mdb");
  const std::string path = settingsPath.toStdString();
  fs::create_directories(fs::path(path).parent_path());
  // Values far off every screen, plus an empty or huge width, must not place the window out of
  // sight.
  test::WriteFile(path, "[Settings]\nMainLeft=1e9\nMainTop=-5e8\nMainWidth=9e9\nMainHeight=4500\n"
                        "[Playlist]\nLeft=-2000000\nTop=100\n");
  {
    platform::QtSettingsStore store(settingsPath);
    auto window = Start(store);
    // Left, top and width fall back to the defaults; only the usable height of 4500 is kept.
    EXPECT_EQ(window->pos(), QPoint(window->Px(1000), window->Px(1000)));
    EXPECT_EQ(window->size(), QSize(window->Px(6500), window->Px(4500))) << "the height was fine";
    // The playlist window's off-screen left sends it to 0, 0.
    EXPECT_EQ(window->playlistWindow()->pos(), QPoint(0, 0));
    window->close();
  }
  // The default place, as the window stood (twips from whole pixels).
  EXPECT_LT(std::stod(Stored("Settings", "MainLeft")), 1100);
  EXPECT_LT(std::stod(Stored("Settings", "MainWidth")), 6600);
}

TEST(WindowPlacement, AWindowMustShowAGripOfItsTopEdgeOnSomeScreen) {
  const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  // At 96 dpi there are 15 twips to a pixel, so 1500 becomes 100 and 6000 x 4500 becomes 400 x
  // 300.
  const TwipsRect defaults{1000, 1000, 6500, 6000};
  struct Case {
    TwipsRect stored;
    QRect placed;
  } cases[] = {
      {{1500, 1500, 6000, 4500}, QRect(100, 100, 400, 300)},
      {{40000, 0, 6000, 4500}, QRect(2667, 0, 400, 300)},        // on the second screen
      {{-3000, 0, 6000, 4500}, QRect(-200, 0, 400, 300)},        // partly off, grip still seen
      {{-5900, 0, 6000, 4500}, QRect(67, 67, 400, 300)},         // only 7 pixels seen
      {{1500, 16400, 6000, 4500}, QRect(67, 67, 400, 300)},      // below every screen
      {{1500, 1500, 0, 4500}, QRect(100, 100, 433, 300)},        // no width: the default width
      {{1500, 1500, 6000, 2e6}, QRect(100, 100, 400, 400)},      // taller than four screens
  };
  for (const Case& c : cases) {
    // The cases trace the rule: 40000 / 15 ≈ 2667 lands on the second screen; at -5900 only 7 of
    // 400 pixels show, so the default 1000 / 15 ≈ 67 is used; a zero width takes 6500 / 15 ≈ 433;
    // a height of 2e6 takes the default 400.
    EXPECT_EQ(PlaceOnScreens(c.stored, defaults, 96, screens), c.placed)
        << c.stored.left << " " << c.stored.top << " " << c.stored.width;
  }
}

TEST(WindowPlacement, ANewPlaylistWindowGoesBesideTheMainWindow) {
  const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QSize size(320, 240);
  struct Case {
    QRect main;
    QRect placed;
  } cases[] = {
      {QRect(100, 100, 800, 600), QRect(908, 100, 320, 240)},     // to the right
      {QRect(1000, 100, 900, 600), QRect(672, 100, 320, 240)},    // no room right: to the left
      {QRect(2000, 900, 900, 600), QRect(2580, 784, 320, 240)},   // second screen, kept on it
      {QRect(0, 0, 1920, 1080), QRect(1600, 420, 320, 240)},      // maximised: over the list's side
  };
  // The cases trace the rule: 100 + 800 + 8 = 908 puts it right with an 8-pixel gap; 1000 - 8 -
  // 320 = 672 goes left; on the second screen 2900 - 320 = 2580 and 1024 - 240 = 784 keep it
  // there; a maximized main gives 1920 - 320 = 1600 and (1080 - 240) / 2 = 420.
  for (const Case& c : cases) EXPECT_EQ(PlaceBeside(c.main, size, screens), c.placed) << c.main.x();
}

TEST_F(LifecycleTest, ThePlaylistWindowFirstOpensBesideTheMainWindowAndLaterWhereItWasLeft) {
  test::CreateCatalogue("Music Collection.mdb");
  {
    platform::QtSettingsStore store(settingsPath);
    auto window = Start(store);
    // The offscreen screen is too small for beside: the list's side, below the menu.
    const QRect playlist = window->playlistWindow()->frameGeometry();
    // A first start has no stored playlist place, so the playlist window is placed by PlaceBeside
    // on the available screens.
    EXPECT_EQ(playlist, PlaceBeside(window->frameGeometry(), playlist.size(), AvailableScreens()));
    const QRect menu(window->menuBar()->mapToGlobal(QPoint(0, 0)), window->menuBar()->size());
    EXPECT_FALSE(playlist.intersects(menu)) << "the menu stays in sight";
    // Moving it here gives the next start a stored place to restore instead of placing it beside
    // again.
    window->playlistWindow()->move(40, 50);
    window->close();
  }
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  EXPECT_EQ(window->playlistWindow()->pos(), QPoint(40, 50));
  window->setEndProgram([] {});
}

TEST_F(LifecycleTest, ASettingsStoreThatCannotBeReadOrWrittenLosesNoCatalogueData) {
  test::CreateCatalogue("Music Collection.mdb");
  // A folder where the settings file should be makes both reading and writing fail.
  fs::create_directories(settingsPath.toStdString());  // a directory where the file should be
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  EXPECT_EQ(window->windowTitle(), " Trackwise 'Music Collection.mdb'");
  window->close();
  EXPECT_EQ(ended, 1);
  // After the failed settings save, the catalogue still opens from its relative name.
  EXPECT_TRUE(catalogue::Catalogue::Open("Music Collection.mdb").ok());
}

TEST_F(LifecycleTest, TheToolbarArrangementIsSavedOnlyWhenAsked) {
  test::CreateCatalogue("Music Collection.mdb");
  {
    QSettings seed(settingsPath, QSettings::IniFormat);
    // The seeded arrangement is used on start even though SaveToolbar is 0.
    seed.setValue("Toolbar/Buttons", "Play,Stop,|,About");
    seed.setValue("General/SaveToolbar", "0");
  }
  {
    platform::QtSettingsStore store(settingsPath);
    auto window = Start(store);
    QStringList keys;
    for (QAction* action : window->tbToolBar->actions()) {
      // Separators read as "|", other entries as their widget's object name, so the order can be
      // compared with the stored list.
      keys << (action->isSeparator() ? "|" : window->tbToolBar->widgetForAction(action)->objectName());
      EXPECT_TRUE(action->isVisible());
    }
    EXPECT_EQ(keys, (QStringList{"Play", "Stop", "|", "About"}));
    // With SaveToolbar at 0 the unload leaves the seeded arrangement on disk as it was.
    window->settings().SaveToolbar = 0;
    window->close();
  }
  EXPECT_EQ(Stored("Toolbar", "Buttons"), "Play,Stop,|,About");
  {
    QSettings seed(settingsPath, QSettings::IniFormat);
    seed.setValue("Toolbar/Buttons", "nonsense");
    // An arrangement that cannot be read, with saving turned on, tests the fallback and the write.
    seed.setValue("General/SaveToolbar", "1");
  }
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // The default arrangement has 19 entries: 16 buttons and 3 separators, as listed below.
  EXPECT_EQ(window->tbToolBar->actions().size(), 19) << "an unknown arrangement gives the default";
  window->close();
  // Because SaveToolbar is 1, the default arrangement replaces the unreadable one on disk.
  EXPECT_EQ(Stored("Toolbar", "Buttons"),
            "Open,Compact,Import,|,Insert,Delete,Options,|,Go,Playlist,Alarm,Info,About,|,Stop,Play,Pause,Prev,Next");
}

TEST_F(LifecycleTest, WithoutANotificationAreaTheProgramRunsWithoutItsIcon) {
  test::CreateCatalogue("Music Collection.mdb");
  platform::QtSettingsStore store(settingsPath);
  auto window = Start(store);
  // No tray icon is shown, yet the window still closes and ends the program normally.
  EXPECT_FALSE(window->trayIconShown());  // the offscreen platform has no tray
  window->close();
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace trackwise::app
