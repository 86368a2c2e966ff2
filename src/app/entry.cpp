/*
 * Decides at start whether this process is a second instance and, when it is not, builds the main
 * window and wires the single-instance signals to it. RefuseSecondInstance runs first;
 * ShowMainWindow is meant to run only after it returned false.
 */
#include "app/entry.h"

#include <QFile>
#include <QGuiApplication>

#include "app/frm_main.h"
#include "app/single_instance.h"

namespace trackwise::app {

bool RefuseSecondInstance(SingleInstance& instance, platform::Dialogs& dialogs,
                          const std::optional<std::string>& catalogue) {
  // A successful Claim means no other instance answered, so this start goes on; any problem the
  // claim noted is reported but does not stop it.
  if (instance.Claim()) {
    // Running, but unable to tell a second start: say so, once.
    if (!instance.problem().isEmpty()) {
      dialogs.ShowMessage("Trackwise cannot make sure that it runs only once:\n" + instance.problem().toStdString(),
                          platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
    }
    return false;
  }
  // A start that names a catalogue passes its path to the running instance and shows no message.
  if (catalogue) {
    instance.ActivateRunning(2000, QFile::decodeName(QByteArray::fromStdString(*catalogue)));
    return true;
  }
  dialogs.ShowMessage("Program already active!");
  // This instance no longer goes by the program's title, so that only the
  // running one answers to it.
  QGuiApplication::setApplicationDisplayName("Trackwise - Duplicate instance");
  instance.ActivateRunning();
  return true;
}

std::unique_ptr<frmMain> ShowMainWindow(SingleInstance& instance, platform::Dialogs& dialogs,
                                        platform::SettingsStore& store, const std::optional<std::string>& catalogue) {
  auto window = std::make_unique<frmMain>(dialogs, store);
  // Set before Form_Load, so the first activation opens this catalogue instead of the stored one.
  if (catalogue) window->setStartCatalogue(*catalogue);
  // Both connections exist before the window is shown, so requests from later starts reach this
  // window; the lambda only borrows the window, which the caller owns through the returned
  // pointer.
  QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), &frmMain::ShowInFront);
  QObject::connect(
      &instance, &SingleInstance::openRequested, window.get(),
      [window = window.get()](const QString& path) { window->OpenCatalogue(QFile::encodeName(path).toStdString()); });
  window->Form_Load();
  window->show();
  return window;
}

}  // namespace trackwise::app
