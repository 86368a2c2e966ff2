#include "app/entry.h"

#include <QGuiApplication>

#include "app/frm_main.h"
#include "app/single_instance.h"

namespace trackwise::app {

bool RefuseSecondInstance(SingleInstance& instance, platform::Dialogs& dialogs) {
  if (instance.Claim()) {
    // Running, but unable to tell a second start: say so, once.
    if (!instance.problem().isEmpty()) {
      dialogs.ShowMessage("Trackwise cannot make sure that it runs only once:\n" + instance.problem().toStdString(),
                          platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
    }
    return false;
  }
  dialogs.ShowMessage("Program already active!");
  // This instance no longer goes by the program's title, so that only the
  // running one answers to it.
  QGuiApplication::setApplicationDisplayName("Trackwise - Duplicate instance");
  instance.ActivateRunning();
  return true;
}

std::unique_ptr<frmMain> ShowMainWindow(SingleInstance& instance, platform::Dialogs& dialogs,
                                        platform::SettingsStore& store) {
  auto window = std::make_unique<frmMain>(dialogs, store);
  QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), &frmMain::ShowInFront);
  window->Form_Load();
  window->show();
  return window;
}

}  // namespace trackwise::app
