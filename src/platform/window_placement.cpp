/*
 * Computes window geometry from lists of screen rectangles. PlaceBeside puts a new window next to
 * a main window on the screen showing most of it; PlaceOnScreens converts stored twips to pixels
 * and falls back to defaults when the size is implausible or the place unreachable.
 * AvailableScreens supplies the screens from the running Qt application.
 */
#include "platform/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace trackwise::platform {

namespace {

constexpr int kGripWidth = 100;
constexpr int kGripHeight = 20;

// A twip is 1/1440 inch: 2880 twips at 96 dpi give 192 pixels.
double Pixels(double twips, double dpi) { return twips * dpi / 1440.0; }

}  // namespace

QRect PlaceBeside(const QRect& main, const QSize& size, const QList<QRect>& screens) {
  constexpr int kGap = 8;
  // The screen that shows most of the main window.
  QRect screen = screens.isEmpty() ? main : screens.front();
  // Starting below zero lets the first screen win even when no screen overlaps the main window.
  qint64 shown = -1;
  for (const QRect& candidate : screens) {
    const QRect seen = candidate.intersected(main);
    const qint64 area = seen.isEmpty() ? 0 : qint64(seen.width()) * seen.height();
    if (area > shown) shown = area, screen = candidate;
  }
  const int height = std::min(size.height(), screen.height());
  // The upper bound is kept at least screen.top(), so the clamp range stays valid when the window
  // is as tall as the screen.
  const int top = std::clamp(main.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - height));
  // QRect::right() is left + width - 1, hence the +1: a main window at x 0 and 800 wide puts this
  // window's left at 808.
  QRect place(QPoint(main.right() + 1 + kGap, top), QSize(size.width(), height));
  if (screen.contains(place)) return place;
  place.moveLeft(main.left() - kGap - size.width());
  if (screen.contains(place)) return place;
  // Over the list's side of the main window, on the screen.
  place.moveLeft(std::clamp(main.right() + 1 - size.width(), screen.left(),
                            std::max(screen.left(), screen.right() + 1 - size.width())));
  place.moveTop(std::clamp(main.top() + (main.height() - height) / 2, screen.top(),
                           std::max(screen.top(), screen.bottom() + 1 - height)));
  return place;
}

QList<QRect> AvailableScreens() {
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  return screens;
}

QRect PlaceOnScreens(const TwipsRect& stored, const TwipsRect& defaults, double dpi, const QList<QRect>& screens) {
  double largestWidth = 0, largestHeight = 0;
  for (const QRect& screen : screens) {
    largestWidth = std::max<double>(largestWidth, screen.width());
    largestHeight = std::max<double>(largestHeight, screen.height());
  }
  // With no screens, sizes are checked only against a large fixed limit.
  if (screens.isEmpty()) largestWidth = largestHeight = 1e5;

  double width = Pixels(stored.width, dpi), height = Pixels(stored.height, dpi);
  // Written as a negated test so a NaN size also takes the default.
  if (!(width > 0 && width <= 4 * largestWidth)) width = Pixels(defaults.width, dpi);
  if (!(height > 0 && height <= 4 * largestHeight)) height = Pixels(defaults.height, dpi);
  double left = Pixels(stored.left, dpi), top = Pixels(stored.top, dpi);
  auto reachable = [&] {
    if (!std::isfinite(left) || !std::isfinite(top) || std::abs(left) > 1e6 || std::abs(top) > 1e6) return false;
    if (screens.isEmpty()) return true;
    const int gripWidth = std::min(kGripWidth, static_cast<int>(width));
    const QRect top_edge(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), kGripHeight);
    for (const QRect& screen : screens) {
      const QRect seen = screen.intersected(top_edge);
      // A screen counts when it shows at least gripWidth pixels across and half of the 20-pixel
      // strip down.
      if (seen.width() >= gripWidth && seen.height() >= kGripHeight / 2) return true;
    }
    return false;
  };
  if (!reachable()) {
    left = Pixels(defaults.left, dpi);
    top = Pixels(defaults.top, dpi);
  }
  return QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
               static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

}  // namespace trackwise::platform
