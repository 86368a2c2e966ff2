// Trackwise: a catalogue of MP3 files.
#include <QApplication>

#include "app/entry.h"
#include "app/frm_main.h"
#include "app/single_instance.h"
#include "platform/qt_dialogs.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  QApplication::setOrganizationName("Trackwise");

  trackwise::platform::QtDialogs dialogs;
  trackwise::app::SingleInstance instance;
  auto window = trackwise::app::StartProgram(instance, dialogs);
  if (!window) return 0;
  dialogs.setParent(window.get());
  return QApplication::exec();
}
