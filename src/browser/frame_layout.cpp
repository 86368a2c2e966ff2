/*
 * Turns a splitter position into pane rectangles in twips, and clamps the drag bar's position
 * while it moves. The layout keeps 1500 twips at each edge, but the drag keeps only 500, so a
 * dropped bar can be squeezed again when laid out.
 */
#include "browser/frame_layout.h"

#include <algorithm>

namespace trackwise::browser {

PaneLayout SizeControls(double x, double windowWidth, double areaHeight, double captionStripHeight) {
  if (x < 1500) x = 1500;
  // This check runs second, so on a window narrower than 3000 twips it wins and x ends below 1500.
  if (x > windowWidth - 1500) x = windowWidth - 1500;
  PaneLayout layout;
  layout.splitter = x;
  const double top = captionStripHeight;
  const double treeHeight = std::max(0.0, areaHeight - captionStripHeight);
  layout.tree = {0, top, x, treeHeight};
  layout.splitterStrip = {x, top, 40, treeHeight};
  // For example, windowWidth 9000 and x 3000 give a list at 3040 that is 5860 wide, ending at
  // 8900.
  layout.list = {x + 40, top, std::max(0.0, windowWidth - (x + 140)), treeHeight + 10};
  layout.treeTitle = {0, 0, x, captionStripHeight};
  layout.listTitle = {layout.list.left + 20, 0, std::max(0.0, layout.list.width - 40), captionStripHeight};
  return layout;
}

double SplitterDragPosition(double stripLeft, double mouseX, double windowWidth) {
  double position = stripLeft + mouseX;
  if (position < 500) position = 500;
  if (position > windowWidth - 500) position = windowWidth - 500;
  return position;
}

}  // namespace trackwise::browser
