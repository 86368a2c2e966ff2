/*
 * Places the two captions, the folder tree, the track list and the splitter strip as children of
 * one widget, converting twips to pixels at its horizontal logical DPI. SizeControls clamps a
 * splitter position through the shared layout function and passes the edges to ApplyGeometry,
 * which records them and sets each geometry. An event filter on the strip handles dragging. A
 * press shows a separate bar, moves make the bar follow the mouse within the drag limits, and the
 * release lays the panes out at the bar and keeps that position for later relayouts.
 */
#include "browser/main_panes.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "browser/folder_tree.h"
#include "browser/frame_layout.h"
#include "browser/track_list_view.h"
#include "common/twips.h"

namespace trackwise::browser {

namespace {

// The height of the caption labels above the panes, in twips.
constexpr double kCaptionStripTwips = 300;

}  // namespace

MainPanes::MainPanes(FolderTree* tree, TrackListView* list, std::function<int()> formWidth, QWidget* parent)
    : QWidget(parent), tree_(tree), list_(list), formWidth_(std::move(formWidth)) {
  setObjectName("panes");
  const char* titles[] = {"Category/Artist:", "Track(s):"};
  for (int i = 0; i < 2; ++i) {
    lblTitle[i] = new QLabel(titles[i], this);
    lblTitle[i]->setObjectName(QStringLiteral("lblTitle%1").arg(i));
    lblTitle[i]->setFrameStyle(QFrame::Panel | QFrame::Raised);
  }
  // Reparenting makes the panes' geometry relative to this widget.
  tree_->setParent(this);
  list_->setParent(this);
  lblTitle[0]->setBuddy(tree_);
  lblTitle[1]->setBuddy(list_);

  imgSplitter = new QFrame(this);
  imgSplitter->setObjectName("imgSplitter");
  imgSplitter->setAccessibleName("Splitter");
  imgSplitter->setCursor(Qt::SplitHCursor);
  imgSplitter->installEventFilter(this);

  picSplitter = new QFrame(this);
  picSplitter->setObjectName("picSplitter");
  picSplitter->setAccessibleName("Splitter bar");
  picSplitter->setFrameStyle(QFrame::Box | QFrame::Plain);
  picSplitter->setStyleSheet("background: palette(dark);");
  // Hidden until a drag starts.
  picSplitter->hide();
}

int MainPanes::Px(double twips) const { return TwipsToPixels(twips, logicalDpiX()); }
double MainPanes::Twips(int pixels) const { return PixelsToTwips(pixels, logicalDpiX()); }

void MainPanes::ApplyGeometry(double treeWidth, double splitterLeft, double listLeft) {
  // Widths come from the frame-width callback, not from this widget's own width; heights come from
  // this widget.
  const double W = Twips(formWidth_());
  treeWidth_ = treeWidth;
  splitterLeft_ = splitterLeft;
  listLeft_ = listLeft;
  const double top = kCaptionStripTwips;
  const double treeHeight = std::max(0.0, Twips(height()) - kCaptionStripTwips);
  // When listLeft is treeWidth + 40, as SizeControls makes it, the list ends 100 twips short of
  // the frame's right edge.
  const double listWidth = std::max(0.0, W - (treeWidth + 140));
  tree_->setGeometry(0, Px(top), Px(treeWidth), Px(treeHeight));
  imgSplitter->setGeometry(Px(splitterLeft), Px(top), Px(40), Px(treeHeight));
  list_->setGeometry(Px(listLeft), Px(top), Px(listWidth), Px(treeHeight + 10));
  lblTitle[0]->setGeometry(0, 0, Px(treeWidth), Px(kCaptionStripTwips));
  lblTitle[1]->setGeometry(Px(listLeft + 20), 0, Px(std::max(0.0, listWidth - 40)), Px(kCaptionStripTwips));
}

void MainPanes::SizeControls(double x) {
  const PaneLayout layout = browser::SizeControls(x, Twips(formWidth_()), Twips(height()), kCaptionStripTwips);
  ApplyGeometry(layout.tree.width, layout.splitterStrip.left, layout.list.left);
}

bool MainPanes::eventFilter(QObject* watched, QEvent* event) {
  if (watched != imgSplitter) return QWidget::eventFilter(watched, event);
  // The cast is used only for the mouse event types below.
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) break;
      // The bar covers the strip but stops 20 twips short of its bottom.
      picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), imgSplitter->width(),
                               std::max(0, imgSplitter->height() - Px(20)));
      picSplitter->show();
      picSplitter->raise();
      dragging_ = true;
      return true;
    case QEvent::MouseMove:
      if (!dragging_) break;
      // The mouse position is relative to the strip, so adding the strip's left gives a position
      // within the panes, clamped 500 twips from each edge.
      picSplitter->move(Px(SplitterDragPosition(Twips(imgSplitter->x()), Twips(mouse->position().x()),
                                                Twips(formWidth_()))),
                        picSplitter->y());
      return true;
    case QEvent::MouseButtonRelease:
      if (!dragging_) break;
      // Where the user put it: kept through any resize that squeezes it.
      splitterWanted_ = Twips(picSplitter->x());
      // This layout clamps again with its 1500-twip margin, so a bar dropped at 800 lays out at
      // 1500 while 800 stays the wanted value.
      SizeControls(*splitterWanted_);
      picSplitter->hide();
      dragging_ = false;
      return true;
    default:
      break;
  }
  // Other events, and presses of other buttons, fall through to the default handling.
  return QWidget::eventFilter(watched, event);
}

}  // namespace trackwise::browser
