// The "MP3 Player" commands of the main window on a real catalogue file:
// what Play takes from the tree, the track list and the playlist window, the
// file it writes, the player it starts, and the toolbar and menu wiring.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>
#include <cstdlib>

#include "app/frm_main.h"
#include "browser/folder_tree.h"
#include "browser/main_status_bar.h"
#include "browser/track_list_view.h"
#include "platform/mpris_control.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "playlist/frm_playlist.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/player_fakes.h"
#include "support/temp_dir.h"

namespace trackwise::player {
namespace {

using Strings = std::vector<std::string>;

// Each test gets a temporary directory holding a fixture catalogue and an executable script as the
// player. The fake adapters record what the window asks of windows, processes and the remote
// control, and the test reads those records through the raw pointers below.
class PlayerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pointing XDG_CACHE_HOME into the temporary directory puts the playlist file at playlistFile;
    // TearDown unsets it so later tests don't inherit it.
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    test::CreateCatalogue(catalogue);
    test::ExecSql(catalogue, test::kPlayFixture);
    // A bare shell script made executable, so the stored player path names a runnable file; its
    // starts are recorded by the fake starter.
    test::WriteFile(player, "#!/bin/sh\n");
    ::chmod(player.c_str(), 0755);
  }
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

  // The main window after its load and first activation on the fixture.
  std::unique_ptr<app::frmMain> Start() {
    // Both paths are written to the store before Form_Load, which reads the catalogue and player
    // from the General group.
    store.Write("General", "Database", catalogue);
    store.Write("General", "MP3 Player", player);
    PlayerAdapters adapters;
    auto windowsFake = std::make_unique<test::RecordingWindows>();
    auto starterFake = std::make_unique<test::FakeStarter>();
    auto remoteFake = std::make_unique<test::FakeRemote>();
    // The raw pointers are taken before the unique_ptrs move into the adapters, since the
    // moved-from pointers are empty afterwards; they stay usable only while the window that
    // received them lives.
    windows = windowsFake.get();
    starter = starterFake.get();
    remote = remoteFake.get();
    adapters.windows = std::move(windowsFake);
    adapters.processes = std::move(starterFake);
    adapters.remote = std::move(remoteFake);
    auto window = std::make_unique<app::frmMain>(dialogs, store, std::move(adapters));
    // A no-op end hook replaces the program's own end action.
    window->setEndProgram([] {});
    // Load first, then the first activation; a player left running by an earlier window is taken
    // on at this activation.
    window->Form_Load();
    window->Form_Activate();
    return window;
  }
  std::string Playlist() const { return test::ReadFile(playlistFile); }
  // Every recorded start must name the configured player; only the argument lists are returned,
  // one per start, in start order.
  std::vector<Strings> StartedArguments() const {
    std::vector<Strings> args;
    for (const auto& start : starter->starts) {
      EXPECT_EQ(start.first, player);
      args.push_back(start.second);
    }
    return args;
  }

  test::TempDir dir;
  std::string catalogue = dir.File("Music Collection.mdb");
  std::string player = dir.File("player");
  // Fixed path under the cache set in SetUp; Playlist() reads it back as raw text, so the "\r\n"
  // line ends are checked too.
  std::string playlistFile = dir.File("cache/Trackwise/TEMP$$$$.M3U");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  test::RecordingWindows* windows = nullptr;
  test::FakeStarter* starter = nullptr;
  test::FakeRemote* remote = nullptr;
};

