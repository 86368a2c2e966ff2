// Play through the real main window into a real mpv, remote-controlled over
// MPRIS on the session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

#include "app/frm_main.h"
#include "browser/folder_tree.h"
#include "browser/main_status_bar.h"
#include "playlist/frm_playlist.h"
#include "platform/mpris_control.h"
#include "platform/process_starter.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/mp3_fixture.h"
#include "support/silent_bus.h"
#include "support/temp_dir.h"

namespace trackwise::player {
namespace {

constexpr const char* kMprisPlugin = "/usr/lib/mpv-mpris/mpris.so";
constexpr int kWaitMs = 15000;

// Waits, keeping the window's events going, until `done` holds; false after
// the bounded wait.
bool WaitFor(const std::function<bool()>& done, int waitMs = kWaitMs) {
  const QDeadlineTimer deadline(waitMs);
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    if (done()) return true;
    QThread::msleep(50);
  }
  return done();
}

QVariant PlayerProperty(const QString& busName, const QString& property) {
  QDBusMessage get = QDBusMessage::createMethodCall(busName, "/org/mpris/MediaPlayer2",
                                                    "org.freedesktop.DBus.Properties", "Get");
  get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), property});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

std::string PlaybackStatus(const QString& busName) {
  return PlayerProperty(busName, "PlaybackStatus").toString().toStdString();
}

// The local file the player is on, from the metadata's "xesam:url".
std::string CurrentFile(const QString& busName) {
  const QVariant metadata = PlayerProperty(busName, "Metadata");
  const QVariantMap map = qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>());
  return QUrl(map.value("xesam:url").toString()).toLocalFile().toStdString();
}

class PlayerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    struct stat info {};
    ASSERT_EQ(::stat(kMprisPlugin, &info), 0) << kMprisPlugin << " missing: install mpv-mpris";
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    ::mkdir(dir.File("music").c_str(), 0755);
    for (const char* name : {"01 one.mp3", "02 two (it's \"2\").mp3", "03 three.mp3"}) {
      files.push_back(dir.File("music/") + name);
      test::WriteSilentMp3(files.back(), 60);
    }
    test::CreateCatalogue(catalogue);
    std::string sql = "INSERT INTO Category VALUES (1, 'Test'); INSERT INTO Artist VALUES (1, 'Artist', 1);"
                      "INSERT INTO Album VALUES (1, 1, 'Album'); INSERT INTO Track VALUES ";
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string name = files[i].substr(dir.File("music/").size());
      std::string quoted;
      for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      sql += (i ? ", (" : "(") + std::to_string(i + 1) + ", 1, 1, 1, 'Track " + std::to_string(i + 1) + "', '" +
             dir.File("music/") + "', '" + quoted + "', 0, 32, '01:00')";
    }
    test::ExecSql(catalogue, sql + ";");
    test::WriteFile(player, std::string("#!/bin/sh\nexec mpv --no-config --ao=null --no-video --no-terminal "
                                        "--idle=yes --load-scripts=no --script=") +
                                kMprisPlugin + " \"$@\"\n");
    ::chmod(player.c_str(), 0755);
  }
  void TearDown() override {
    for (pid_t pid : toEnd) ::kill(pid, SIGTERM);
    unsetenv("XDG_CACHE_HOME");
  }

  std::unique_ptr<app::frmMain> Start() {
    store.Write("General", "Database", catalogue);
    store.Write("General", "MP3 Player", player);
    auto window = std::make_unique<app::frmMain>(dialogs, store);
    window->setEndProgram([] {});
    window->Form_Load();
    window->Form_Activate();
    return window;
  }
  platform::MprisControl& Remote(app::frmMain& window) {
    return *dynamic_cast<platform::MprisControl*>(window.player().adapters().remote.get());
  }

  test::TempDir dir;
  std::vector<std::string> files;
  std::string catalogue = dir.File("Music Collection.mdb");
  std::string player = dir.File("play with mpv");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  std::vector<pid_t> toEnd;
};

