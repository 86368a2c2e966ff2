// Window tests run real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The tests are not beside the Jet reader helper as the programs are.
  setenv("TRACKWISE_JET_READER", TRACKWISE_JET_READER_BUILT, 0);
  // No session bus: remote control finds no player and sends nothing.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trackwise-test-bus", 1);
  // A home of its own: what the program offers to make in the user's folders
  // (a first catalogue beside the music) is made here, never in a real home.
  std::string home = std::filesystem::temp_directory_path() / "trackwise-ui-home-XXXXXX";
  if (::mkdtemp(home.data()) != nullptr) {
    setenv("HOME", home.c_str(), 1);
    // A runtime directory of its own: what one test leaves there (the note
    // of a player kept running, a socket) never reaches another.
    const std::string runtime = home + "/run";
    if (::mkdir(runtime.c_str(), 0700) == 0) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_MUSIC_DIR"}) unsetenv(variable);
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