// An album with no artist gets one tree node under each category it has tracks in, keyed by album
// and category; playing the node under Rock plays only Rock's two tracks, whether from the tree or
// from a list entry dropped into the playlist window.
TEST_F(PlayerWindowTest, AnAlbumWithoutAnArtistPlaysItsCategorysTracksFromTheTreeAndThePlaylistWindow) {
  // Emptying every table first leaves only the shared-album fixture in the catalogue.
  test::ExecSql(catalogue, std::string("DELETE FROM Track; DELETE FROM Album; DELETE FROM Artist; DELETE FROM Category;") +
                               test::kSharedAlbumFixture);
  auto window = Start();
  QTreeWidgetItem* rockLive = window->tvTreeView->FindNode("AL 7/C 1");
  ASSERT_NE(rockLive, nullptr);
  EXPECT_EQ(rockLive->parent(), window->tvTreeView->FindNode("C 1"));
  ASSERT_NE(window->tvTreeView->FindNode("AL 7/C 2"), nullptr) << "and one under Pop";
  window->tvTreeView->setCurrentItem(rockLive);
  ASSERT_EQ(window->lvListView->EntryCount(), 2);
  EXPECT_EQ(window->lvListView->EntryAt(0).text, "r1");
  window->mnuPlayerPlay->trigger();
  const std::string rock = "/rock/r1.mp3\r\n/rock/r2.mp3\r\n";
  EXPECT_EQ(Playlist(), rock);

  // Rock's list entry for it, dragged into the playlist window and played
  // from there.
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("C 1"));
  // The entry's drag data is handed to HandleDrop directly, without a real drag, and deleted
  // afterwards because the drop event does not own it.
  browser::TrackListView* list = window->lvListView;
  ASSERT_EQ(list->EntryAt(1).text, "Live");
  list->SelectRow(1);
  playlist::frmPlaylist* playlist = window->playlistWindow();
  QMimeData* dragged = list->model()->mimeData(list->details()->selectionModel()->selectedRows(0));
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
  playlist->lvPlaylist->HandleDrop(&drop);
  delete dragged;
  ASSERT_EQ(playlist->EntryCount(), 1);
  // Showing the playlist window makes it, not the tree, the source Play reads; its one album entry
  // expands to the same two files.
  window->mnuViewPlaylist_Click();
  ASSERT_TRUE(playlist->isVisible());
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), rock);
}

TEST_F(PlayerWindowTest, TheMenuHoldsThePlayerCommandsInOrder) {
  auto window = Start();
  Strings menus;
  for (QAction* action : window->menuBar()->actions()) menus.push_back(action->text().toStdString());
  EXPECT_EQ(menus, (Strings{"&File", "&Edit", "&View", "&MP3 Player", "&Help"}));
  Strings items;
  for (QAction* action : window->mnuPlayer->actions()) items.push_back(action->text().toStdString());
  // The empty texts are the separators between the command groups.
  EXPECT_EQ(items, (Strings{"&Go!", "Select", "", "&Play", "Pa&use", "&Stop", "&Previous Track", "&Next Track", "",
                            "Se&t the alarm timer"}));
}