// The unique bus name of the MPRIS player run by `pid`, if one is on the bus.
std::optional<QString> PlayerOf(pid_t pid) {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  for (const QString& name : bus->registeredServiceNames().value()) {
    if (!name.startsWith("org.mpris.MediaPlayer2.")) continue;
    if (platform::IsSameOrDescendant(static_cast<pid_t>(bus->servicePid(name).value()), pid)) {
      return bus->serviceOwner(name).value();
    }
  }
  return std::nullopt;
}

bool Running(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST_F(PlayerEndToEnd, PlayStartsMpvOnTheAlbumTheCommandsReachItAndTheWindowShowsWhatPlays) {
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
  ASSERT_TRUE(window->player().driver().startedPid());
  const pid_t first = *window->player().driver().startedPid();
  toEnd.push_back(first);

  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }))
      << "mpv never appeared on the bus";
  EXPECT_EQ(PlayerOf(first), name);
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[0] && PlaybackStatus(*name) == "Playing"; }))
      << CurrentFile(*name) << " " << PlaybackStatus(*name);
  // The catalogue's names for the track, and its length from the player.
  QLabel* playing = window->sbStatusBar->nowPlayingPanel();
  EXPECT_TRUE(WaitFor([&] { return playing->text() == "Playing: Artist - Track 1 (1:00)"; }))
      << playing->text().toStdString();
  EXPECT_TRUE(playing->isVisibleTo(window.get()));

  window->mnuPlayerNext->trigger();
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[1]; })) << CurrentFile(*name);
  EXPECT_TRUE(WaitFor([&] { return playing->text() == "Playing: Artist - Track 2 (1:00)"; }))
      << playing->text().toStdString();
  window->tbToolBar_ButtonClick("Pause");
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Paused"; })) << PlaybackStatus(*name);
  EXPECT_TRUE(WaitFor([&] { return playing->text().startsWith("Paused: Artist - Track 2"); }));

  // Paused and played again by another client: the window follows.
  QDBusMessage play = QDBusMessage::createMethodCall(*name, "/org/mpris/MediaPlayer2",
                                                     "org.mpris.MediaPlayer2.Player", "Play");
  QDBusConnection::sessionBus().call(play, QDBus::Block, 2000);
  EXPECT_TRUE(WaitFor([&] { return playing->text().startsWith("Playing: "); }));
  QDBusMessage pause = QDBusMessage::createMethodCall(*name, "/org/mpris/MediaPlayer2",
                                                      "org.mpris.MediaPlayer2.Player", "Pause");
  QDBusConnection::sessionBus().call(pause, QDBus::Block, 2000);
  EXPECT_TRUE(WaitFor([&] { return window->playlistWindow()->isPanelInset(4); })) << "the playlist's Pause panel";
  auto* pauseButton = window->tbToolBar->findChild<QToolButton*>("Pause");
  ASSERT_NE(pauseButton, nullptr);
  EXPECT_TRUE(pauseButton->isChecked());

  window->mnuPlayerStop->trigger();
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Stopped"; })) << PlaybackStatus(*name);
  EXPECT_TRUE(WaitFor([&] { return playing->text().isEmpty(); })) << playing->text().toStdString();

  // A second Play replaces the first player: one player at a time, and the
  // one that ended is collected at once (no zombie).
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(WaitFor([&] { return window->player().driver().startedPid() != first; }));
  toEnd.push_back(*window->player().driver().startedPid());
  EXPECT_FALSE(Running(first)) << "the first player was ended and collected";
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }));
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Playing"; }));

  // The player ends (not at once): everything clears, and a command goes
  // nowhere.
  WaitFor([] { return false; }, 1600);
  ::kill(*window->player().driver().startedPid(), SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !Remote(*window).PlayerBusName() && playing->text().isEmpty(); }));
  EXPECT_TRUE(WaitFor([&] { return !Running(*window->player().driver().startedPid()); }));
  EXPECT_FALSE(pauseButton->isChecked());
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
  window->mnuPlayerPause->trigger();
  EXPECT_EQ(window->sbStatusBar->currentMessage().toStdString(), "Nothing that Trackwise started is playing.");
  EXPECT_TRUE(dialogs.shown().empty()) << "said in the status bar";
}

