// The playlist window under a real window manager: Play from it minimises
// the main window, and the playlist window (and a message raised from it)
// must stay on the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <functional>

#include "app/frm_main.h"
#include "platform/qt_dialogs.h"
#include "platform/settings_store.h"
#include "playlist/frm_playlist.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/player_fakes.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

// What the window manager says of the window: "Normal", "Iconic", or ""
// while it has not managed it.
std::string WmState(const QWidget* window) {
  QGuiApplication::sync();  // our requests reach the X server first
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window->winId()), "WM_STATE"});
  if (!xprop.waitForFinished(5000)) return "";
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
  const qsizetype at = out.indexOf("window state: ");
  return at < 0 ? "" : out.mid(at + 14).section('\n', 0, 0).trimmed().toStdString();
}

// The window manager's state of the managed window whose title is `title`
// (found through the root's client list), or "" when it manages none.
std::string WmStateOfTitled(const QString& title) {
  QGuiApplication::sync();
  QProcess root;
  root.start("xprop", {"-root", "_NET_CLIENT_LIST"});
  if (!root.waitForFinished(5000)) return "";
  const QString list = QString::fromUtf8(root.readAllStandardOutput()).section('#', 1);
  for (QString id : list.split(',', Qt::SkipEmptyParts)) {
    id = id.trimmed();
    QProcess window;
    window.start("xprop", {"-id", id, "WM_NAME", "WM_STATE"});
    if (!window.waitForFinished(5000)) continue;
    const QString out = QString::fromUtf8(window.readAllStandardOutput());
    if (!out.contains("WM_NAME(UTF8_STRING) = \"" + title + "\"") && !out.contains("WM_NAME(STRING) = \"" + title + "\"")) continue;
    const qsizetype at = out.indexOf("window state: ");
    return at < 0 ? "" : out.mid(at + 14).section('\n', 0, 0).trimmed().toStdString();
  }
  return "";
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  const QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    if (done()) return true;
    QThread::msleep(30);
  }
  return done();
}

TEST(PlaylistUnderAWindowManager, StaysShownWithItsMessagesWhenPlayMinimisesTheMainWindow) {
  ASSERT_TRUE(qgetenv("QT_QPA_PLATFORM") == "xcb") << "run through run-wm-tests.sh";
  test::TempDir dir;
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string catalogue = dir.File("Music Collection.mdb");
  test::CreateCatalogue(catalogue);
  test::ExecSql(catalogue, test::kPlayFixture);
  const std::string player = dir.File("player");
  test::WriteFile(player, "#!/bin/sh\n");
  ::chmod(player.c_str(), 0755);

  platform::QtDialogs dialogs;
  platform::MemorySettingsStore store;
  store.Write("General", "Database", catalogue);
  store.Write("General", "MP3 Player", player);
  player::PlayerAdapters adapters;
  adapters.windows = std::make_unique<test::RecordingWindows>();
  adapters.processes = std::make_unique<test::FakeStarter>();
  adapters.remote = std::make_unique<test::FakeRemote>();
  frmMain window(dialogs, store, std::move(adapters));
  dialogs.setParent(&window);
  window.setEndProgram([] {});
  window.Form_Load();
  window.show();
  window.Form_Activate();
  ASSERT_TRUE(WaitFor([&] { return WmState(&window) == "Normal"; })) << WmState(&window);

  window.mnuViewPlaylist_Click();
  playlist::frmPlaylist* list = window.playlistWindow();
  ASSERT_TRUE(WaitFor([&] { return WmState(list) == "Normal"; })) << WmState(list);
  list->AppendEntry({catalogue::Table::kAlbum, 3, "Live", {}});
  list->activateWindow();
  list->sbStatusBar_PanelClick("Play");
  ASSERT_TRUE(WaitFor([&] { return WmState(&window) == "Iconic"; })) << "Play minimises the main window";
  // Given the window manager time to act on the playlist too.
  WaitFor([] { return false; }, 800);
  EXPECT_EQ(WmState(list), "Normal") << "the playlist window went with the main window";

  // A message raised while the main window is minimised stays in view.
  std::string boxState = "not shown";
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    // The state seen when the box is up, kept as seen: asking the window
    // manager once more may find another window of that title first.
    WaitFor(
        [&] {
          if (!(box = QApplication::activeModalWidget())) return false;
          boxState = WmStateOfTitled("Trackwise");
          return boxState == "Normal";
        },
        15000);
    if (auto* message = qobject_cast<QMessageBox*>(box)) message->accept();
  });
  static_cast<platform::Dialogs&>(dialogs).ShowMessage("A message from the playlist window");
  EXPECT_EQ(boxState, "Normal") << "the message went with the minimised main window";
  window.Form_Unload();
  unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace trackwise::app
