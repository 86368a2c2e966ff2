// The program's entry: one instance per user, then the main window.
#pragma once

#include <memory>

#include "platform/dialogs.h"
#include "platform/settings_store.h"

namespace trackwise::app {

class SingleInstance;
class frmMain;

// Checks for a running instance. When one runs, shows "Program already
// active!", asks it to come to the front and returns true: this start must
// end without creating a window or touching a setting.
bool RefuseSecondInstance(SingleInstance& instance, platform::Dialogs& dialogs);

// Creates, loads and shows the main window, which from then on answers later
// starts by coming to the front.
std::unique_ptr<frmMain> ShowMainWindow(SingleInstance& instance, platform::Dialogs& dialogs,
                                        platform::SettingsStore& store);

}  // namespace trackwise::app