TEST_F(PlayerEndToEnd, OnlyTheStartedPlayerIsCommandedNeverAnotherOneRunning) {
  platform::PosixProcessStarter starter;
  auto other = starter.Start(player, {files[2]});
  ASSERT_TRUE(other.ok()) << other.status().message();
  toEnd.push_back(*other);
  std::optional<QString> otherName;
  ASSERT_TRUE(WaitFor([&] { return (otherName = PlayerOf(*other)).has_value(); }));
  ASSERT_TRUE(WaitFor([&] { return PlaybackStatus(*otherName) == "Playing"; }));

  // Pause at once, before the started player is on the bus: it waits for
  // that player, and never goes to the other one.
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  window->mnuPlayerPause->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  const pid_t ours = *window->player().driver().startedPid();
  toEnd.push_back(ours);
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }));
  EXPECT_NE(*name, *otherName);
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Paused"; })) << PlaybackStatus(*name);
  EXPECT_EQ(PlaybackStatus(*otherName), "Playing");
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;

  // Once ours has ended, Stop reaches nobody (the other keeps playing).
  ::kill(ours, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return !Remote(*window).PlayerBusName(); }));
  window->mnuPlayerStop->trigger();
  EXPECT_TRUE(WaitFor([&] { return !window->sbStatusBar->currentMessage().isEmpty(); }));
  EXPECT_EQ(window->sbStatusBar->currentMessage().toStdString(), "Nothing that Trackwise started is playing.");
  QThread::msleep(300);
  EXPECT_EQ(PlaybackStatus(*otherName), "Playing");
}

// A player that hands the list to its copy already running and ends with
// status 0: the copy is the one whose current track is ours.
TEST_F(PlayerEndToEnd, AfterAHandOffTheCopyPlayingOurFilesIsCommanded) {
  platform::PosixProcessStarter starter;
  const std::string elsewhere = dir.File("elsewhere.mp3");  // in no catalogue
  test::WriteSilentMp3(elsewhere, 60);
  auto stranger = starter.Start(player, {elsewhere});
  ASSERT_TRUE(stranger.ok());
  toEnd.push_back(*stranger);
  std::optional<QString> strangerName;
  ASSERT_TRUE(WaitFor([&] { return (strangerName = PlayerOf(*stranger)).has_value(); }));

  const std::string handsOn = dir.File("hands on");
  test::WriteFile(handsOn, "#!/bin/sh\nexit 0\n");
  ::chmod(handsOn.c_str(), 0755);
  store.Write("General", "MP3 Player", handsOn);
  auto window = Start();
  window->settings().PlayerPath = handsOn;
  ASSERT_TRUE(window->tvTreeView->FindNode("AL 1"));
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  ASSERT_TRUE(WaitFor([&] { return !Running(*window->player().driver().startedPid()); }));
  window->mnuPlayerPause->trigger();  // waits for the copy

  // The copy that took our list (here: started on our first file).
  auto copy = starter.Start(player, {files[0]});
  ASSERT_TRUE(copy.ok());
  toEnd.push_back(*copy);
  std::optional<QString> copyName;
  ASSERT_TRUE(WaitFor([&] { return (copyName = PlayerOf(*copy)).has_value(); }));
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }));
  EXPECT_EQ(*name, *copyName);
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*copyName) == "Paused"; }));
  EXPECT_EQ(PlaybackStatus(*strangerName), "Playing");
  // Found in time: no "ended at once" once the check has been made.
  WaitFor([] { return false; }, 3500);
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
}

