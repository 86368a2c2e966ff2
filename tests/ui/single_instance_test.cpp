#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include "app/entry.h"
#include "app/frm_main.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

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
  ASSERT_FALSE(RefuseSecondInstance(instance, dialogs));
  auto window = ShowMainWindow(instance, dialogs, store);
  window->setEndProgram([] {});
  ASSERT_NE(window, nullptr);
  window->showMinimized();
  emit instance.activationRequested();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace trackwise::app
