// Trackwise: a catalogue of MP3 files.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/entry.h"
#include "app/frm_main.h"
#include "app/single_instance.h"
#include "common/version.h"
#include "platform/posix_file.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_settings_store.h"

namespace {

constexpr const char* kUsage =
    "Usage: trackwise [CATALOGUE]\n"
    "       trackwise --help | --version\n"
    "\n"
    "Starts Trackwise on CATALOGUE (a Trackwise catalogue, or a catalogue of the Windows\n"
    "version, which it offers to convert), else on the catalogue open last. When Trackwise\n"
    "runs already, its window comes to the front and opens CATALOGUE.\n"
    "Qt's own options (such as -platform offscreen) are taken too.\n"
    "The command line: trackwise-cli --help.\n";

}  // namespace

int main(int argc, char* argv[]) {
  // A closed standard stream gets /dev/null before anything is opened: a
  // catalogue, its lock or a log opened on descriptor 1 or 2 would take
  // what is written there.
  if (!trackwise::platform::EnsureStandardDescriptors()) return 1;
  // Asked before anything needs a screen.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("trackwise %s\n", trackwise::kVersionText);
      return 0;
    }
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  QApplication::setOrganizationName("Trackwise");
  QApplication::setQuitOnLastWindowClosed(false);  // the main window ends the program itself

  // What Qt left of the command line: at most one catalogue.
  std::optional<std::string> catalogue;
  bool files = false;
  for (const QString& argument : QApplication::arguments().mid(1)) {
    if (!files && argument == "--") {
      files = true;
    } else if (!files && argument.startsWith('-')) {
      std::fprintf(stderr, "trackwise: unknown option %s\n%s", argument.toLocal8Bit().constData(), kUsage);
      return 2;
    } else if (catalogue) {
      std::fprintf(stderr, "trackwise: one catalogue at a time\n%s", kUsage);
      return 2;
    } else {
      catalogue = QFile::encodeName(QFileInfo(argument).absoluteFilePath()).toStdString();
    }
  }

  trackwise::platform::QtDialogs dialogs;
  trackwise::app::SingleInstance instance;
  if (trackwise::app::RefuseSecondInstance(instance, dialogs, catalogue)) return 0;

  trackwise::platform::QtSettingsStore store;
  auto window = trackwise::app::ShowMainWindow(instance, dialogs, store, catalogue);
  dialogs.setParent(window.get());
  return QApplication::exec();
}
