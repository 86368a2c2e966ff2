/*
 * Drives the folder tree and the track list from the current catalogue, reached through
 * BrowserHost. A tree node resolves to category, artist and album IDs, ShowFolder fills the list
 * with that folder's entries while counting folders, tracks and seconds, and a search replaces the
 * list until EndFind restores the folder. ShownFolder records which folder the list holds,
 * finding_ marks search results in it, and selecting_ is set while the code itself changes the
 * tree's current item, so that change does not refill the list. Label edits rename through the
 * catalogue, and read errors are reported after fills.
 */
#include "browser/browser.h"

#include <QTimer>
#include <QTreeWidgetItem>

#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "catalogue/folder_contents.h"
#include "catalogue/folder_source.h"
#include "catalogue/rename.h"
#include "common/play_time.h"

namespace trackwise::browser {

using catalogue::FolderKind;
using catalogue::FolderRef;
using catalogue::ForEachFolderEntry;
using catalogue::ListEntry;
using catalogue::OtherCategoriesOf;
using catalogue::TrackPath;

namespace {

// The three IDs of the folder a node stands for: a category alone, an artist
// with its category, an album with its artist and category.
struct FolderIds {
  // -1 marks a level the folder does not have.
  catalogue::Value category = -1, artist = -1, album = -1;
};

FolderIds IdsOf(const QTreeWidgetItem* node) {
  const FolderRef ref = FolderTree::RefOf(node);
  switch (ref.kind) {
    case FolderKind::kCategory: return {ref.id, -1, -1};
    // An artist node sits under its category node, so the category ID is the parent's.
    case FolderKind::kArtist: return {FolderTree::RefOf(node->parent()).id, ref.id, -1};
    case FolderKind::kAlbum: {
      // An album without an artist is a folder of the category it names.
      if (ref.category) return {*ref.category, -1, ref.id};
      const FolderRef parent = FolderTree::RefOf(node->parent());
      // An album under an artist takes the artist from its parent and the category from its
      // grandparent: album 7 under artist 4 under category 2 gives {2, 4, 7}.
      return {FolderTree::RefOf(node->parent() ? node->parent()->parent() : nullptr).id, parent.id, ref.id};
    }
    case FolderKind::kNone: break;
  }
  return {};
}

}  // namespace

Browser::Browser(FolderTree* tree, TrackListView* list, BrowserHost& host, QObject* parent)
    : QObject(parent), tree_(tree), list_(list), host_(host) {
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    // Changes of the current item made by the code itself, with selecting_ set, show no folder.
    if (!selecting_ && current) tvTreeView_NodeClick(current);
  });
  // Clicks come here too, so a click on the item already current, which changes nothing, can still
  // end a search.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvTreeView_NodeClick(node); });
  // Queued, so a read error is reported only after the expansion has been handled.
  connect(tree_, &QTreeWidget::itemExpanded, this, &Browser::ReportDamage, Qt::QueuedConnection);
  connect(tree_, &FolderTree::clicked, this, &Browser::tvTreeView_Click);
  connect(tree_, &FolderTree::keyCommand, this, &Browser::tvTreeView_KeyDown);
  tree_->setLabelCheck([this](QTreeWidgetItem* node, const QString& text) {
    return tvTreeView_AfterLabelEdit(node, text.toStdString());
  });
  connect(list_, &TrackListView::clicked, this, &Browser::lvListView_Click);
  connect(list_, &TrackListView::doubleClicked, this, &Browser::lvListView_DblClick);
  connect(list_, &TrackListView::keyCommand, this, &Browser::lvListView_KeyDown);
  list_->setLabelCheck([this](int row, const QString& text) { return lvListView_AfterLabelEdit(row, text.toStdString()); });
}

void Browser::FillFolderTree() {
  // Refilling changes the current item; selecting_ keeps that from showing a folder.
  selecting_ = true;
  tree_->FillFolderTree();
  selecting_ = false;
}

void Browser::InsertTreeItem(FolderKind kind, std::int64_t id, std::int64_t parentId, const std::string& name) {
  tree_->InsertTreeItem(kind, id, parentId, name);
}

void Browser::RepaintFolderTree() {
  tree_->viewport()->update();
}

void Browser::ShowMessage(const std::string& text) {
  host_.dialogs().ShowMessage(text);
}

void Browser::SelectNode(QTreeWidgetItem* node) {
  selecting_ = true;
  // Each ancestor is expanded so the node can be made current and scrolled into view. selecting_
  // keeps this from showing the folder; callers that want it shown call ShowNode.
  for (QTreeWidgetItem* up = node ? node->parent() : nullptr; up; up = up->parent()) up->setExpanded(true);
  tree_->setCurrentItem(node);
  if (node) tree_->scrollToItem(node);
  selecting_ = false;
}

