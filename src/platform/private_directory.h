// Directories that only this user may change: where the program leaves files
// that another program (the player, a second start) is pointed at.
#pragma once

#include <string>

#include "common/status.h"

namespace trackwise::platform {

enum class Openness {
  kNoWrites,  // others may enter and read, not write
  kClosed,    // others may not even enter
};

// Whether `dir` is a real directory (not a link) owned by this user and as
// closed to others as `openness` asks. With `close`, a directory of this user
// that is too open is closed (mode 0700) instead of refused. A refusal has
// the code kReadOnly and names the directory and the reason.
Status CheckOwnDirectory(const std::string& dir, Openness openness, bool close = false);
// The same for a directory open as `fd` (opened without following a link),
// named `dir` in a refusal; nothing is changed.
Status CheckOwnDirectory(int fd, const std::string& dir, Openness openness);

// A directory nobody else may enter: $XDG_RUNTIME_DIR when it is one, else
// trackwise-UID in $TMPDIR (or /tmp), made with mode 0700 when missing.
Result<std::string> PrivateDirectory();

}  // namespace trackwise::platform
