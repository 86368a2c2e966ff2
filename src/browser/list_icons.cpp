/*
 * Draws the tree and list icons in code with QPainter. Each icon is built on its first call and
 * kept in a function-local static. Folder icons carry pixmaps at 16, 24, 32 and 48 pixels and the
 * track icon at 16 and 32, so QIcon can pick the nearest size.
 */
#include "browser/list_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace trackwise::browser {

QPixmap DiscPixmap(int size, const QColor& light, const QColor& middle, const QColor& dark, const QColor& rim,
                   double hole) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the antialiased rim is not cut at the pixmap's edges.
  const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
  // The focal point sits 30% in from the top left, which puts the highlight there; at 32 pixels it
  // lands at (10.1, 10.1).
  QRadialGradient shine(outer.center(), size / 2.0, outer.topLeft() + QPointF(size * 0.3, size * 0.3));
  shine.setColorAt(0.0, light);
  shine.setColorAt(0.55, middle);
  shine.setColorAt(1.0, dark);
  // The rim widens with size: 1 pixel at 16 and 1.5 at 32.
  painter.setPen(QPen(rim, size / 32.0 + 0.5));
  painter.setBrush(shine);
  painter.drawEllipse(outer);
  painter.setBrush(Qt::white);
  // hole is a radius fraction: 0.1 at 32 pixels gives a radius of 3.2.
  painter.drawEllipse(outer.center(), size * hole, size * hole);
  return pixmap;
}

namespace {

// A yellow folder of `size` pixels, drawn on a 32-unit grid: a back with its
// tab, and a front that lies flat (closed) or tips forward (open).
QPixmap FolderPixmap(int size, bool open) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Scaling to a 32-unit grid lets every size share the coordinates below.
  painter.scale(size / 32.0, size / 32.0);
  const QColor outline(150, 110, 20), back(235, 180, 45), front(255, 215, 90), frontLight(255, 236, 150);
  QPainterPath rear;
  rear.moveTo(2, 7);
  rear.lineTo(12, 7);
  rear.lineTo(15, 10);
  rear.lineTo(30, 10);
  rear.lineTo(30, 27);
  rear.lineTo(2, 27);
  rear.closeSubpath();
  painter.setPen(QPen(outline, 1.2));
  painter.setBrush(back);
  painter.drawPath(rear);
  QPainterPath lid;
  if (open) {
    lid.moveTo(6, 14);
    // The open front reaches 31.5, past the back's right edge at 30, and slants in at the bottom,
    // so it looks tipped forward.
    lid.lineTo(31.5, 14);
    lid.lineTo(27, 27);
    lid.lineTo(2, 27);
  } else {
    lid.moveTo(2, 13);
    lid.lineTo(30, 13);
    lid.lineTo(30, 27);
    lid.lineTo(2, 27);
  }
  lid.closeSubpath();
  QLinearGradient shade(0, 13, 0, 27);
  shade.setColorAt(0, frontLight);
  shade.setColorAt(1, front);
  painter.setBrush(shade);
  painter.drawPath(lid);
  return pixmap;
}

QIcon FolderIconOf(bool open) {
  QIcon built;
  for (int size : {16, 24, 32, 48}) built.addPixmap(FolderPixmap(size, open));
  return built;
}

}  // namespace

QIcon FolderIcon() {
  static const QIcon icon = FolderIconOf(false);
  return icon;
}

QIcon OpenFolderIcon() {
  static const QIcon icon = FolderIconOf(true);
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
