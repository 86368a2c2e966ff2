// Where a window whose place and size are stored in twips goes on the
// screens at hand: as stored when it can be reached there, else where the
// defaults say.
#pragma once

#include <QList>
#include <QRect>

namespace trackwise::platform {

struct TwipsRect {
  double left = 0, top = 0, width = 0, height = 0;
};

// The window's geometry in pixels at `dpi`. A width or height that is not
// positive or beyond four times the largest screen's takes the default; a place
// where no screen shows a grip of the window's top edge (100 x 20 pixels, or
// the whole top edge of a narrower window) takes the default place.
QRect PlaceOnScreens(const TwipsRect& stored, const TwipsRect& defaults, double dpi, const QList<QRect>& screens);

// Where a window of `size` first goes beside `main` (a window's frame): to
// its right, else to its left, on the screen that shows most of `main`; where
// neither fits, over the right part of `main` (its list, not its menu and
// tree), kept on that screen.
QRect PlaceBeside(const QRect& main, const QSize& size, const QList<QRect>& screens);

// The available geometry of every screen.
QList<QRect> AvailableScreens();

}  // namespace trackwise::platform
