#include "browser/list_icons.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QStyle>

namespace trackwise::browser {

namespace {

QPixmap Disc(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
  QRadialGradient silver(outer.center(), size / 2.0, outer.topLeft() + QPointF(size * 0.3, size * 0.3));
  silver.setColorAt(0.0, QColor(250, 250, 255));
  silver.setColorAt(0.5, QColor(190, 200, 220));
  silver.setColorAt(1.0, QColor(130, 140, 170));
  painter.setPen(QPen(QColor(90, 90, 110), size / 32.0 + 0.5));
  painter.setBrush(silver);
  painter.drawEllipse(outer);
  painter.setBrush(Qt::white);
  painter.drawEllipse(outer.center(), size * 0.1, size * 0.1);
  return pixmap;
}

}  // namespace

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
    for (int size : {16, 32}) built.addPixmap(Disc(size));
    return built;
  }();
  return icon;
}

}  // namespace trackwise::browser