TEST_F(PlayerWindowTest, PlayFromTheTreeFollowsTheNodeAndWhatTheListShows) {
  auto window = Start();
  // Blues is selected and collapsed, and its list shows its two tracks.
  window->mnuPlayerPlay->trigger();
  // Collapsed, the node plays just the two tracks its list shows, and the player is started with
  // the playlist file as its only argument.
  EXPECT_EQ(Playlist(), "/m/outro.mp3\r\n/m/intro.mp3\r\n");
  EXPECT_EQ(StartedArguments(), (std::vector<Strings>{{playlistFile}}));

  // Expanded, the same node also plays the tracks of the folders below it, seven files in all; the
  // toolbar's Play key does what the menu item does, and this is the second start.
  window->tvTreeView->currentItem()->setExpanded(true);
  window->tbToolBar_ButtonClick("Play");
  EXPECT_EQ(Playlist(), "/m/o.mp3\r\n/m/e.mp3\r\n/m/a.mp3\r\n/m/b.mp3\r\n/m/loose.mp3\r\n/m/outro.mp3\r\n/m/intro.mp3\r\n");
  EXPECT_EQ(starter->starts.size(), 2u);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PlayerWindowTest, AfterAClickInTheListPlayTakesItsSelection) {
  auto window = Start();
  browser::Browser& browser = window->browser();
  // A click in the list makes the list, not the tree, what Play reads from now on.
  browser.lvListView_Click();
  auto rowOf = [&](const std::string& text) {
    for (int row = 0; row < window->lvListView->EntryCount(); ++row) {
      if (window->lvListView->EntryAt(row).text == text) return row;
    }
    return -1;
  };
  window->lvListView->SelectRow(rowOf("Blues Intro"));
  // The false second argument adds the row to the selection instead of replacing it, so two
  // selected entries give two files.
  window->lvListView->SelectRow(rowOf("alpha"), false);
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "/m/o.mp3\r\n/m/intro.mp3\r\n");

  // A double-click (or Enter) on a track plays that one file.
  window->lvListView->SelectRow(rowOf("Blues Intro"));
  // A double-click passes the track's own file to the player instead of the playlist file.
  browser.lvListView_DblClick();
  EXPECT_EQ(StartedArguments().back(), Strings{"/m/intro.mp3"});

  // An empty list: the file is made empty and nothing starts.
  window->lvListView->Clear();
  // The start count is taken first, so the check below proves this Play added no start.
  const std::size_t starts = starter->starts.size();
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "");
  EXPECT_EQ(starter->starts.size(), starts);
}

TEST_F(PlayerWindowTest, AVisiblePlaylistWindowIsPlayedAndTheMainWindowMinimized) {
  auto window = Start();
  window->show();
  playlist::frmPlaylist* list = window->playlistWindow();
  ASSERT_NE(list, nullptr);
  // With the playlist window still hidden, Play reads the tree.
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "/m/outro.mp3\r\n/m/intro.mp3\r\n") << "hidden: the tree plays";

  window->mnuViewPlaylist_Click();
  ASSERT_TRUE(list->isVisible());
  const std::size_t starts = starter->starts.size();
  // A visible but empty playlist window is played: the file is emptied, nothing starts and the
  // main window stays as it was.
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "");
  EXPECT_EQ(starter->starts.size(), starts) << "an empty playlist starts nothing";
  EXPECT_FALSE(window->isMinimized());

  // Entries expand in order: an album entry gives its tracks, a track entry its file, and a
  // repeated entry plays again, so three entries make five lines; only a Play that starts
  // something minimizes the main window.
  list->AppendEntry({catalogue::Table::kAlbum, 3, "Live", {}});
  list->AppendEntry({catalogue::Table::kTrack, 5, "Big one", {}});
  list->AppendEntry({catalogue::Table::kAlbum, 3, "Live", {}});
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "/m/a.mp3\r\n/m/b.mp3\r\n/m/big.mp3\r\n/m/a.mp3\r\n/m/b.mp3\r\n");
  EXPECT_TRUE(window->isMinimized());

  // "Play only selected entries" (on by default) with one selected.
  list->lvPlaylist->topLevelItem(1)->setSelected(true);
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "/m/big.mp3\r\n");
  // PlayBackMode 0 turns the selection rule off, so the whole playlist plays again despite the
  // selected row.
  window->settings().PlayBackMode = 0;
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(Playlist(), "/m/a.mp3\r\n/m/b.mp3\r\n/m/big.mp3\r\n/m/a.mp3\r\n/m/b.mp3\r\n");
}

