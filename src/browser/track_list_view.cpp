/*
 * Shows one item model through two stacked views: a tree view for details and a list view for
 * icons. Both views share the tree view's selection model, so the selection queries always go
 * through details_ whichever view is shown. Each row's first item carries the entry's kind and
 * identifier, written by AppendEntry and read back by EntryAt and by the model's drag data. The
 * views report clicks, double-clicks and command keys through the owner's signals, and a label
 * edit is accepted only if the check set with setLabelCheck agrees.
 */
#include "browser/track_list_view.h"

#include <algorithm>

#include "browser/entry_mime.h"

#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTreeView>

#include "browser/folder_tree.h"
#include "browser/label_delegate.h"
#include "browser/list_icons.h"
#include "platform/qt_text.h"

namespace trackwise::browser {

using catalogue::ListEntry;

namespace {

// The list's rows as dragged data.
class EntryModel : public QStandardItemModel {
 public:
  using QStandardItemModel::QStandardItemModel;
  // Drag data is offered in both entry formats.
  QStringList mimeTypes() const override { return {kEntriesMimeType, kEntryDetailsMimeType}; }
  QMimeData* mimeData(const QModelIndexList& given) const override {
    // First to last as they stand in the list, whatever order they were
    // selected in.
    QModelIndexList indexes = given;
    // Rows are sorted into list order.
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<ListEntry> entries;
    for (const QModelIndex& index : indexes) {
      // Only column-0 indexes make an entry. The other columns of the same row are read through
      // sibling, so a row selected across six columns still gives one entry.
      if (index.column() != 0) continue;
      ListEntry entry = EntryFromData([&index](int role) { return index.data(role); });
      entry.text = index.data().toString().toStdString();
      // Cell c-1 is taken from column c of the same row.
      for (int c = 1; c <= static_cast<int>(entry.cells.size()); ++c) {
        entry.cells[c - 1] = index.sibling(index.row(), c).data().toString().toStdString();
      }
      entries.push_back(std::move(entry));
    }
    return EntriesMime(entries);
  }
};

// Starts a drag of the selected entries, pictured as a disc for a track and a
// folder otherwise; reports clicks and the Delete, Insert and Enter keys.
template <class Base>
class EntryView : public Base {
 public:
  EntryView(TrackListView* owner) : Base(owner), owner_(owner) {}

 protected:
  // The offered drop actions are ignored and a drag is always a copy. The single pixmap follows
  // SelectedRow, so a mixed selection shows the kind of the current or first selected row.
  void startDrag(Qt::DropActions) override {
    // There is one index per selected row; with nothing selected, no drag starts.
    const QModelIndexList rows = this->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) return;
    const int selected = owner_->SelectedRow();
    const bool track = selected >= 0 && owner_->EntryAt(selected).kind == catalogue::Table::kTrack;
    auto* drag = new QDrag(this);
    drag->setMimeData(this->model()->mimeData(rows));
    drag->setPixmap((track ? TrackIcon() : FolderIcon()).pixmap(32, 32));
    drag->exec(Qt::CopyAction);
  }
  // Emitted before the base class handles the press, so a listener still sees the selection as it
  // was before this click.
  void mousePressEvent(QMouseEvent* event) override {
    emit owner_->clicked();
    Base::mousePressEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    // Outside editing, these four keys are reported and not passed on, so the view's own handling
    // of them never runs. The keypad Enter is reported as Return, leaving listeners one key to
    // handle.
    if (this->state() != QAbstractItemView::EditingState &&
        (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Return || key == Qt::Key_Enter)) {
      emit owner_->keyCommand(key == Qt::Key_Enter ? Qt::Key_Return : key);
      return;
    }
    Base::keyPressEvent(event);
  }

 private:
  TrackListView* owner_;
};


// Both views use the same model. Editing starts only on the platform's edit key, and DragOnly lets
// rows be dragged out but nothing be dropped in.
template <class View>
void SetUpView(View* view, QStandardItemModel* model) {
  view->setModel(model);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::EditKeyPressed);
  view->setDragEnabled(true);
  view->setDragDropMode(QAbstractItemView::DragOnly);
}

}  // namespace

TrackListView::TrackListView(QWidget* parent) : QStackedWidget(parent) {
  setObjectName("lvListView");
  setAccessibleName("Track(s):");
  // Starts with no rows and kColumns columns, which matches the six header labels below.
  model_ = new EntryModel(0, kColumns, this);
  model_->setHorizontalHeaderLabels({"Title:", "Directory:", "Filename:", "No:", "Bitrate:", "Time:"});

  details_ = new EntryView<QTreeView>(this);
  details_->setObjectName("lvListViewDetails");
  details_->setAccessibleName("Track(s):");
  SetUpView(details_, model_);
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setItemsExpandable(false);
  // With sorting off and the headers not clickable, the row order stays the order of appending,
  // which is what row numbers from EntryAt, SelectRow and RemoveEntry refer to.
  details_->setSortingEnabled(false);
  details_->header()->setSectionsClickable(false);
  details_->header()->setStretchLastSection(false);

  icons_ = new EntryView<QListView>(this);
  icons_->setObjectName("lvListViewIcons");
  icons_->setAccessibleName("Track(s):");
  SetUpView(icons_, model_);
  // Sharing the selection model keeps the selection when the view mode changes.
  icons_->setSelectionModel(details_->selectionModel());
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);

  // One delegate serves both views. With no check set, every new text is accepted.
  auto* delegate = new CheckedLabelDelegate(this, [this](const QModelIndex& index, const QString& text) {
    return !labelCheck_ || labelCheck_(index.row(), text);
  });
  details_->setItemDelegate(delegate);
  icons_->setItemDelegate(delegate);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
    connect(view, &QAbstractItemView::doubleClicked, this, &TrackListView::doubleClicked);
  }

  addWidget(details_);
  addWidget(icons_);
  // Called after both views are added, so setCurrentWidget and the focus proxy find them.
  setViewMode(kDetails);
}

