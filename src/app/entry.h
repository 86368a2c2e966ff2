// The program's entry: one instance per user, then the main window.
#pragma once

#include <memory>

#include "platform/dialogs.h"

namespace trackwise::app {

class SingleInstance;
class frmMain;

// Checks for a running instance. When one runs, shows "Program already
// active!", asks it to come to the front and returns nullptr: no window is
// created and no setting is touched. Otherwise creates, loads and shows the
// main window, which from then on answers later starts.
std::unique_ptr<frmMain> StartProgram(SingleInstance& instance, platform::Dialogs& dialogs);

}  // namespace trackwise::app