TEST_F(PlayerWindowTest, OverTheLimitShowsOneMessageAndPlaysTheFirst2048) {
  // 2500 tracks in one category: the first 2048 are written and played, 2500 - 2048 = 452 are
  // counted as dropped, and one message box reports the limit.
  test::ExecSql(catalogue, test::ManyTracksSql(2500));
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("C 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "Too many files, maximum is 2048");
  EXPECT_EQ(dialogs.shown()[0].title, "Trackwise");
  EXPECT_EQ(window->player().lastOutcome().droppedFull, 452);
  std::string content = Playlist();
  // Every line ends in "\r\n", so counting '\n' counts the lines.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2048);
  EXPECT_EQ(starter->starts.size(), 1u);
}

TEST_F(PlayerWindowTest, APlaylistFileThatCannotBeWrittenIsReportedAndNothingStarts) {
  // A plain file where the cache directory should be makes the Trackwise directory below it
  // impossible to create; the report starts with that path and no player starts.
  test::WriteFile(dir.File("cache"), "a file where the cache directory should be");
  auto window = Start();
  window->mnuPlayerPlay->trigger();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text.rfind("Cannot make the directory " + dir.File("cache"), 0), 0u)
      << dialogs.shown()[0].text;
  EXPECT_TRUE(starter->starts.empty());
}

