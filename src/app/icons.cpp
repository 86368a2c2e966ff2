/*
 * Paints the program's disc picture at a given pixel size and gathers five sizes of it into one
 * QIcon.
 */
#include "app/icons.h"

#include "browser/list_icons.h"

namespace trackwise::app {

QPixmap AppIconPixmap(int size) {
  return browser::DiscPixmap(size, QColor(255, 244, 176), QColor(222, 178, 44), QColor(150, 110, 20),
                             QColor(110, 80, 10), 0.09);
}

QIcon AppIcon() {
  // Built on the first call only; every later call returns that same icon.
  static const QIcon icon = [] {
    QIcon built;
    for (int size : {16, 24, 32, 48, 64}) built.addPixmap(AppIconPixmap(size));
    return built;
  }();
  return icon;
}

}  // namespace trackwise::app