// Audacious, headless: commanded while it runs; and, with a copy already
// running, a second start hands our list to that copy and ends with status
// 0, after which the copy is commanded.
TEST_F(PlayerEndToEnd, AudaciousIsCommandedAlsoAfterItHandsTheListToItsRunningCopy) {
  if (::access("/usr/bin/audacious", X_OK) != 0) GTEST_SKIP() << "audacious is not installed";
  const std::string config = dir.File("audacious-config");
  const std::string audacious = dir.File("audacious");
  test::WriteFile(audacious, "#!/bin/sh\nXDG_CONFIG_HOME='" + config + "' XDG_DATA_HOME='" + config +
                                 "' exec /usr/bin/audacious -H \"$@\"\n");
  ::chmod(audacious.c_str(), 0755);
  store.Write("General", "MP3 Player", audacious);
  auto window = Start();
  window->settings().PlayerPath = audacious;
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  const pid_t first = *window->player().driver().startedPid();
  toEnd.push_back(first);
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }))
      << "audacious never appeared on the bus";
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[0]; })) << CurrentFile(*name);
  window->mnuPlayerNext->trigger();
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[1]; })) << CurrentFile(*name);

  // The same program started again while the first runs: the first is ours
  // no more once it is ended, so run a copy of our own as the user's.
  window->mnuPlayerStop->trigger();
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Stopped"; })) << PlaybackStatus(*name);
  platform::PosixProcessStarter starter;
  ::kill(first, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return !Remote(*window).PlayerBusName(); }));
  auto running = starter.Start(audacious, {});
  ASSERT_TRUE(running.ok());
  toEnd.push_back(*running);
  std::optional<QString> runningName;
  ASSERT_TRUE(WaitFor([&] { return (runningName = PlayerOf(*running)).has_value(); }));
  dialogs.Clear();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  EXPECT_TRUE(WaitFor([&] { return !Running(*window->player().driver().startedPid()); }))
      << "the second start hands the list on and ends";
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }))
      << "the copy that took the list was not found";
  EXPECT_EQ(*name, *runningName);
  window->mnuPlayerNext->trigger();
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*runningName) == files[1]; })) << CurrentFile(*runningName);
  WaitFor([] { return false; }, 3500);
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
}

// VLC without its window, commanded over its D-Bus control.
TEST_F(PlayerEndToEnd, VlcPlaysTheListAndObeysTheCommands) {
  if (::access("/usr/bin/vlc", X_OK) != 0) GTEST_SKIP() << "vlc is not installed";
  if (::geteuid() == 0) GTEST_SKIP() << "VLC refuses to run as root";
  const std::string vlc = dir.File("vlc");
  test::WriteFile(vlc, "#!/bin/sh\nexec /usr/bin/vlc -I dummy --control dbus --aout dummy --no-video "
                       "--no-one-instance \"$@\"\n");
  ::chmod(vlc.c_str(), 0755);
  store.Write("General", "MP3 Player", vlc);
  auto window = Start();
  window->settings().PlayerPath = vlc;
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  toEnd.push_back(*window->player().driver().startedPid());
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }))
      << "vlc never appeared on the bus";
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[0]; })) << CurrentFile(*name);
  window->mnuPlayerNext->trigger();
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[1]; })) << CurrentFile(*name);
  window->mnuPlayerPause->trigger();
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Paused"; })) << PlaybackStatus(*name);
  window->mnuPlayerStop->trigger();
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Stopped"; })) << PlaybackStatus(*name);
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
}

// Pause waits until the player plays: a player that is found on the bus but
// plays nothing (mpv started by Go!, waiting idle; VLC still loading its
// list) would take a pause for a start. Not sent in time, it is said in the
// status bar.
TEST_F(PlayerEndToEnd, PauseWaitsUntilThePlayerPlays) {
  auto window = Start();
  window->mnuPlayerGo->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  toEnd.push_back(*window->player().driver().startedPid());
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }));
  // mpv's plugin says Playing while it starts, and now and then stays on it
  // although mpv waits idle: then this player cannot show the hold.
  if (!WaitFor([&] { return PlaybackStatus(*name) == "Stopped"; }, 5000)) {
    GTEST_SKIP() << "the idle player says it is " << PlaybackStatus(*name);
  }
  window->mnuPlayerPause->trigger();
  EXPECT_TRUE(WaitFor([&] { return !window->sbStatusBar->currentMessage().isEmpty(); }));
  EXPECT_EQ(window->sbStatusBar->currentMessage().toStdString(),
            "The player did not start playing in time, so the command was not sent.");
  EXPECT_EQ(PlaybackStatus(*name), "Stopped");
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
}