TEST_F(PlayerWindowTest, ACatalogueLockedByAnotherProgramPlaysNothingAndIsNotCalledDamaged) {
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("C 1"));
  window->mnuPlayerPlay->trigger();
  // A first Play without any lock gives the playlist content and start count the locked attempt is
  // compared against.
  const std::string before = Playlist();
  ASSERT_FALSE(before.empty());
  const std::size_t starts = starter->starts.size();
  dialogs.Clear();

  // Another program holds the file past the busy wait.
  sqlite3* other = nullptr;
  // A second connection opens an exclusive transaction and writes, so the window's reads wait past
  // its busy timeout and fail.
  ASSERT_EQ(sqlite3_open(catalogue.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Track SET TrackName = TrackName;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(starter->starts.size(), starts) << "a partial list is not played";
  EXPECT_EQ(Playlist(), before) << "nor written";
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const std::string& text = dialogs.shown()[0].text;
  EXPECT_NE(text.find("locked by another program"), std::string::npos) << text;
  // The message must call the file locked and must not call it damaged.
  EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
  // Nothing comes back later as damage.
  window->Form_Activate();
  EXPECT_EQ(dialogs.shown().size(), 1u);

  // Rolling back and closing the other connection frees the file; the next Play starts the player
  // again and adds no message.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(starter->starts.size(), starts + 1) << "once the lock is gone, Play works again";
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

// One player at a time: a new Play ends the player we started (over its
// remote control, then by a signal to its process group) before it starts
// the next.
TEST_F(PlayerWindowTest, ANewPlayEndsThePlayerStartedBefore) {
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("C 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_EQ(starter->starts.size(), 1u);
  EXPECT_TRUE(starter->signalsSent.empty());
  // With found set, the fake remote reports our player on the bus, so the next Play first sends it
  // Quit, then sends SIGTERM to the pid the fake starter gave, 4242, and only then starts again.
  remote->found = true;
  window->mnuPlayerPlay->trigger();
  EXPECT_EQ(remote->sent, std::vector<platform::RemoteCommand>{platform::RemoteCommand::kQuit});
  EXPECT_EQ(starter->signalsSent, (std::vector<std::pair<pid_t, int>>{{4242, SIGTERM}}));
  EXPECT_EQ(starter->starts.size(), 2u) << "started once the first had ended";
  EXPECT_TRUE(dialogs.shown().empty()) << "ended by us: no \"ended at once\"";
  EXPECT_EQ(remote->ended, std::vector<bool>{false});
}

// What the player says it plays, shown by the window: the catalogue's names
// for a track of the last Play, the player's own for any other.
TEST_F(PlayerWindowTest, WhatThePlayerPlaysIsShownAndClearedWhenItEnds) {
  auto window = Start();
  // AL 3's two tracks, a and b, become the last Play, so the player's path /m/b.mp3 below names a
  // catalogue row.
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 3"));
  window->mnuPlayerPlay->trigger();
  ASSERT_EQ(Playlist(), "/m/a.mp3\r\n/m/b.mp3\r\n");
  using State = platform::NowPlaying::State;
  platform::NowPlaying now;
  now.state = State::kPlaying;
  now.title = "tag title";
  now.path = "/m/b.mp3";
  // 125.4 seconds in microseconds, shown in whole minutes and seconds as 2:05.
  now.lengthUs = 125'400'000;
  remote->listener.nowPlaying(now);
  QLabel* shown = window->sbStatusBar->nowPlayingPanel();
  const std::string expected = window->player().NowPlayingText();
  EXPECT_EQ(expected.rfind("Playing: ", 0), 0u);
  EXPECT_NE(expected.find(" (2:05)"), std::string::npos) << expected;
  // For a track of the last Play the catalogue's names are used, so the player's tag title never
  // appears.
  EXPECT_EQ(expected.find("tag title"), std::string::npos) << "the catalogue names its own track: " << expected;
  EXPECT_EQ(shown->text().toStdString(), expected);
  // Playing insets panel 3 of the playlist window; the paused state below insets panel 4 instead.
  EXPECT_TRUE(window->playlistWindow()->isPanelInset(3));

  now.state = State::kPaused;
  // A path outside the last Play and a length of -1: the text is the player's own artist and
  // title, with no length.
  now.path = "/elsewhere/x.mp3";
  now.artist = "Someone";
  now.lengthUs = -1;
  remote->listener.nowPlaying(now);
  EXPECT_EQ(shown->text(), "Paused: Someone - tag title");
  EXPECT_TRUE(window->playlistWindow()->isPanelInset(4));
  EXPECT_FALSE(window->playlistWindow()->isPanelInset(3));

  // A menu item's tip, and news from the player while it shows: nothing is
  // drawn over the tip's text; now playing comes back after it.
  const QString tip = "Open a catalogue";
  window->show();
  window->sbStatusBar->showMessage(tip);
  now.title = "another title";
  remote->listener.nowPlaying(now);
  QApplication::processEvents();
  // Every visible child except the size grip must start to the right of the tip's text width plus
  // a ten-pixel margin.
  const int tipRight = window->sbStatusBar->fontMetrics().horizontalAdvance(tip) + 10;
  for (QWidget* child : window->sbStatusBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->isVisible() && !child->inherits("QSizeGrip")) {
      EXPECT_GE(child->geometry().left(), tipRight) << child->objectName().toStdString() << " covers the tip";
    }
  }
  // Clearing the tip shows the panel again with the news that came while the tip showed.
  window->sbStatusBar->clearMessage();
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->text(), "Paused: Someone - another title");

  // A default NowPlaying empties the text and hides the panel.
  remote->listener.nowPlaying({});
  EXPECT_EQ(shown->text(), "");
  EXPECT_FALSE(shown->isVisibleTo(window.get()));

  // The tool bar's Pause button shows the player's state, not its own click.
  auto* pauseButton = window->tbToolBar->findChild<QToolButton*>("Pause");
  ASSERT_NE(pauseButton, nullptr);
  QAction* pause = pauseButton->defaultAction();
  // Triggering Pause sends PlayPause, but the check mark follows only the player's reported state:
  // off while nothing plays, on once a paused state arrives.
  pause->trigger();
  EXPECT_FALSE(pause->isChecked()) << "nothing plays";
  EXPECT_EQ(remote->sent.back(), platform::RemoteCommand::kPlayPause);
  now.state = State::kPaused;
  remote->listener.nowPlaying(now);
  EXPECT_TRUE(pause->isChecked());
}

// Pause, Next and Stop with nothing of ours playing say so in the status
// bar; no box asks to be clicked away.
TEST_F(PlayerWindowTest, CommandsWithNothingPlayingSaySoInTheStatusBar) {
  auto window = Start();
  // Each command's status text is cleared first, so each check sees the message its own command
  // left.
  for (QAction* command : {window->mnuPlayerPause, window->mnuPlayerNext, window->mnuPlayerStop}) {
    window->sbStatusBar->clearMessage();
    command->trigger();
    EXPECT_EQ(window->sbStatusBar->currentMessage().toStdString(), "Nothing that Trackwise started is playing.")
        << command->objectName().toStdString();
  }
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_TRUE(remote->sent.empty());
  EXPECT_FALSE(window->mnuPlayerPause->isChecked());
  // A command the remote control could not deliver, too.
  remote->listener.dropped("The player did not start playing in time, so the command was not sent.");
  EXPECT_EQ(window->sbStatusBar->currentMessage().toStdString(),
            "The player did not start playing in time, so the command was not sent.");
  EXPECT_TRUE(dialogs.shown().empty());
}

// A player still playing when Trackwise ends is taken on by the next start:
// Stop reaches it, and Play ends it before it starts another.
TEST_F(PlayerWindowTest, APlayerLeftPlayingIsTakenOnByTheNextStart) {
  {
    // The first window closes with its player still running; the next Start makes new fakes, so
    // their records below hold only what the second window did.
    auto window = Start();
    window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 3"));
    window->mnuPlayerPlay->trigger();
    ASSERT_EQ(starter->starts.size(), 1u);
    window->close();  // the player plays on
  }
  auto window = Start();
  // At its first activation the new window takes on the earlier player's pid, 4242, and hands it
  // to the remote control.
  ASSERT_EQ(starter->adopted.size(), 1u) << "taken on at the first activation";
  EXPECT_EQ(starter->adopted[0].first, 4242);
  EXPECT_EQ(remote->started, std::vector<pid_t>{4242});
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 3"));
  window->mnuPlayerPlay->trigger();
  // Play ends the adopted player with SIGTERM before its own single start.
  EXPECT_EQ(starter->signalsSent, (std::vector<std::pair<pid_t, int>>{{4242, SIGTERM}})) << "one player at a time";
  EXPECT_EQ(starter->starts.size(), 1u);
}

TEST_F(PlayerWindowTest, ToolbarButtonsRunTheirCommands) {
  // A player file named WINAMP.EXE is commanded through window messages, recorded by
  // RecordingWindows; Go starts it with no arguments.
  test::WriteFile(dir.File("WINAMP.EXE"), "");
  player = dir.File("WINAMP.EXE");
  auto window = Start();
  window->tbToolBar_ButtonClick("Go");
  EXPECT_EQ(StartedArguments(), (std::vector<Strings>{{}}));
  for (const char* key : {"Stop", "Pause", "Prev", "Next"}) window->tbToolBar_ButtonClick(key);
  std::vector<std::int64_t> points;
  // Only messages with code 513 are kept; their lParam values come one per key, in the order Stop,
  // Pause, Prev, Next.
  for (const auto& sent : windows->sent) {
    if (sent.message == 513) points.push_back(sent.lParam);
  }
  EXPECT_EQ(points, (std::vector<std::int64_t>{0x57005A, 0x570041, 0x570013, 0x57006F}));

  // From the toolbar and the menu alike, the alarm shows an OK-only box with the text "!" and no
  // icon, one box per call.
  window->tbToolBar_ButtonClick("Alarm");
  window->mnuPlayerAlarm->trigger();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  for (const auto& shown : dialogs.shown()) {
    EXPECT_EQ(shown.text, "!");
    EXPECT_EQ(shown.buttons, platform::MsgButtons::kOk);
    EXPECT_EQ(shown.icon, platform::MsgIcon::kNone);
  }
}

TEST_F(PlayerWindowTest, SelectStoresThePlayerThatTheExitWritesBack) {
  auto window = Start();
  const std::string chosen = dir.File("other player");
  test::WriteFile(chosen, "");
  // The scripted file dialog answers with the chosen file; ClearWrites leaves only what Select and
  // the exit write for the checks below.
  dialogs.AnswerFile(chosen);
  store.ClearWrites();
  window->mnuPlayerSelect->trigger();
  EXPECT_EQ(window->settings().PlayerPath, chosen);
  // Select writes the path under Settings at once; Form_Unload copies it under General, where
  // Start sets the player.
  EXPECT_EQ(store.Read("Settings", "MP3 Player"), chosen);
  window->Form_Unload();
  EXPECT_EQ(store.Read("General", "MP3 Player"), chosen);
}

TEST(MprisControl, WithoutASessionBusACommandReturnsAtOnceAndIsReportedDropped) {
  // The window tests run without a session bus (see the test main).
  platform::MprisControl control({200, 300});
  std::vector<std::string> dropped;
  control.SetListener({[&](const std::string& why) { dropped.push_back(why); }, {}});
  control.Started(::getpid(), {});
  QElapsedTimer clock;
  clock.start();
  control.Send(platform::RemoteCommand::kNext);
  control.Send(platform::RemoteCommand::kStop);
  // Both Sends must return within 100 ms. The failure report arrives only while events are pumped,
  // for up to five seconds, and one more pump lets any second report arrive before the count: the
  // two commands share one message and no player bus name is known.
  EXPECT_LT(clock.elapsed(), 100);
  while (dropped.empty() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::processEvents();
  ASSERT_EQ(dropped.size(), 1u) << "one message for the two";
  EXPECT_NE(dropped[0].find("was not sent"), std::string::npos) << dropped[0];
  EXPECT_FALSE(control.PlayerBusName().has_value());
}

TEST(MprisControl, DescendantsAreFoundThroughTheirParents) {
  // The first argument is the process checked, the second the possible ancestor: the test process
  // descends from its parent, not the reverse, and a pid no running process is expected to hold
  // matches nothing.
  EXPECT_TRUE(platform::IsSameOrDescendant(::getpid(), ::getpid()));
  EXPECT_TRUE(platform::IsSameOrDescendant(::getpid(), ::getppid()));
  EXPECT_FALSE(platform::IsSameOrDescendant(::getppid(), ::getpid()));
  EXPECT_FALSE(platform::IsSameOrDescendant(999999999, ::getpid()));
}

// A player names its track by URL; the track's path is its bytes, whatever
// their encoding, so that a name that is not UTF-8 finds its catalogue row.
TEST(MprisControl, AUrlGivesThePathsBytes) {
  const std::pair<const char*, std::string> cases[] = {
      {"file:///music/Caf%E9.mp3", "/music/Caf\xE9.mp3"},
      {"file:///music/Caf%C3%A9.mp3", "/music/Caf\xC3\xA9.mp3"},
      {"file:///music/Caf\xC3\xA9.mp3", "/music/Caf\xC3\xA9.mp3"},
      {"file:///music/a%20b%25.mp3", "/music/a b%.mp3"},
      {"http://example.com/a.mp3", ""},
      {"", ""},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(platform::LocalPathOfUrl(QString::fromUtf8(url)), path) << url;
}

TEST_F(PlayerWindowTest, ATrackWhoseNameIsNotUtf8IsNamedByItsRow) {
  // Stores raw bytes that are not valid UTF-8 as the name of track 3.
  test::ExecSql(catalogue, "UPDATE Track SET TrackName = CAST(X'4361E92E6D7033' AS TEXT) WHERE TrackID = 3;");
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 3"));
  window->mnuPlayerPlay->trigger();
  platform::NowPlaying now;
  now.state = platform::NowPlaying::State::kPlaying;
  now.title = "Ca\xEF\xBF\xBD.mp3";  // the player's guess
  // The URL's path carries the same bytes as the stored name, so the row is found and its
  // catalogue names, not the player's title, make the text.
  now.path = platform::LocalPathOfUrl("file:///m/Ca%E9.mp3");
  remote->listener.nowPlaying(now);
  EXPECT_EQ(window->player().NowPlayingText(), "Playing: Band - song a (02:00)");
}

}  // namespace
}  // namespace trackwise::player
