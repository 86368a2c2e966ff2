// The program's entry: one instance per user, then the main window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/dialogs.h"
#include "platform/settings_store.h"

namespace trackwise::app {

class SingleInstance;
class frmMain;

// Checks for a running instance. When one runs, shows "Program already
// active!", asks it to come to the front and returns true: this start must
// end without creating a window or touching a setting. A start that names a
// catalogue (a file opened from a file manager) hands it to the running
// instance, which opens it, and shows no message.
bool RefuseSecondInstance(SingleInstance& instance, platform::Dialogs& dialogs,
                          const std::optional<std::string>& catalogue = std::nullopt);

// Creates, loads and shows the main window (on `catalogue` when one is
// named, instead of the one open last), which from then on answers later
// starts by coming to the front and opening what they name.
std::unique_ptr<frmMain> ShowMainWindow(SingleInstance& instance, platform::Dialogs& dialogs,
                                        platform::SettingsStore& store,
                                        const std::optional<std::string>& catalogue = std::nullopt);

}  // namespace trackwise::app
