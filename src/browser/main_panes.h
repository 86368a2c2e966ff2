// The main window's two panes as one part: the captions "Category/Artist:"
// and "Track(s):", the folder tree and the track list side by side, and the
// splitter between them with its drag bar. It lays them out in twips from
// the splitter's position and keeps where the user dragged it.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QFrame;
class QLabel;

namespace trackwise::browser {

class FolderTree;
class TrackListView;

class MainPanes : public QWidget {
  Q_OBJECT
 public:
  // `formWidth`: the width in pixels the layout counts with (the main
  // window's frame). The tree and the list become the panes' children.
  MainPanes(FolderTree* tree, TrackListView* list, std::function<int()> formWidth, QWidget* parent);

  // Places the panes as stored: the tree's width, the splitter's and the
  // list's left edges (twips).
  void ApplyGeometry(double treeWidth, double splitterLeft, double listLeft);
  // Lays the panes out for splitter position x (twips).
  void SizeControls(double x);
  // Again for the present size, at the position the user chose (clamped).
  void Relayout() { SizeControls(splitterWanted_.value_or(splitterLeft_)); }

  double treeWidth() const { return treeWidth_; }
  double splitterLeft() const { return splitterLeft_; }
  double listLeft() const { return listLeft_; }

  std::array<QLabel*, 2> lblTitle{};
  QFrame* imgSplitter = nullptr;
  QFrame* picSplitter = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Px(double twips) const;
  double Twips(int pixels) const;

  FolderTree* tree_;
  TrackListView* list_;
  std::function<int()> formWidth_;
  // Pane geometry in twips, as last applied.
  double treeWidth_ = 2500, splitterLeft_ = 2410, listLeft_ = 2545;
  // The splitter position the user dragged to (none: as stored).
  std::optional<double> splitterWanted_;
  bool dragging_ = false;
};

}  // namespace trackwise::browser
