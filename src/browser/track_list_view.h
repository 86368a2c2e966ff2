// The track list control "Track(s):": one model shown either as details (six
// columns) or as large or small icons. The view modes are the stored numbers
// 0 (large icons), 2 (small icons in list arrangement) and 3 (details). Each
// row is a list entry: a folder (artist, album) or a track, with its kind and
// identifier kept beside the text.
#pragma once

#include <QStackedWidget>
#include <functional>

#include "catalogue/folder_contents.h"

class QAbstractItemView;
class QListView;
class QStandardItemModel;
class QTreeView;

namespace trackwise::browser {

class TrackListView : public QStackedWidget, public catalogue::EntryList {
  Q_OBJECT
 public:
  static constexpr int kLargeIcons = 0;
  static constexpr int kSmallIcons = 2;
  static constexpr int kDetails = 3;
  static constexpr int kColumns = 6;
  // Asked when a label edit ends; returns whether the new text is taken.
  using LabelCheck = std::function<bool(int row, const QString& text)>;

  explicit TrackListView(QWidget* parent = nullptr);

  QStandardItemModel* model() const { return model_; }
  QTreeView* details() const { return details_; }
  QListView* icons() const { return icons_; }
  // The view of the current mode.
  QAbstractItemView* view() const;

  // An unknown mode shows details.
  void setViewMode(int mode);
  int viewMode() const { return mode_; }

  // Column widths in pixels; a width of 0 hides the column.
  void setColumnWidth(int column, int pixels);
  int columnWidth(int column) const;
  // Whether the last column shown stretches over the free width (its width
  // then follows the list's).
  void setLastColumnFills(bool fills);

  void setLabelCheck(LabelCheck check) { labelCheck_ = std::move(check); }

  // Entries.
  void Clear();
  void AppendEntry(const catalogue::ListEntry& entry);
  int EntryCount() const override;
  catalogue::ListEntry EntryAt(int row) const override;
  void RemoveEntry(int row);
  bool IsSelected(int row) const override;
  void SelectRow(int row, bool only = true);
  // The selected entry: the current row when it is selected, else the first
  // selected row; -1 when nothing is selected.
  int SelectedRow() const;
  // Starts editing the entry's text (tracks only).
  void EditRow(int row);

 signals:
  void clicked();
  void doubleClicked();
  void keyCommand(int key);

 private:
  QStandardItemModel* model_;
  QTreeView* details_;
  QListView* icons_;
  int mode_ = kDetails;
  LabelCheck labelCheck_;
};

}  // namespace trackwise::browser
