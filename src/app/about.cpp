/*
 * Builds the About dialog's title line from the three parts of kVersion.
 */
#include "app/about.h"

namespace trackwise::app {

std::string AboutTitle() {
  return "Trackwise  -  Version " + std::to_string(kVersion.major) + "." + std::to_string(kVersion.minor) + "." +
         std::to_string(kVersion.revision);
}

}  // namespace trackwise::app
