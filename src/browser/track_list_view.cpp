#include "browser/track_list_view.h"

#include <QHeaderView>
#include <QListView>
#include <QStandardItemModel>
#include <QTreeView>

namespace trackwise::browser {

TrackListView::TrackListView(QWidget* parent) : QStackedWidget(parent) {
  setObjectName("lvListView");
  setAccessibleName("Track(s):");
  model_ = new QStandardItemModel(0, kColumns, this);
  model_->setHorizontalHeaderLabels({"Title:", "Directory:", "Filename:", "No:", "Bitrate:", "Time:"});

  details_ = new QTreeView(this);
  details_->setObjectName("lvListViewDetails");
  details_->setAccessibleName("Track(s):");
  details_->setModel(model_);
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setItemsExpandable(false);
  details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  details_->setSortingEnabled(false);
  details_->header()->setSectionsClickable(false);
  details_->header()->setStretchLastSection(false);

  icons_ = new QListView(this);
  icons_->setObjectName("lvListViewIcons");
  icons_->setAccessibleName("Track(s):");
  icons_->setModel(model_);
  icons_->setSelectionModel(details_->selectionModel());
  icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setUniformItemSizes(true);

  addWidget(details_);
  addWidget(icons_);
  setViewMode(kDetails);
}

void TrackListView::setViewMode(int mode) {
  if (mode == kLargeIcons) {
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(32, 32));
    icons_->setFlow(QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setGridSize(QSize(96, 64));
    setCurrentWidget(icons_);
  } else if (mode == kSmallIcons) {
    icons_->setViewMode(QListView::ListMode);
    icons_->setIconSize(QSize(16, 16));
    icons_->setFlow(QListView::TopToBottom);
    icons_->setWrapping(true);
    icons_->setGridSize(QSize());
    setCurrentWidget(icons_);
  } else {
    mode = kDetails;
    setCurrentWidget(details_);
  }
  mode_ = mode;
}

void TrackListView::setColumnWidth(int column, int pixels) {
  details_->setColumnHidden(column, pixels <= 0);
  if (pixels > 0) details_->setColumnWidth(column, pixels);
}

int TrackListView::columnWidth(int column) const {
  return details_->isColumnHidden(column) ? 0 : details_->columnWidth(column);
}

}  // namespace trackwise::browser
