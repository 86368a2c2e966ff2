// The program's version and the About dialog's title line.
#pragma once

#include <string>

namespace trackwise::app {

struct Version {
  int major, minor, revision;
};
inline constexpr Version kVersion = {1, 1, 8};

// "Trackwise  -  Version 1.1.8": two blanks on each side of the hyphen and
// plain decimal numbers.
std::string AboutTitle();

}  // namespace trackwise::app
