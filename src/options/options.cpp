/*
 * Packs and unpacks the stored InfoDisplay value and settles a column's width on Apply; these
 * functions are pure and share no state.
 */
#include "options/options.h"

namespace trackwise::options {

std::int16_t PackInfoDisplay(int choice, bool playtime) {
  return static_cast<std::int16_t>(choice + (playtime ? 10 : 0));
}

// Example: 12 gives 2; 14, 0 and -2 all give 1.
int InfoDisplayChoice(int infoDisplay) {
  const int units = infoDisplay % 10;
  return units >= 1 && units <= 3 ? units : 1;
}

bool InfoDisplayPlaytime(int infoDisplay) { return infoDisplay > 10; }

double ColumnWidthOnApply(bool ticked, double currentTwips) {
  if (!ticked) return 0;
  return currentTwips == 0 ? 1500 : currentTwips;
}

}  // namespace trackwise::options