TEST_F(PlayerEndToEnd, APlayerThatNeverAnswersCannotHangTheProgram) {
  platform::PosixProcessStarter starter;
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  auto silent = starter.Start(self, {"--own-bus-name", "org.mpris.MediaPlayer2.silent"});
  ASSERT_TRUE(silent.ok());
  toEnd.push_back(*silent);

  platform::MprisControl control({300, 1000});
  std::vector<std::string> dropped;
  control.SetListener({[&](const std::string& why) { dropped.push_back(why); }, {}});
  control.Started(*silent, {});
  ASSERT_TRUE(WaitFor([&] { return control.PlayerBusName().has_value(); }));
  QDeadlineTimer bound(100);
  for (auto command : {platform::RemoteCommand::kStop, platform::RemoteCommand::kPlayPause,
                       platform::RemoteCommand::kPrevious, platform::RemoteCommand::kNext}) {
    control.Send(command);
  }
  EXPECT_FALSE(bound.hasExpired()) << "commands to a silent player must not wait for it";
  WaitFor([&] { return !dropped.empty(); }, 2000);
  EXPECT_TRUE(dropped.empty()) << "sent, not answered: " << dropped[0];

  // Once the player is gone, nothing is found and nothing is sent.
  ::kill(*silent, SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !control.PlayerBusName().has_value(); }));
  control.Send(platform::RemoteCommand::kNext);
  EXPECT_TRUE(WaitFor([&] { return !dropped.empty(); }));
}

// A session bus that takes the connection and then says nothing: the
// window goes on, the command is dropped with one message, and control works
// again once a bus answers.
TEST_F(PlayerEndToEnd, AStuckBusNeverFreezesTheWindowAndControlComesBack) {
  platform::PosixProcessStarter starter;
  auto ours = starter.Start(player, {files[0]});
  ASSERT_TRUE(ours.ok());
  toEnd.push_back(*ours);
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = PlayerOf(*ours)).has_value(); }));

  const std::string realBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  test::SilentBus stuck(dir.File("stuck-bus"));
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.File("stuck-bus")).c_str(), 1);
  platform::MprisControl control({300, 1000});
  std::vector<std::string> dropped;
  control.SetListener({[&](const std::string& why) { dropped.push_back(why); }, {}});
  QElapsedTimer clock;
  clock.start();
  control.Started(*ours, {});
  control.Send(platform::RemoteCommand::kPlayPause);
  control.Send(platform::RemoteCommand::kNext);
  EXPECT_LT(clock.elapsed(), 100) << "the window never waits on the bus";
  ASSERT_TRUE(WaitFor([&] { return !dropped.empty(); }));
  EXPECT_LT(clock.elapsed(), 4000);
  EXPECT_EQ(dropped, std::vector<std::string>{"The session bus does not answer, so the command was not sent."});
  EXPECT_TRUE(stuck.authenticated()) << "the stand-in took the connection";

  // The bus comes back.
  setenv("DBUS_SESSION_BUS_ADDRESS", realBus.c_str(), 1);
  stuck.Close();
  dropped.clear();
  ASSERT_TRUE(WaitFor([&] {
    if (PlaybackStatus(*name) == "Paused") return true;
    if (control.PlayerBusName()) control.Send(platform::RemoteCommand::kPlayPause);
    return false;
  })) << (dropped.empty() ? "" : dropped[0]);
}

}  // namespace
}  // namespace trackwise::player
