// End-to-end tests with a real player on a private session bus. Run as
//   dbus-run-session -- trackwise_player_e2e_tests
// The same program, started with --own-bus-name NAME, plays a player that
// takes a name on the bus and then never answers anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--own-bus-name") == 0) {
    QCoreApplication application(argc, argv);
    if (!QDBusConnection::sessionBus().registerService(QString::fromLocal8Bit(argv[2]))) return 1;
    ::pause();  // holds the name, reads nothing
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  return RUN_ALL_TESTS();
}
