// The program's one "does this file exist?" test.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "platform/dialogs.h"

namespace trackwise::platform {

// The length in characters of the bare name of the first ordinary file that
// matches `path`, or 0 when none does. The last part of the path may hold the
// wildcards '*' and '?'. Only regular files count (a symlink to one does);
// directories and hidden files (name starting with '.') never match. A search
// that itself fails (permission denied, I/O error, a name too long) is an
// error that names the reason, for the caller to report.
Result<std::int16_t> FileExists(const std::string& path);

// The window's form: a failed search is shown with the exclamation icon and
// counts as no file.
std::int16_t FileExists(const std::string& path, Dialogs& dialogs);

}  // namespace trackwise::platform
