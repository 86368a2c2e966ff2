// Window tests under a real X server and window manager: run by run-wm-tests.sh
// inside Xvfb with openbox.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  return RUN_ALL_TESTS();
}
