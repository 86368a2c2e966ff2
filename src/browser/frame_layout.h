// Where the panes of the main window go for a splitter position. All values
// are twips, in the coordinates of the area between the tool bar and the
// status bar (the caption strip sits at its top).
#pragma once

namespace trackwise::browser {

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct PaneLayout {
  double splitter = 0;  // the splitter position after clamping
  Rect tree, splitterStrip, list, treeTitle, listTitle;
};

// Lays the panes out for splitter position `x`: x is kept between 1500 and
// the window's width less 1500; the tree is x wide, the list starts 40 twips
// to the right of it and ends 100 twips before the window's right edge; the
// list is 10 twips taller than the tree.
PaneLayout SizeControls(double x, double windowWidth, double areaHeight, double captionStripHeight);

// Where the bar follows the mouse while the splitter is dragged: kept 500
// twips from either edge of the window.
double SplitterDragPosition(double stripLeft, double mouseX, double windowWidth);

// The narrowest the main window may be.
inline constexpr double kMinWindowWidth = 3000;

}  // namespace trackwise::browser