QAbstractItemView* TrackListView::view() const {
  return mode_ == kDetails ? static_cast<QAbstractItemView*>(details_) : icons_;
}

void TrackListView::setViewMode(int mode) {
  // Large icons flow left to right and wrap on a 96 by 64 grid. Small icons fill top-to-bottom
  // columns, and an empty grid size lets each item take its own size.
  if (mode == kLargeIcons) {
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(32, 32));
    icons_->setFlow(QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setGridSize(QSize(96, 64));
    icons_->setMovement(QListView::Static);
    setCurrentWidget(icons_);
  } else if (mode == kSmallIcons) {
    icons_->setViewMode(QListView::ListMode);
    icons_->setIconSize(QSize(16, 16));
    icons_->setFlow(QListView::TopToBottom);
    icons_->setWrapping(true);
    icons_->setGridSize(QSize());
    setCurrentWidget(icons_);
  } else {
    // An unknown mode is stored as details, so viewMode returns 3 after, for example,
    // setViewMode(1).
    mode = kDetails;
    setCurrentWidget(details_);
  }
  mode_ = mode;
  // The focus given to the list goes to the view shown, whose rows the keys
  // move through and the accessibility bus reports.
  setFocusProxy(view());
}

void TrackListView::setColumnWidth(int column, int pixels) {
  // A width of 0 or less hides the column and leaves its stored width unchanged.
  details_->setColumnHidden(column, pixels <= 0);
  if (pixels > 0) details_->setColumnWidth(column, pixels);
}

void TrackListView::setLastColumnFills(bool fills) {
  details_->header()->setStretchLastSection(fills);
}

int TrackListView::columnWidth(int column) const {
  // A hidden column reads as 0, matching what setColumnWidth took to mean hidden.
  return details_->isColumnHidden(column) ? 0 : details_->columnWidth(column);
}

void TrackListView::Clear() { model_->removeRows(0, model_->rowCount()); }

void TrackListView::AppendEntry(const ListEntry& entry) {
  QList<QStandardItem*> row;
  // The kind and identifier go on the title item as roles, which EntryAt and the drag data read
  // back.
  auto* title = new QStandardItem(entry.IsFolder() ? FolderIcon() : TrackIcon(), Q(entry.text));
  SetEntryData(entry, [title](int role, const QVariant& value) { title->setData(value, role); });
  // Folders are not editable, so only a track's title can be renamed. EditRow refuses folders as
  // well.
  title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                  (entry.IsFolder() ? Qt::NoItemFlags : Qt::ItemIsEditable));
  row << title;
  for (const std::string& cell : entry.cells) {
    // A folder's cells are shown empty whatever it holds, so EntryAt reads them back empty. Cell
    // items are never editable.
    auto* item = new QStandardItem(entry.IsFolder() ? QString() : Q(cell));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    row << item;
  }
  model_->appendRow(row);
}

int TrackListView::EntryCount() const { return model_->rowCount(); }

ListEntry TrackListView::EntryAt(int row) const {
  const QStandardItem* title = model_->item(row, 0);
  // An out-of-range row gives a default entry.
  if (!title) return {};
  ListEntry entry = EntryFromData([title](int role) { return title->data(role); });
  entry.text = title->text().toStdString();
  // Cell c-1 is read from column c, as AppendEntry wrote the cells.
  for (int c = 1; c < kColumns; ++c) entry.cells[c - 1] = model_->item(row, c)->text().toStdString();
  return entry;
}

void TrackListView::RemoveEntry(int row) { model_->removeRow(row); }

bool TrackListView::IsSelected(int row) const {
  return details_->selectionModel()->isRowSelected(row, QModelIndex());
}

void TrackListView::SelectRow(int row, bool only) {
  auto* selection = details_->selectionModel();
  const QModelIndex index = model_->index(row, 0);
  // Moves the current index and selects the whole row, so SelectedRow returns it afterwards. With
  // only false, the row is added to the existing selection.
  selection->setCurrentIndex(index, (only ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                        QItemSelectionModel::Rows);
}

int TrackListView::SelectedRow() const {
  auto* selection = details_->selectionModel();
  const QModelIndex current = selection->currentIndex();
  // For example, with rows 5 and 2 selected and current 5, this returns 5. If the current index
  // moved to an unselected row 7, the loop below returns 2.
  if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) return current.row();
  const QModelIndexList rows = selection->selectedRows(0);
  if (rows.isEmpty()) return -1;
  int first = rows.front().row();
  for (const QModelIndex& index : rows) first = std::min(first, index.row());
  return first;
}

void TrackListView::EditRow(int row) {
  // Out-of-range rows and folders are ignored.
  if (row < 0 || row >= EntryCount() || EntryAt(row).IsFolder()) return;
  // The current index is set on the view that is shown, so editing opens where the user sees it.
  view()->setCurrentIndex(model_->index(row, 0));
  view()->edit(model_->index(row, 0));
}

}  // namespace trackwise::browser
