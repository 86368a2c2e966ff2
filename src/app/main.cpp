// Trackwise: a catalogue of MP3 files.
#include <QApplication>

#include "app/entry.h"
#include "app/frm_main.h"
#include "app/single_instance.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_settings_store.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  QApplication::setOrganizationName("Trackwise");
  QApplication::setQuitOnLastWindowClosed(false);  // the main window ends the program itself

  trackwise::platform::QtDialogs dialogs;
  trackwise::app::SingleInstance instance;
  if (trackwise::app::RefuseSecondInstance(instance, dialogs)) return 0;

  trackwise::platform::QtSettingsStore store;
  auto window = trackwise::app::ShowMainWindow(instance, dialogs, store);
  dialogs.setParent(window.get());
  return QApplication::exec();
}
