// Window tests run real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // No session bus: remote control finds no player and sends nothing.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trackwise-test-bus", 1);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  return RUN_ALL_TESTS();
}