void Browser::ShowNode(QTreeWidgetItem* node) {
  ShownFolder = FolderTree::RefOf(node);
  const FolderIds ids = IdsOf(node);
  ShowFolder(ids.category, ids.artist, ids.album);
}

void Browser::mnuViewRefresh_Click() {
  FillFolderTree();
  // An empty tree leaves nothing to show: the list, the shown folder and the status are reset.
  if (tree_->topLevelItemCount() == 0) {
    ClearList();
    ShownFolder = {};
    host_.UpdateMainStatus();
    return;
  }
  QTreeWidgetItem* first = tree_->topLevelItem(0);
  SelectNode(first);
  ShownFolder = FolderTree::RefOf(first);
  // The first top-level node is shown as a category: its ID goes in as the category, with no
  // artist or album.
  ShowFolder(ShownFolder.id, -1, -1);
  ReportDamage();
}

void Browser::ReportDamage() {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  if (!catalogue) return;
  if (const auto damage = catalogue->TakeUnreportedReadError()) {
    if (damage->code() == Status::Code::kBusy) {
      // Not damage: another program held the file past the wait.
      host_.dialogs().ShowMessage("The catalogue " + catalogue->path() + " is locked by another program:\n" +
                                      damage->message() +
                                      "\nSome folders or tracks cannot be shown now. Refresh (F5) when the other "
                                      "program is done.",
                                  platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
      // Only the lock case calls ForgetReadError.
      catalogue->ForgetReadError();
      return;
    }
    host_.dialogs().ShowMessage("The catalogue " + catalogue->path() + " is damaged:\n" + damage->message() +
                                    "\nSome folders or tracks cannot be shown. Restore the catalogue from a copy, "
                                    "or import the music again into a new catalogue.",
                                platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
  }
}

void Browser::ShowSelectedFolder() {
  list_->setUpdatesEnabled(false);
  QTreeWidgetItem* node = tree_->currentItem();
  if (node) {
    ShowNode(node);
  } else {
    list_->Clear();
    ShownFolder = {};
  }
  list_->setUpdatesEnabled(true);
}

void Browser::ShowFolder(const catalogue::Value& categoryId, const catalogue::Value& artistId,
                         const catalogue::Value& albumId) {
  // Showing a folder ends any search, whoever called it.
  finding_ = false;
  list_->setUpdatesEnabled(false);
  // ClearList also zeroes the counters AppendListEntry builds up; with no catalogue the list stays
  // empty.
  ClearList();
  if (catalogue::Catalogue* catalogue = host_.CurrentCatalogue()) {
    ForEachFolderEntry(*catalogue, categoryId, artistId, albumId,
                       [this](const ListEntry& entry) { AppendListEntry(entry); });
  }
  list_->setUpdatesEnabled(true);
  // The status is updated after all rows are in, so it shows the final counts.
  host_.UpdateMainStatus();
  ReportDamage();
}

void Browser::ClearList() {
  list_->Clear();
  TracksShown = FoldersShown = 0;
  SecondsShown = 0;
}

void Browser::AppendListEntry(const ListEntry& entry) {
  list_->AppendEntry(entry);
  ++(entry.IsFolder() ? FoldersShown : TracksShown);
  // Column 4 holds the play time; a text ParsePlayTime cannot read adds nothing to SecondsShown.
  if (!entry.IsFolder()) SecondsShown += ParsePlayTime(entry.cells[4]).value_or(0);
}

void Browser::ShowFound(const std::vector<ListEntry>& entries, const std::string& status) {
  finding_ = true;
  // ShownFolder is left alone, so EndFind can go back to the folder shown before the search.
  foundStatus_ = status;
  list_->setUpdatesEnabled(false);
  ClearList();
  for (const ListEntry& entry : entries) AppendListEntry(entry);
  list_->setUpdatesEnabled(true);
  host_.UpdateMainStatus();
}

void Browser::EndFind() {
  if (!finding_) return;
  finding_ = false;
  // No folder was shown before the search: the list is emptied rather than filled from the tree.
  if (ShownFolder.kind == FolderKind::kNone) {
    ClearList();
    host_.UpdateMainStatus();
    return;
  }
  ShowSelectedFolder();
}

void Browser::tvTreeView_NodeClick(QTreeWidgetItem* node) {
  if (!node) return;
  const FolderRef ref = FolderTree::RefOf(node);
  // The folder shown already is shown again only to end a search.
  if (ref.kind == FolderKind::kNone || (ref == ShownFolder && !finding_)) return;
  ShowNode(node);
}

void Browser::tvTreeView_Click() { lastClicked_ = Pane::kTree; }

void Browser::tvTreeView_KeyDown(int key) {
  // Delete and Insert in either pane go to the host's Edit menu handlers.
  if (key == Qt::Key_Delete) host_.mnuEditDelete_Click();
  if (key == Qt::Key_Insert) host_.mnuEditInsert_Click();
}

bool Browser::tvTreeView_AfterLabelEdit(QTreeWidgetItem* node, const std::string& newString) {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  const FolderRef ref = FolderTree::RefOf(node);
  // The edit is refused when there is no catalogue or the node stands for no folder.
  if (!catalogue || ref.kind == FolderKind::kNone) return false;
  const Status status = RenameFolder(*catalogue, ref, newString);
  if (!status.ok()) host_.dialogs().ShowMessage(status.message());
  // ref.category is set only for an album filed directly under a category.
  if (status.ok() && ref.category) {
    // An album without an artist is one row for every category that files
    // tracks in it: the new name shows there too, and the user is told.
    const std::vector<std::string> others = OtherCategoriesOf(*catalogue, ref);
    if (!others.empty()) {
      std::string names;
      // Builds a quoted list: other categories Jazz and Blues give 'Jazz', 'Blues'.
      for (const std::string& name : others) names += (names.empty() ? "'" : ", '") + name + "'";
      // Every other node of this album in the tree gets the new text as well.
      for (QTreeWidgetItem* shared : tree_->NodesOfAlbum(ref.id)) {
        if (shared != node) shared->setText(0, QString::fromStdString(newString));
      }
      host_.dialogs().ShowMessage("The album '" + newString + "' is also filed under " + names +
                                  ", where it has the new name too.");
    }
  }
  // The folder went away meanwhile: the tree is read again once the edit
  // has closed.
  if (status.code() == Status::Code::kNotFound) QTimer::singleShot(0, this, [this] { mnuViewRefresh_Click(); });
  return status.ok();
}

void Browser::lvListView_Click() { lastClicked_ = Pane::kList; }

void Browser::lvListView_DblClick() {
  const int row = list_->SelectedRow();
  if (row < 0) return;
  const ListEntry entry = list_->EntryAt(row);
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  switch (entry.kind) {
    case catalogue::Table::kCategory:  // listed by a search
    case catalogue::Table::kArtist:
    case catalogue::Table::kAlbum: {
      // A folder entry leads to its tree node; when the tree has none, nothing happens. SelectNode
      // alone does not show the folder, so ShowNode follows.
      QTreeWidgetItem* node = tree_->FindNode(catalogue::FolderKey(catalogue::FolderOf(entry)));
      if (!node) return;
      SelectNode(node);
      ShowNode(node);
      break;
    }
    case catalogue::Table::kTrack:
      // A track is looked up by TrackID in rsTrackSorted and its path read from there; with no
      // catalogue or no such track, nothing plays.
      if (catalogue && catalogue->rsTrackSorted().FindFirst({"TrackID", entry.id})) {
        host_.PlayMP3File(TrackPath(catalogue->rsTrackSorted()));
      }
      break;
  }
}

std::optional<std::string> Browser::SelectedTrackPath() {
  const int row = list_->SelectedRow();
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  // There is no path without a selected row, a catalogue, a track entry and a matching TrackID in
  // rsTrackSorted.
  if (row < 0 || !catalogue) return std::nullopt;
  const ListEntry entry = list_->EntryAt(row);
  if (entry.kind != catalogue::Table::kTrack || !catalogue->rsTrackSorted().FindFirst({"TrackID", entry.id})) {
    return std::nullopt;
  }
  return TrackPath(catalogue->rsTrackSorted());
}

void Browser::lvListView_KeyDown(int key) {
  if (key == Qt::Key_Delete) host_.mnuEditDelete_Click();
  if (key == Qt::Key_Insert) host_.mnuEditInsert_Click();
  // Return in the list acts as a double-click: it opens a folder or plays a track.
  if (key == Qt::Key_Return) lvListView_DblClick();
}

bool Browser::lvListView_AfterLabelEdit(int row, const std::string& newString) {
  const ListEntry entry = list_->EntryAt(row);
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  // Folders cannot be renamed from the list; only track rows reach RenameTrack.
  if (entry.IsFolder() || !catalogue) return false;
  const Status status = RenameTrack(*catalogue, entry.id, newString);
  if (!status.ok()) host_.dialogs().ShowMessage(status.message());
  // The track went away meanwhile: the folder is shown again once the edit has closed.
  if (status.code() == Status::Code::kNotFound) QTimer::singleShot(0, this, [this] { ShowSelectedFolder(); });
  return status.ok();
}

}  // namespace trackwise::browser
