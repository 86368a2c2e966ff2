// trackwise-make-icons DIR: writes the program's icon as DIR/trackwise-N.png
// for the sizes of the hicolor icon theme (run at build time, offscreen).
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "app/icons.h"

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: trackwise-make-icons DIR\n");
    return 2;
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString file = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/trackwise-%1.png").arg(size);
    if (!trackwise::app::AppIconPixmap(size).save(file, "PNG")) {
      std::fprintf(stderr, "trackwise-make-icons: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
