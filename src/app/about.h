// The program's version and the About dialog's title line.
#pragma once

#include <string>

#include "common/version.h"

namespace trackwise::app {

// "Trackwise  -  Version 1.2.3": two blanks on each side of the hyphen and
// plain decimal numbers.
std::string AboutTitle();

}  // namespace trackwise::app
