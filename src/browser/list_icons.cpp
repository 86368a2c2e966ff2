#include "browser/list_icons.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QStyle>

namespace trackwise::browser {

QPixmap DiscPixmap(int size, const QColor& light, const QColor& middle, const QColor& dark, const QColor& rim,
                   double hole) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
  QRadialGradient shine(outer.center(), size / 2.0, outer.topLeft() + QPointF(size * 0.3, size * 0.3));
  shine.setColorAt(0.0, light);
  shine.setColorAt(0.55, middle);
  shine.setColorAt(1.0, dark);
  painter.setPen(QPen(rim, size / 32.0 + 0.5));
  painter.setBrush(shine);
  painter.drawEllipse(outer);
  painter.setBrush(Qt::white);
  painter.drawEllipse(outer.center(), size * hole, size * hole);
  return pixmap;
}

QIcon FolderIcon() {
  static const QIcon icon = [] {
    QStyle* style = QApplication::style();
    const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    QIcon built;
    for (int size : {16, 32}) {
      built.addPixmap(closed.pixmap(size, size), QIcon::Normal, QIcon::Off);
      built.addPixmap(open.pixmap(size, size), QIcon::Normal, QIcon::On);
      built.addPixmap(open.pixmap(size, size), QIcon::Selected, QIcon::Off);
      built.addPixmap(open.pixmap(size, size), QIcon::Selected, QIcon::On);
    }
    return built;
  }();
  return icon;
}

QIcon TrackIcon() {
  static const QIcon icon = [] {
    QIcon built;
    for (int size : {16, 32}) {
      built.addPixmap(DiscPixmap(size, QColor(250, 250, 255), QColor(190, 200, 220), QColor(130, 140, 170),
                                 QColor(90, 90, 110), 0.1));
    }
    return built;
  }();
  return icon;
}

}  // namespace trackwise::browser
