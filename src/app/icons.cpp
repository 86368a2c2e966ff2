#include "app/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace trackwise::app {

namespace {

QPixmap Disc(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
  QRadialGradient gold(outer.center(), size / 2.0, outer.topLeft() + QPointF(size * 0.3, size * 0.3));
  gold.setColorAt(0.0, QColor(255, 244, 176));
  gold.setColorAt(0.6, QColor(222, 178, 44));
  gold.setColorAt(1.0, QColor(150, 110, 20));
  painter.setPen(QPen(QColor(110, 80, 10), size / 32.0 + 0.5));
  painter.setBrush(gold);
  painter.drawEllipse(outer);
  painter.setBrush(Qt::white);
  const double hole = size * 0.18;
  painter.drawEllipse(outer.center(), hole / 2, hole / 2);
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  static const QIcon icon = [] {
    QIcon built;
    for (int size : {16, 24, 32, 48, 64}) built.addPixmap(Disc(size));
    return built;
  }();
  return icon;
}

}  // namespace trackwise::app
