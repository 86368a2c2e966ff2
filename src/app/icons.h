// The program's pictures, drawn at run time so that no image files ship.
#pragma once

#include <QIcon>

namespace trackwise::app {

// A gold disc: the program's window, tray and About icon.
QIcon AppIcon();
// The same disc at `size` pixels (also the installed icon's pictures).
QPixmap AppIconPixmap(int size);

}  // namespace trackwise::app
