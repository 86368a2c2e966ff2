// The program's one "does this file exist?" test.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialogs.h"

namespace trackwise::platform {

// The length in characters of the bare name of the first ordinary file that
// matches `path`, or 0 when none does. The last part of the path may hold the
// wildcards '*' and '?'. Only regular files count (a symlink to one does);
// directories and hidden files (name starting with '.') never match. When the
// search itself fails (permission denied, I/O error, a name too long), the
// failure's description is shown with the exclamation icon and 0 returned.
std::int16_t FileExists(const std::string& path, Dialogs& dialogs);

}  // namespace trackwise::platform
