// The track list's control: one model shown either as details (six columns)
// or as large or small icons. The view modes are the stored numbers 0 (large
// icons), 2 (small icons in list arrangement) and 3 (details).
#pragma once

#include <QStackedWidget>

class QListView;
class QStandardItemModel;
class QTreeView;

namespace trackwise::browser {

class TrackListView : public QStackedWidget {
  Q_OBJECT
 public:
  static constexpr int kLargeIcons = 0;
  static constexpr int kSmallIcons = 2;
  static constexpr int kDetails = 3;
  static constexpr int kColumns = 6;

  explicit TrackListView(QWidget* parent = nullptr);

  QStandardItemModel* model() const { return model_; }
  QTreeView* details() const { return details_; }
  QListView* icons() const { return icons_; }

  // An unknown mode shows details.
  void setViewMode(int mode);
  int viewMode() const { return mode_; }

  // Column widths in pixels; a width of 0 hides the column.
  void setColumnWidth(int column, int pixels);
  int columnWidth(int column) const;

 private:
  QStandardItemModel* model_;
  QTreeView* details_;
  QListView* icons_;
  int mode_ = kDetails;
};

}  // namespace trackwise::browser
