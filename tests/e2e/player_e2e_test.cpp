// Play through the real main window into a real mpv, remote-controlled over
// MPRIS on the session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

#include "app/frm_main.h"
#include "browser/folder_tree.h"
#include "platform/mpris_control.h"
#include "platform/process_starter.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::player {
namespace {

constexpr const char* kMprisPlugin = "/usr/lib/mpv-mpris/mpris.so";
constexpr int kWaitMs = 15000;

// Waits, keeping the window's events going, until `done` holds; false after
// the bounded wait.
bool WaitFor(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(kWaitMs);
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

TEST_F(PlayerEndToEnd, PlayStartsMpvOnTheAlbumAndTheCommandsReachIt) {
  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
  ASSERT_TRUE(window->player().driver().startedPid());
  toEnd.push_back(*window->player().driver().startedPid());

  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] { return (name = Remote(*window).PlayerBusName()).has_value(); }))
      << "mpv never appeared on the bus";
  EXPECT_TRUE(name->startsWith("org.mpris.MediaPlayer2.mpv"));
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[0] && PlaybackStatus(*name) == "Playing"; }))
      << CurrentFile(*name) << " " << PlaybackStatus(*name);

  window->mnuPlayerNext->trigger();
  EXPECT_TRUE(WaitFor([&] { return CurrentFile(*name) == files[1]; })) << CurrentFile(*name);
  window->tbToolBar_ButtonClick("Pause");
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Paused"; })) << PlaybackStatus(*name);
  window->mnuPlayerStop->trigger();
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Stopped"; })) << PlaybackStatus(*name);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PlayerEndToEnd, TheStartedPlayerIsCommandedNotAnotherOneAlreadyRunning) {
  platform::PosixProcessStarter starter;
  auto other = starter.Start(player, {files[2]});
  ASSERT_TRUE(other.ok()) << other.status().message();
  toEnd.push_back(*other);
  platform::MprisControl otherControl;
  otherControl.Started(*other, "");
  std::optional<QString> otherName;
  ASSERT_TRUE(WaitFor([&] { return (otherName = otherControl.PlayerBusName()).has_value(); }));
  ASSERT_TRUE(WaitFor([&] { return PlaybackStatus(*otherName) == "Playing"; }));

  auto window = Start();
  window->tvTreeView->setCurrentItem(window->tvTreeView->FindNode("AL 1"));
  window->mnuPlayerPlay->trigger();
  ASSERT_TRUE(window->player().driver().startedPid());
  toEnd.push_back(*window->player().driver().startedPid());
  std::optional<QString> name;
  ASSERT_TRUE(WaitFor([&] {
    name = Remote(*window).PlayerBusName();
    return name && *name != *otherName;
  })) << "the started mpv was not told apart from the other one";
  ASSERT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Playing"; }));

  window->mnuPlayerPause->trigger();
  EXPECT_TRUE(WaitFor([&] { return PlaybackStatus(*name) == "Paused"; }));
  EXPECT_EQ(PlaybackStatus(*otherName), "Playing");

  // A player that handed its list on and ended is found by its name.
  platform::MprisControl byName;
  auto ended = starter.Start("/bin/true", {});
  ASSERT_TRUE(ended.ok());
  byName.Started(*ended, "mpv");
  EXPECT_TRUE(WaitFor([&] { return byName.PlayerBusName().has_value(); }));
}

TEST_F(PlayerEndToEnd, APlayerThatNeverAnswersCannotHangTheProgram) {
  platform::PosixProcessStarter starter;
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  auto silent = starter.Start(self, {"--own-bus-name", "org.mpris.MediaPlayer2.silent"});
  ASSERT_TRUE(silent.ok());
  toEnd.push_back(*silent);

  platform::MprisControl control(300);
  control.Started(*silent, "silent");
  ASSERT_TRUE(WaitFor([&] { return control.PlayerBusName() == QString("org.mpris.MediaPlayer2.silent"); }));
  QDeadlineTimer bound(5000);
  for (auto command : {platform::RemoteCommand::kStop, platform::RemoteCommand::kPlayPause,
                       platform::RemoteCommand::kPrevious, platform::RemoteCommand::kNext}) {
    EXPECT_TRUE(control.Send(command));
  }
  EXPECT_FALSE(bound.hasExpired()) << "commands to a silent player must not wait for it";

  // Once the player is gone, nothing is found and nothing is sent.
  ::kill(*silent, SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !control.PlayerBusName().has_value(); }));
  EXPECT_FALSE(control.Send(platform::RemoteCommand::kNext));
}

}  // namespace
}  // namespace trackwise::player
