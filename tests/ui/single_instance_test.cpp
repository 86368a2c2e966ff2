/*
 * Tests the guard that lets one program start own a local socket path, so that a later start using
 * the same path is refused. RefuseSecondInstance makes the refusal: it either shows a message or
 * hands a catalogue path to the running instance. The running instance's activationRequested then
 * reaches the main window made by ShowMainWindow. The running instance answers only while events
 * are processed, so tests that need it run the event loop through ProcessEventsUntil. Other tests
 * cover a leftover socket file, the per-user directory used without XDG_RUNTIME_DIR, a path that
 * cannot listen and a client that floods the socket.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include "app/entry.h"
#include "app/frm_main.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

// Runs event-loop passes of up to 20 ms each until done is true or timeoutMs has passed; it does
// not say which happened, so callers check their condition again afterwards.
void ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(SingleInstance, ASecondStartIsRefusedAndRaisesTheFirst) {
  test::TempDir dir;
  const QString socket = QString::fromStdString(dir.File("instance"));
  SingleInstance first(socket);
  ASSERT_TRUE(first.Claim());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

  SingleInstance second(socket);
  platform::ScriptedDialogs dialogs;
  // The refused start runs from the event loop, which also serves the
  // running instance's socket.
  bool refused = false;
  QTimer::singleShot(0, [&] { refused = RefuseSecondInstance(second, dialogs); });
  // One refused start must give exactly one activation of the first instance, which is checked
  // once the wait ends.
  ProcessEventsUntil([&] { return activations > 0; });

  EXPECT_TRUE(refused);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "Program already active!");
  EXPECT_EQ(dialogs.shown()[0].title, "Trackwise");
  EXPECT_EQ(dialogs.shown()[0].icon, platform::MsgIcon::kNone);
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, ALeftOverSocketFromACrashDoesNotBlockTheStart) {
  test::TempDir dir;
  const QString socket = QString::fromStdString(dir.File("instance"));
  {
    // A plain file left at the socket path, as after a crash, must not stop Claim; a second Claim
    // on the same path must still fail.
    QFile stale(socket);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  SingleInstance instance(socket);
  EXPECT_TRUE(instance.Claim());
  SingleInstance again(socket);
  EXPECT_FALSE(again.Claim());
}

TEST(SingleInstance, TheRunningWindowComesToTheFrontWhenAsked) {
  test::TempDir dir;
  const QString socket = QString::fromStdString(dir.File("instance"));
  SingleInstance instance(socket);
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  // With nothing running on the path, RefuseSecondInstance returns false and the start goes on to
  // the main window.
  ASSERT_FALSE(RefuseSecondInstance(instance, dialogs));
  auto window = ShowMainWindow(instance, dialogs, store);
  window->setEndProgram([] {});
  ASSERT_NE(window, nullptr);
  window->showMinimized();
  // The signal is emitted directly, with no socket involved; the minimised window must come back
  // and be visible.
  emit instance.activationRequested();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

// `trackwise FILE`: the first start opens FILE; a later start hands its FILE
// to the running window, which opens it, and shows no message itself.
TEST(SingleInstance, ACatalogueNamedAtStartIsOpenedByTheRunningInstance) {
  test::TempDir dir;
  const std::string first = dir.File("First.mdb"), second = dir.File("Second catalogue.mdb");
  test::CreateCatalogue(first);
  test::CreateCatalogue(second);
  const QString socket = QString::fromStdString(dir.File("instance"));
  SingleInstance instance(socket);
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  ASSERT_FALSE(RefuseSecondInstance(instance, dialogs, first));
  auto window = ShowMainWindow(instance, dialogs, store, first);
  window->setEndProgram([] {});
  // The named catalogue is opened from the event loop, so the test waits for it before checking
  // its path.
  ProcessEventsUntil([&] { return window->CurrentCatalogue() != nullptr; });
  ASSERT_NE(window->CurrentCatalogue(), nullptr);
  EXPECT_EQ(window->CurrentCatalogue()->path(), first);

  SingleInstance later(socket);
  platform::ScriptedDialogs laterDialogs;
  bool refused = false;
  QTimer::singleShot(0, [&] { refused = RefuseSecondInstance(later, laterDialogs, second); });
  // The later start's file ends up as both the open catalogue and the current DatabasePath of the
  // running window.
  ProcessEventsUntil([&] { return window->CurrentCatalogue()->path() == second; });
  EXPECT_TRUE(refused);
  EXPECT_TRUE(laterDialogs.shown().empty()) << "no \"Program already active!\" for a file to open";
  EXPECT_EQ(window->CurrentCatalogue()->path(), second);
  EXPECT_EQ(window->current().DatabasePath, second);
}

// Runs `body` with TMPDIR pointing into `dir` and no XDG_RUNTIME_DIR.
void WithTemporaryDirectory(const std::string& dir, const std::function<void()>& body) {
  // Both variables are saved and put back after body; an empty saved TMPDIR is unset rather than
  // set to an empty value.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), tmp = qgetenv("TMPDIR");
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QByteArray::fromStdString(dir));
  body();
  qputenv("XDG_RUNTIME_DIR", runtime);
  if (tmp.isEmpty()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", tmp);
  }
}

TEST(SingleInstance, WithoutARuntimeDirectoryItUsesADirectoryOnlyTheUserOwns) {
  test::TempDir dir;
  // The expected directory is TMPDIR/trackwise-<uid>, for example trackwise-1000 for uid 1000, and
  // it must hold trackwise.instance and have mode 0700.
  const std::string own = dir.File("trackwise-" + std::to_string(::getuid()));
  WithTemporaryDirectory(dir.path(), [&] {
    EXPECT_EQ(SingleInstance::DefaultSocketPath().toStdString(), own + "/trackwise.instance");
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod(own.c_str(), 0777);  // ours, but opened up: closed again
    // A directory that this user owns but that is open to others is narrowed back to 0700 rather
    // than refused.
    EXPECT_FALSE(SingleInstance::PrivateDirectory().isEmpty());
    ::stat(own.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Somebody else's directory in its place, or a link, is refused.
    if (::geteuid() == 0) {
      // Only root can give the directory to uid 65534. When it is refused, Claim still succeeds,
      // and RefuseSecondInstance lets the start continue with an exclamation message.
      ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
      QString why;
      EXPECT_TRUE(SingleInstance::PrivateDirectory(&why).isEmpty());
      EXPECT_TRUE(why.contains("not a directory of this user")) << why.toStdString();
      SingleInstance squatted;
      EXPECT_TRUE(squatted.Claim()) << "this start runs...";
      platform::ScriptedDialogs dialogs;
      EXPECT_FALSE(RefuseSecondInstance(squatted, dialogs));
      ASSERT_EQ(dialogs.shown().size(), 1u) << "...and says it cannot tell a second start";
      EXPECT_EQ(dialogs.shown()[0].icon, platform::MsgIcon::kExclamation);
      ::rmdir(own.c_str());
    }
    ::rmdir(own.c_str());
    // A symlink in the directory's place also gives an empty result.
    ASSERT_EQ(::symlink(dir.path().c_str(), own.c_str()), 0);
    EXPECT_TRUE(SingleInstance::PrivateDirectory().isEmpty());
  });
}

TEST(SingleInstance, ASocketThatCannotListenStillKeepsASecondStartOut) {
  test::TempDir dir;
  const QString socket = QString::fromStdString(dir.File("instance"));
  // Claim still returns true but reports a problem; a second Claim is kept out by the lock file
  // alone.
  ASSERT_TRUE(QDir().mkpath(socket));  // a directory where the socket belongs
  SingleInstance first(socket);
  EXPECT_TRUE(first.Claim());
  EXPECT_FALSE(first.problem().isEmpty());
  SingleInstance second(socket);
  EXPECT_FALSE(second.Claim()) << "the lock file tells";
}

TEST(SingleInstance, APeerThatSendsTooMuchIsCutOff) {
  test::TempDir dir;
  const QString socket = QString::fromStdString(dir.File("instance"));
  SingleInstance first(socket);
  ASSERT_TRUE(first.Claim());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
  QLocalSocket client;
  client.connectToServer(socket);
  ASSERT_TRUE(client.waitForConnected(1000));
  // The client sends 4 MiB without a request; the server must drop it within 5000 ms and emit no
  // activation.
  const QByteArray flood(4 * 1024 * 1024, 'x');
  client.write(flood);
  ProcessEventsUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000);
  EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
  EXPECT_EQ(activations, 0);
}

}  // namespace
}  // namespace trackwise::app
